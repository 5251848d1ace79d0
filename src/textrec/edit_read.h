// Input conversion of one field for one edit descriptor.
#pragma once

#include <string_view>

#include "textrec/values.h"

namespace textrec::detail {

// An I field: blanks are ignored, all blank reads 0; an optional sign first,
// then digits only.
RecStatus readI(std::string_view field, long long& out);

// An F or E field: blanks are ignored, all blank reads 0; without a decimal
// point the last d digits are decimals; an exponent (E, D or Q with an
// optional sign, or a bare sign) may follow.
RecStatus readF(std::string_view field, int d, double& out);

}  // namespace textrec::detail
