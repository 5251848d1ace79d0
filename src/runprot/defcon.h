// General constants: the angle factors used by the conversions, and the
// physical and GNSS constants of the general constants file.
#pragma once

#include <array>

namespace runprot {

// 0.0 until DEFCON has run.
extern double pi;
extern double degPerRad;
extern double arcSecPerRad;

// The constants of the general constants file, each 0.0 until the file sets
// it. ETUTC stands for the file's name ET-UTC.
extern double C, FREQ1, FREQ2, FREQ5, FREQP, FREQG1, FREQG2, DFRQG1, DFRQG2, FREQGP;
extern double FRQE1, FRQE5, FRQE5a, FRQE5b, FRQE6, FRQS1, FRQS5;
extern double FRQC1, FRQC2, FRQC5b, FRQC6, FRQJ1, FRQJ2, FRQJ5, FRQJ6;
extern double GM, GMS, GMM, AU, AE, J2, CONRE, FACTEC, P0, OMEGA, ETUTC;
extern double WGTPHA, WGTCOD, HREF, PREF, TREF, HUMREF;

// Wavelengths from C, FREQ1 and FREQ2, in this order: L1, L2,
// L1*L2/(L1+L2), L1-L2, L1*L2/(L2-L1).
inline constexpr int nWlgt = 5;
extern std::array<double, nWlgt> wlgt;

// Per-satellite tables; every slot holds the same values.
inline constexpr int maxSatSlots = 100;
extern std::array<std::array<double, 2>, maxSatSlots> satFreq;  // FREQ1, FREQ2
extern std::array<std::array<double, nWlgt>, maxSatSlots> satWlgt;

// Sets the constants. Option 1 also reads the general constants file named
// by the keyword "CONST".
void DEFCON(int option);

}  // namespace runprot
