#include "textrec/layout_parse.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "textrec/layout_walk.h"

namespace textrec::detail {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  Layout run() {
    skipBlanks();
    // An outer pair of parentheses encloses the whole layout; it is not a group.
    std::size_t end = s_.size();
    while (end > 0 && s_[end - 1] == ' ') --end;
    if (pos_ < end && s_[pos_] == '(' && matchingParen(pos_) == end - 1) {
      s_ = s_.substr(pos_ + 1, end - pos_ - 2);
      pos_ = 0;
    }
    parseList(0);
    if (pos_ != s_.size()) fail("unexpected ')'");
    finish();
    return std::move(out_);
  }

 private:
  [[noreturn]] void fail(const char* why) const {
    throw std::logic_error("malformed layout \"" + std::string(s_) + "\" at " +
                           std::to_string(pos_) + ": " + why);
  }

  bool atEnd() const { return pos_ >= s_.size(); }
  char peek() const { return atEnd() ? '\0' : s_[pos_]; }
  char upperPeek() const {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(peek())));
  }
  void skipBlanks() {
    while (!atEnd() && s_[pos_] == ' ') ++pos_;
  }

  // Digits at the cursor; -1 when there are none.
  int number() {
    if (!std::isdigit(static_cast<unsigned char>(peek()))) return -1;
    long v = 0;
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
      v = v * 10 + (s_[pos_++] - '0');
      if (v > 100000) fail("number too large");
    }
    return static_cast<int>(v);
  }

  void add(Desc d, int times) {
    for (int k = 0; k < times; ++k) out_.items.push_back(d);
  }

  // Position of the parenthesis closing the one at open (literals skipped);
  // npos when it is not closed.
  std::size_t matchingParen(std::size_t open) const {
    int level = 0;
    for (std::size_t k = open; k < s_.size(); ++k) {
      const char ch = s_[k];
      if (ch == '\'' || ch == '"') {
        const std::size_t close = s_.find(ch, k + 1);
        if (close == std::string_view::npos) return std::string_view::npos;
        k = close;  // a doubled quote is two adjacent literals here, which is fine
      } else if (ch == '(') {
        ++level;
      } else if (ch == ')' && --level == 0) {
        return k;
      }
    }
    return std::string_view::npos;
  }

  // Items up to the closing parenthesis of a group (not consumed) or the end.
  // Items are separated by commas; a slash separates by itself.
  void parseList(int depth) {
    bool afterComma = false;
    bool afterItem = false;  // an item other than "/" was just parsed
    for (;;) {
      skipBlanks();
      if (atEnd() || peek() == ')') {
        if (afterComma) fail("item expected after ','");
        return;
      }
      if (peek() == ',') {
        if (!afterItem && !afterSlash_) fail("empty item");
        ++pos_;
        afterComma = true;
        afterItem = false;
        afterSlash_ = false;
        continue;
      }
      if (afterItem && peek() != '/') fail("',' expected");
      afterComma = false;
      afterSlash_ = parseItem(depth);
      afterItem = !afterSlash_;
    }
  }

  // Returns true when the item was a slash (which needs no comma around it).
  bool parseItem(int depth) {
    const int rep = number();
    if (rep == 0) fail("repeat count 0");
    skipBlanks();
    const char c = upperPeek();
    if (c == '(') {
      if (depth + 1 >= kMaxGroupDepth) fail("groups nested too deeply");
      ++pos_;
      const int start = static_cast<int>(out_.items.size());
      out_.items.push_back(Desc{.op = Op::groupStart, .count = rep < 0 ? 1 : rep});
      if (depth == 0) lastTopGroup_ = start;
      afterSlash_ = false;
      parseList(depth + 1);
      if (peek() != ')') fail("missing ')'");
      ++pos_;
      const int end = static_cast<int>(out_.items.size());
      out_.items.push_back(Desc{.op = Op::groupEnd, .link = start});
      out_.items[static_cast<std::size_t>(start)].link = end;
      return false;
    }
    if (c == '/') {
      ++pos_;
      add(Desc{.op = Op::slash}, rep < 0 ? 1 : rep);
      return true;
    }
    if (c == 'X') {
      ++pos_;
      out_.items.push_back(Desc{.op = Op::skip, .count = rep < 0 ? 1 : rep});
      return false;
    }
    if (c == '\'' || c == '"') {
      if (rep >= 0) fail("repeat count on a literal");
      parseLiteral(c);
      return false;
    }
    Op op;
    switch (c) {
      case 'A':
        op = Op::a;
        break;
      case 'I':
        op = Op::i;
        break;
      case 'F':
        op = Op::f;
        break;
      case 'E':
        op = Op::e;
        break;
      default:
        fail("unknown descriptor");
    }
    ++pos_;
    Desc d{.op = op};
    d.w = number();
    if (peek() == '.') {
      if (op == Op::a) fail("A takes no decimals");
      ++pos_;
      d.d = number();
      if (d.d < 0) fail("digits expected after '.'");
    }
    if (op != Op::a && d.w < 0) fail("width missing");
    if (op == Op::a && d.w == 0) fail("A0");
    if ((op == Op::f || op == Op::e) && d.d < 0) fail("decimals missing");
    if (op == Op::e && d.d < 1) fail("E needs at least one decimal");
    if ((op == Op::f || op == Op::e) && d.w == 0) fail("width 0");
    add(d, rep < 0 ? 1 : rep);
    return false;
  }

  void parseLiteral(char quote) {
    ++pos_;
    const auto off = static_cast<std::uint32_t>(out_.pool.size());
    for (;;) {
      if (atEnd()) fail("unterminated literal");
      const char ch = s_[pos_++];
      if (ch == quote) {
        if (peek() != quote) break;
        ++pos_;
      }
      out_.pool.push_back(ch);
    }
    out_.items.push_back(Desc{.op = Op::lit,
                              .litOff = off,
                              .litLen = static_cast<std::uint32_t>(out_.pool.size()) - off});
  }

  void finish() {
    out_.revertTo = lastTopGroup_ < 0 ? 0 : lastTopGroup_;
    for (std::size_t k = 0; k < out_.items.size(); ++k) {
      if (!isData(out_.items[k].op)) continue;
      out_.hasData = true;
      if (static_cast<int>(k) >= out_.revertTo) out_.revertHasData = true;
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool afterSlash_ = false;
  int lastTopGroup_ = -1;
  Layout out_;
};

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

namespace {

// Unrolls the data descriptors up to the first record end, for getRecV.
void planReading(Layout& l) {
  constexpr std::size_t maxSteps = 64;
  LayoutWalker walk(l);
  std::size_t skip = 0;
  for (const Desc* d = walk.next(); d != nullptr && d->op != Op::slash; d = walk.next()) {
    if (d->op == Op::lit) {
      skip += d->litLen;
    } else if (d->op == Op::skip) {
      skip += static_cast<std::size_t>(d->count);
    } else {
      if (l.readPlan.size() == maxSteps) {
        l.readPlan.clear();
        return;
      }
      l.readPlan.push_back(ReadStep{.skip = skip, .desc = *d});
      skip = 0;
    }
  }
  l.readPlanFull = true;
}

}  // namespace

Layout parseLayout(std::string_view text) {
  Layout l = Parser(text).run();
  planReading(l);
  l.singleA = l.items.size() == 1 && l.items[0].op == Op::a && l.items[0].w < 0;
  return l;
}

const Layout& cachedLayout(std::string_view text) {
  // Layouts are few and constant; each is parsed on its first use only.
  static std::unordered_map<std::string, std::unique_ptr<Layout>, TextHash, std::equal_to<>> cache;

  // Call sites pass literals, so a layout comes with the same address nearly
  // every time: a small table keyed by the address answers before the text is
  // hashed. The text is still compared, since a layout built at run time may
  // leave its address to another one.
  struct Slot {
    std::string_view key;  // the text as kept in the cache
    const char* addr = nullptr;
    const Layout* layout = nullptr;
  };
  constexpr std::size_t nSlots = 64;
  static std::array<Slot, nSlots> byAddr;
  Slot& slot = byAddr[(reinterpret_cast<std::uintptr_t>(text.data()) >> 3) % nSlots];
  if (slot.addr == text.data() && slot.key == text) return *slot.layout;

  auto it = cache.find(text);
  if (it == cache.end()) {
    it = cache.emplace(std::string(text), std::make_unique<Layout>(parseLayout(text))).first;
  }
  slot = Slot{.key = it->first, .addr = text.data(), .layout = it->second.get()};
  return *it->second;
}

}  // namespace textrec::detail
