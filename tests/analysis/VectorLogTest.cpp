/*
 * Checks NaturalLog against std::log to within one unit in the last place. It uses fixed edge
 * values (extremes, subnormals, the neighbours of 1) and 200000 random positive doubles spread
 * over every binary exponent.
 */
#include "VectorLog.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

namespace
{

// Distance in units of the last place between two doubles of one sign.
double UlpsApart(double a, double b)
{
    if (a == b) {
        return 0.0;
    }
    // The unit is the gap next to the library's value b, taken in the direction of a.
    const double ulp = std::fabs(std::nextafter(b, a) - b);
    return std::fabs(a - b) / ulp;
}

TEST(NaturalLog, WithinOneUnitInTheLastPlaceOfTheLibraryLogarithm)
{
    for (const double x : {1.0, 2.0, M_E, 0.5, 0.1, 1e-16, 1e300, DBL_MAX, DBL_MIN, DBL_MIN / 3.0,
                           4.9406564584124654e-324, 0.7071067811865476, 1.4142135623730951,
                           1.0000000000000002, 0.9999999999999999}) {
        EXPECT_LE(UlpsApart(NaturalLog(x), std::log(x)), 1.0) << x;
    }
    EXPECT_EQ(NaturalLog(1.0), 0.0);
    // The fixed seed gives the same inputs on every run.
    std::mt19937_64 gen(3);
    std::uniform_real_distribution<double> exponent(-1074.0, 1023.0), mantissa(1.0, 2.0);
    for (int i = 0; i < 200000; ++i) {
        // The mantissa lies in [1,2) and the exponent is truncated toward zero, so the values
        // range from subnormals up to near the largest finite double.
        const double x = std::ldexp(mantissa(gen), static_cast<int>(exponent(gen)));
        if (x > 0.0 && std::isfinite(x)) {
            ASSERT_LE(UlpsApart(NaturalLog(x), std::log(x)), 1.0) << x;
        }
    }
}

} // namespace
