// Quick conversions of the plain fields that fill most records: an integer
// of digits right-justified in its columns, a real of digits and a decimal
// point. Each either gives exactly what the general conversion of
// edit_read.h gives, or declines, and the caller then uses the general one;
// anything unusual (inner or trailing blanks, exponents, many digits, a
// signed zero, odd characters) is declined.
#pragma once

#include <string_view>

#include "textrec/edit_read.h"
#include "textrec/values.h"

namespace textrec::detail {

// An I field of blanks, an optional sign and at most 18 digits up to its end.
bool quickReadI(std::string_view field, long long& out);

// An F or E field of blanks, an optional sign and at most 15 digits with at
// most one decimal point, up to its end; a zero without a sign.
bool quickReadF(std::string_view field, int d, double& out);

// The conversions that the layout engine uses: the quick one where it
// applies, the general one otherwise.
inline RecStatus convertI(std::string_view field, long long& out) {
  return quickReadI(field, out) ? RecStatus::ok : readI(field, out);
}
inline RecStatus convertF(std::string_view field, int d, double& out) {
  return quickReadF(field, d, out) ? RecStatus::ok : readF(field, d, out);
}

}  // namespace textrec::detail
