#include "textrec/layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "textrec/edit_read.h"
#include "textrec/edit_write.h"
#include "textrec/fast_read.h"
#include "textrec/fixtext.h"
#include "textrec/layout_walk.h"
#include "textrec/record_buffer.h"
#include "textrec/unit.h"

namespace textrec {

namespace {

using detail::Desc;
using detail::Layout;
using detail::LayoutWalker;
using detail::Op;

[[noreturn]] void kindMismatch(const char* what) {
  throw std::logic_error(std::string("layout: ") + what);
}

void writeValue(std::string& rec, const Desc& d, const Val& v) {
  if (d.op == Op::a) {
    if (v.kind != Val::Kind::text) kindMismatch("a number given to an A descriptor");
    detail::writeA(rec, v.s, d.w);
    return;
  }
  if (v.kind == Val::Kind::text) kindMismatch("a text given to a numeric descriptor");
  if (d.op == Op::i) {
    if (v.kind == Val::Kind::integer) {
      detail::writeI(rec, v.i, d.w, d.d);
    } else {
      detail::writeIReal(rec, v.d, d.w, d.d);
    }
    return;
  }
  const double x = v.kind == Val::Kind::real ? v.d : static_cast<double>(v.i);
  if (d.op == Op::f) {
    detail::writeF(rec, x, d.w, d.d);
  } else {
    detail::writeE(rec, x, d.w, d.d);
  }
}

// Writes the values with the layout, handing each finished record to emit.
template <class Emit>
void writeLayout(const Layout& layout, std::span<const Val> vals, std::string& rec, Emit&& emit) {
  LayoutWalker walk(layout);
  std::size_t next = 0;
  rec.clear();
  for (;;) {
    const Desc* d = walk.next();
    if (d == nullptr) {
      emit(std::string_view(rec));
      rec.clear();
      if (next >= vals.size() || !walk.revert()) return;
      continue;
    }
    switch (d->op) {
      case Op::lit:
        rec.append(layout.literal(*d));
        break;
      case Op::skip:
        rec.append(static_cast<std::size_t>(d->count), ' ');
        break;
      case Op::slash:
        emit(std::string_view(rec));
        rec.clear();
        break;
      default:
        if (next >= vals.size()) {
          emit(std::string_view(rec));
          return;
        }
        writeValue(rec, *d, vals[next++]);
        break;
    }
  }
}

// The columns [pos, pos + w) of a record; columns beyond it are left out
// (they read as blanks).
std::string_view field(std::string_view rec, std::size_t pos, std::size_t w) {
  if (pos >= rec.size()) return {};
  return std::string_view(rec.data() + pos, std::min(w, rec.size() - pos));
}

// Quick: the conversions of fast_read.h, which fall back to the general ones
// for anything but plain fields; otherwise the general conversions alone.
template <bool quick>
RecStatus readValue(std::string_view rec, std::size_t& pos, const Desc& d, const Tgt& t) {
  if (d.op == Op::a) {
    if (t.kind != Tgt::Kind::text) kindMismatch("an A descriptor reading into a number");
    std::string& s = *t.s;
    const std::size_t len = s.size();
    const std::size_t w = d.w < 0 ? len : static_cast<std::size_t>(d.w);
    std::string_view f = field(rec, pos, w);
    if (w > len) {
      // The rightmost len characters of the w columns, the missing columns
      // at the end of the record being blanks.
      const std::size_t skip = w - len;
      f = skip < f.size() ? f.substr(skip) : std::string_view{};
    }
    assignField(s, f);
    pos += w;
    return RecStatus::ok;
  }
  if (t.kind == Tgt::Kind::text) kindMismatch("a numeric descriptor reading into a text");
  const auto w = static_cast<std::size_t>(d.w);
  const std::string_view f = field(rec, pos, w);
  pos += w;
  if (d.op == Op::i) {
    long long n = 0;
    const RecStatus st = quick ? detail::convertI(f, n) : detail::readI(f, n);
    if (st != RecStatus::ok) return RecStatus::error;
    if (t.kind == Tgt::Kind::real) {
      *t.d = static_cast<double>(n);
    } else {
      if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
        return RecStatus::error;
      }
      *t.i = static_cast<int>(n);
    }
    return RecStatus::ok;
  }
  double x = 0.0;
  const RecStatus st = quick ? detail::convertF(f, d.d, x) : detail::readF(f, d.d, x);
  if (st != RecStatus::ok) return RecStatus::error;
  if (t.kind == Tgt::Kind::real) {
    *t.d = x;
  } else {
    const double whole = std::trunc(x);
    if (!(whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())) {
      return RecStatus::error;
    }
    *t.i = static_cast<int>(whole);
  }
  return RecStatus::ok;
}

// A read that walks the layout descriptor by descriptor, for layouts whose
// first record is too long to unroll, and as the reference for the plan.
template <bool quick>
RecStatus getRecWalk(std::string_view rec, const Layout& l, std::span<const Tgt> tgts) {
  LayoutWalker walk(l);
  std::size_t pos = 0;
  std::size_t next = 0;
  for (;;) {
    const Desc* d = walk.next();
    // The end of the layout or a "/" would move on to a further record, which a
    // single-record read does not have.
    if (d == nullptr || d->op == Op::slash) {
      return next >= tgts.size() ? RecStatus::ok : RecStatus::eof;
    }
    switch (d->op) {
      case Op::lit:
        pos += d->litLen;
        break;
      case Op::skip:
        pos += static_cast<std::size_t>(d->count);
        break;
      default: {
        if (next >= tgts.size()) return RecStatus::ok;
        const RecStatus st = readValue<quick>(rec, pos, *d, tgts[next++]);
        if (st != RecStatus::ok) return st;
        break;
      }
    }
  }
}

// A read by the layout's plan: the data steps of its first record, each with
// the columns to skip before it, converted by the quick conversions.
RecStatus runPlan(std::string_view rec, const Layout& l, std::span<const Tgt> tgts) {
  if (!l.readPlanFull) return getRecWalk<true>(rec, l, tgts);
  const std::size_t steps = std::min(l.readPlan.size(), tgts.size());
  std::size_t pos = 0;
  for (std::size_t k = 0; k < steps; ++k) {
    const detail::ReadStep& step = l.readPlan[k];
    const Tgt& t = tgts[k];
    pos += step.skip;
    const Desc& d = step.desc;
    // The commonest step: an integer of at most 9 columns, which always fits.
    if (d.op == Op::i && d.w <= 9 && t.kind == Tgt::Kind::integer) {
      const std::string_view f = field(rec, pos, static_cast<std::size_t>(d.w));
      pos += static_cast<std::size_t>(d.w);
      long long n = 0;
      if (detail::convertI(f, n) != RecStatus::ok) return RecStatus::error;
      *t.i = static_cast<int>(n);
      continue;
    }
    // A text of a fixed width: copied straight into the target's characters.
    if (d.op == Op::a && d.w >= 0 && t.kind == Tgt::Kind::text) {
      std::string& s = *t.s;
      const std::size_t len = s.size();
      const auto w = static_cast<std::size_t>(d.w);
      std::string_view f = field(rec, pos, w);
      pos += w;
      if (w > len) {
        // The rightmost len of the w columns.
        const std::size_t skip = w - len;
        f = skip < f.size() ? f.substr(skip) : std::string_view{};
      }
      const std::size_t n = std::min(len, f.size());
      if (n > 0) std::memcpy(s.data(), f.data(), n);
      std::memset(s.data() + n, ' ', len - n);
      continue;
    }
    const RecStatus st = readValue<true>(rec, pos, d, t);
    if (st != RecStatus::ok) return st;
  }
  return tgts.size() <= l.readPlan.size() ? RecStatus::ok : RecStatus::eof;
}

}  // namespace

std::vector<std::string> formatRecords(std::string_view layout, std::span<const Val> vals) {
  std::vector<std::string> out;
  std::string rec;
  writeLayout(detail::cachedLayout(layout), vals, rec,
              [&](std::string_view r) { out.emplace_back(r); });
  return out;
}

void putRecV(int lfn, std::string_view layout, std::span<const Val> vals) {
  const bool oneText = vals.size() == 1 && vals[0].kind == Val::Kind::text;
  // "(A)" with one text writes that text as the record: no walk, no copy;
  // spelt so, as every copied line asks for it, not even a look-up of the
  // layout.
  if (oneText && layout == "(A)") {
    tapRecord(lfn, vals[0].s);
    flushMessage(writeRecordOrConsole(lfn, vals[0].s));
    return;
  }
  const Layout& l = detail::cachedLayout(layout);
  if (l.singleA && oneText) {
    tapRecord(lfn, vals[0].s);
    flushMessage(writeRecordOrConsole(lfn, vals[0].s));
    return;
  }
  detail::RecordBuffer buf;
  const int unit = recordUnit(lfn);
  writeLayout(l, vals, buf.get(), [&](std::string_view r) {
    tapRecord(lfn, r);
    writeRecord(unit, r);
  });
  flushMessage(unit);
}

std::string putStrV(std::size_t len, std::string_view layout, std::span<const Val> vals) {
  std::string first;
  bool have = false;
  std::string rec;
  writeLayout(detail::cachedLayout(layout), vals, rec, [&](std::string_view r) {
    if (!have) first = fit(r, len);
    have = true;
  });
  return first;
}

RecStatus getRecV(std::string_view rec, std::string_view layout, std::span<const Tgt> tgts) {
  return runPlan(rec, detail::cachedLayout(layout), tgts);
}

ReadPlan::ReadPlan(std::string_view layout) : layout_(&detail::cachedLayout(layout)) {
  if (!layout_->readPlanFull) return;
  std::size_t col = 0;
  for (const detail::ReadStep& step : layout_->readPlan) {
    // A plain A takes the length of its target: the columns after it are
    // known only at the read.
    if (step.desc.w < 0) return;
    col += step.skip;
    const auto w = static_cast<std::size_t>(step.desc.w);
    steps_.push_back(Step{.col = col, .w = w, .desc = step.desc});
    col += w;
  }
  direct_ = true;
}

RecStatus ReadPlan::readOther(std::string_view rec, const Step& s, const Tgt& t) {
  std::size_t pos = s.col;
  return readValue<true>(rec, pos, s.desc, t);
}

RecStatus ReadPlan::readV(const Line& rec, std::span<const Tgt> tgts) const {
  return runPlan(rec.view(), *layout_, tgts);
}

namespace detail {

RecStatus getRecWalkV(std::string_view rec, std::string_view layout, std::span<const Tgt> tgts) {
  return getRecWalk<false>(rec, cachedLayout(layout), tgts);
}

}  // namespace detail

}  // namespace textrec
