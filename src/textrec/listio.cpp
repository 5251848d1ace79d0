#include "textrec/listio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "textrec/fixtext.h"
#include "textrec/record_buffer.h"
#include "textrec/unit.h"

namespace textrec {

namespace {

// ---- reading -------------------------------------------------------------

bool isBlankChar(char c) {
  return c == ' ' || c == '\t';
}
bool endsUnquoted(char c) {
  return isBlankChar(c) || c == ',' || c == '/';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Splits a free-format text into items, one at a time.
class ItemReader {
 public:
  explicit ItemReader(std::string_view text) : t_(text) {}

  enum class Kind { value, empty, slash, end };

  // The next item. For a value, text() holds it (quotes removed, doubled
  // quotes made single) and quoted() tells whether it was quoted.
  Kind next() {
    skipBlanks();
    if (p_ >= t_.size()) return Kind::end;
    const char c = t_[p_];
    if (c == '/') return Kind::slash;
    if (c == ',') {
      // A comma with no value before it since the last separator.
      ++p_;
      return Kind::empty;
    }
    quoted_ = c == '\'' || c == '"';
    if (quoted_) {
      readQuoted(c);
    } else {
      const std::size_t b = p_;
      while (p_ < t_.size() && !endsUnquoted(t_[p_])) ++p_;
      item_ = t_.substr(b, p_ - b);
    }
    // The separator after a value: blanks around at most one comma.
    skipBlanks();
    if (p_ < t_.size() && t_[p_] == ',') ++p_;
    return Kind::value;
  }

  std::string_view text() const { return item_; }
  bool quoted() const { return quoted_; }

 private:
  void skipBlanks() {
    while (p_ < t_.size() && isBlankChar(t_[p_])) ++p_;
  }

  // A quoted text, the cursor on its opening quote. A text running out
  // before its closing quote ends with the text.
  void readQuoted(char q) {
    const std::size_t b = ++p_;
    const std::size_t close = t_.find(q, b);
    const bool doubled =
        close != std::string_view::npos && close + 1 < t_.size() && t_[close + 1] == q;
    if (!doubled) {
      // The common case: the item is a plain piece of the text.
      const std::size_t e = close == std::string_view::npos ? t_.size() : close;
      item_ = t_.substr(b, e - b);
      p_ = close == std::string_view::npos ? t_.size() : close + 1;
      return;
    }
    buf_.clear();
    while (p_ < t_.size()) {
      const char ch = t_[p_++];
      if (ch == q) {
        if (p_ < t_.size() && t_[p_] == q) {
          ++p_;
        } else {
          break;
        }
      }
      buf_.push_back(ch);
    }
    item_ = buf_;
  }
  std::string_view t_;
  std::size_t p_ = 0;
  std::string_view item_;
  std::string buf_;  // only for a quoted text holding a doubled quote
  bool quoted_ = false;
};

bool parseInt(std::string_view s, int& out) {
  std::size_t k = 0;
  bool neg = false;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) neg = s[k++] == '-';
  if (k == s.size()) return false;
  long long v = 0;
  for (; k < s.size(); ++k) {
    if (!isDigit(s[k])) return false;
    v = v * 10 + (s[k] - '0');
    if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
  }
  if (neg) v = -v;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

// A real in the forms 1, 1., .5, 1.5E3, 1.5D3, 1.5Q3 or 1.0+5.
bool parseReal(std::string_view s, double& out) {
  // The value is copied with its exponent letter made "e"; a long value
  // (many digits are still one number) gets a buffer of its size.
  char small[128];
  std::string large;
  char* buf = small;
  if (s.size() + 3 > sizeof small) {
    large.resize(s.size() + 3);
    buf = large.data();
  }
  std::size_t n = 0;
  std::size_t k = 0;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) buf[n++] = s[k++];
  bool digits = false;
  bool point = false;
  for (; k < s.size(); ++k) {
    const char c = s[k];
    if (isDigit(c)) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    buf[n++] = c;
  }
  if (!digits) return false;
  if (k < s.size()) {
    char c = s[k];
    buf[n++] = 'e';
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
      if (++k >= s.size()) return false;
      c = s[k];
    }
    if (c == '+' || c == '-') {
      buf[n++] = c;
      ++k;
    }
    if (k >= s.size()) return false;
    for (; k < s.size(); ++k) {
      if (!isDigit(s[k])) return false;
      buf[n++] = s[k];
    }
  }
  buf[n] = '\0';
  errno = 0;
  const double v = std::strtod(buf, nullptr);
  if (errno == ERANGE && (v > 1.0 || v < -1.0)) return false;
  out = v;
  return true;
}

// ---- writing -------------------------------------------------------------

constexpr std::size_t kMaxRecord = 79;

// The text of one item; numbers are formatted into buf.
std::string_view itemText(const Val& v, char (&buf)[48]) {
  int n = 0;
  switch (v.kind) {
    case Val::Kind::text:
      return v.s;
    case Val::Kind::integer:
      n = std::snprintf(buf, sizeof buf, "%12lld", v.i);
      break;
    case Val::Kind::real:
      n = std::snprintf(buf, sizeof buf, "%24.15G", v.d);
      break;
  }
  return std::string_view(buf, static_cast<std::size_t>(n));
}

// Builds the records of a free-format write. With wrap false everything goes
// into the one record (a text field does not wrap).
template <class Emit>
void writeList(std::span<const Val> vals, bool wrap, std::string& rec, Emit&& emit) {
  rec.assign(1, ' ');
  bool atStart = true;  // nothing but the leading blank (and a moved separator) yet
  bool prevText = false;
  for (std::size_t k = 0; k < vals.size(); ++k) {
    const Val& v = vals[k];
    const bool isText = v.kind == Val::Kind::text;
    if (k > 0 && !(prevText && isText)) {
      if (wrap && !atStart && rec.size() + 1 > kMaxRecord) {
        // The separator goes to the new record, after its leading blank; the
        // item that follows it is then at the start and is not moved again.
        emit(std::string_view(rec));
        rec.assign(2, ' ');
        atStart = true;
      } else {
        rec.push_back(' ');
        atStart = false;
      }
    }
    char buf[48];
    const std::string_view item = itemText(v, buf);
    if (wrap && !atStart && rec.size() + item.size() > kMaxRecord) {
      emit(std::string_view(rec));
      rec.assign(1, ' ');
    }
    rec.append(item);
    atStart = false;
    prevText = isText;
  }
  emit(std::string_view(rec));
}

}  // namespace

RecStatus listReadV(std::string_view text, std::span<const Tgt> tgts) {
  ItemReader items(text);
  for (const Tgt& t : tgts) {
    switch (items.next()) {
      case ItemReader::Kind::end:
        return RecStatus::eof;
      case ItemReader::Kind::slash:
        return RecStatus::ok;
      case ItemReader::Kind::empty:
        continue;
      case ItemReader::Kind::value:
        break;
    }
    switch (t.kind) {
      case Tgt::Kind::text:
        assignField(*t.s, items.text());
        break;
      case Tgt::Kind::integer:
        if (items.quoted() || !parseInt(items.text(), *t.i)) return RecStatus::error;
        break;
      case Tgt::Kind::real:
        if (items.quoted() || !parseReal(items.text(), *t.d)) return RecStatus::error;
        break;
    }
  }
  return RecStatus::ok;
}

std::vector<std::string> listRecords(std::span<const Val> vals) {
  std::vector<std::string> out;
  std::string rec;
  writeList(vals, true, rec, [&](std::string_view r) { out.emplace_back(r); });
  return out;
}

void listWriteV(int lfn, std::span<const Val> vals) {
  detail::RecordBuffer buf;
  const int unit = recordUnit(lfn);
  writeList(vals, true, buf.get(), [&](std::string_view r) {
    tapRecord(lfn, r);
    writeRecord(unit, r);
  });
  flushMessage(unit);
}

std::string listWriteStrV(std::size_t len, std::span<const Val> vals) {
  std::string rec;
  std::string field;
  writeList(vals, false, rec, [&](std::string_view r) { field = fit(r, len); });
  return field;
}

bool listReadsWhole(std::string_view text) {
  const std::size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return true;
  const std::size_t e = text.find_last_not_of(' ');
  const std::string_view core = text.substr(b, e - b + 1);
  // A quoted text is one value whatever it holds.
  if (core.size() >= 2 && (core.front() == '"' || core.front() == '\'') &&
      core.back() == core.front()) {
    return true;
  }
  return core.find_first_of(" ,/*\t") == std::string_view::npos;
}

}  // namespace textrec
