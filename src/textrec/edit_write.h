// Output conversion of one value for one edit descriptor, appended to a
// record under construction.
#pragma once

#include <string>
#include <string_view>

namespace textrec::detail {

// A (w < 0): the whole text. Aw: right-justified in w columns, or its first w
// characters when longer.
void writeA(std::string& out, std::string_view v, int w);

// Iw.m (m < 0 when absent): right-justified, at least m digits; w asterisks
// when it does not fit. I0 writes the minimal width.
void writeI(std::string& out, long long v, int w, int m);

// Iw.m for a real: its whole part, cut towards zero, however large; w
// asterisks for NaN and the infinities (one for I0) and when it does not fit.
void writeIReal(std::string& out, double v, int w, int m);

// Fw.d: rounded to d decimals, right-justified; the zero before the point is
// dropped when only that makes the number fit; w asterisks otherwise.
void writeF(std::string& out, double v, int w, int d);

// Ew.d: 0.ddddE+xx right-justified (a three-digit exponent drops the E).
void writeE(std::string& out, double v, int w, int d);

}  // namespace textrec::detail
