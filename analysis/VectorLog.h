#pragma once

#include <cstdint>
#include <cstring>

// The natural logarithm of a positive finite x (subnormals included) to
// within one unit in the last place, written with plain arithmetic and bit
// operations only, so that a loop over an array of them runs on vector
// registers. Every operation rounds the same in a vector lane as in scalar
// code, so the result does not depend on where a loop was split. Other
// inputs give an unspecified value (meant to be selected away).
//
// The method: x = 2^k * m with m in [sqrt(2)/2, sqrt(2)); with f = m - 1 and
// s = f / (2 + f), log m = f - f^2/2 + s (f^2/2 + R(s^2)), R a minimax
// polynomial; log x = k ln 2 + log m, ln 2 split in a high and a low part.
inline double NaturalLog(double x)
{
    constexpr double kSmallestNormal = 2.2250738585072014e-308;
    constexpr double kTwoTo54 = 18014398509481984.0;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kLg1 = 6.666666666666735130e-01;
    constexpr double kLg2 = 3.999999999940941908e-01;
    constexpr double kLg3 = 2.857142874366239149e-01;
    constexpr double kLg4 = 2.222219843214978396e-01;
    constexpr double kLg5 = 1.818357216161805012e-01;
    constexpr double kLg6 = 1.531383769920937332e-01;
    constexpr double kLg7 = 1.479819860511658591e-01;
    constexpr uint64_t kSqrtHalfBits = 0x3fe6a09e667f3bcdULL;
    constexpr uint64_t kOneBits = 0x3ff0000000000000ULL;
    constexpr uint64_t kMantissa = 0x000fffffffffffffULL;
    // 2^52 + 1023 as a double, and the bits of 2^52: an exponent field e
    // or'ed into 2^52 reads as 2^52 + e, so subtracting gives e - 1023.
    constexpr double kExponentBias = 4503599627370496.0 + 1023.0;
    constexpr uint64_t kTwoTo52Bits = 0x4330000000000000ULL;

    // Both forms are computed and one is picked, so the loop has no branch.
    const bool subnormal = x < kSmallestNormal;
    const double raised = x * kTwoTo54;
    const double scaled = subnormal ? raised : x;
    const double correction = subnormal ? 54.0 : 0.0;
    uint64_t bits;
    std::memcpy(&bits, &scaled, sizeof bits);
    // Shift the mantissa range so that [sqrt(2)/2, sqrt(2)) shares one exponent.
    const uint64_t shifted = bits + (kOneBits - kSqrtHalfBits);
    const uint64_t exponentBits = (shifted >> 52) | kTwoTo52Bits;
    double exponentField;
    std::memcpy(&exponentField, &exponentBits, sizeof exponentField);
    const double k = (exponentField - kExponentBias) - correction;
    const uint64_t mantissaBits = (shifted & kMantissa) + kSqrtHalfBits;
    double m;
    std::memcpy(&m, &mantissaBits, sizeof m);

    const double f = m - 1.0;
    const double halfSquare = 0.5 * f * f;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (kLg2 + w * (kLg4 + w * kLg6));
    const double t2 = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
    const double r = t2 + t1;
    return k * kLn2Hi - ((halfSquare - (s * (halfSquare + r) + k * kLn2Lo)) - f);
}
