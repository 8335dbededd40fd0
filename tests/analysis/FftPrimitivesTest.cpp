/*
 * Checks the FFT building blocks against exact values, direct formulas and the routines in the
 * literal namespace; many comparisons demand equal bits rather than closeness. Fft divides the
 * forward transform by n and leaves the inverse unscaled, so a forward and then an inverse pass
 * give back the input. SelfSortingFft takes the shared tables from TablesFor plus caller-owned
 * work arrays, and it never scales. PowerAndPhase, ApplyWindow and ToPeakDecibels are the
 * per-frame steps checked after that.
 */
#include "FftPrimitives.h"
#include "FftTables.h"
#include "LiteralReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{

std::vector<double> RandomSignal(int n, unsigned start)
{
    // A fixed seed makes every signal the same on each run, so bit-level comparisons are
    // repeatable.
    std::mt19937 gen(start);
    std::uniform_real_distribution<double> dist(-20000.0, 20000.0);
    std::vector<double> v(n);
    std::generate(v.begin(), v.end(), [&] { return dist(gen); });
    return v;
}

TEST(SineTable, EightPointsHoldTheRotatedSineWithSignedZero)
{
    // The table holds n + n / 4 entries, so for n = 8 the ten values run past the full circle to
    // the sines of 2π and 2.25π. The fill value 99 shows that every entry gets written.
    std::vector<double> t(10, 99.0);
    MakeSineTable(8, t.data());
    const double r = std::sqrt(0.5);
    const std::vector<double> expected{0, r, 1, r, -0.0, -r, -1, -r, 0, r};
    for (int i = 0; i < 10; ++i) {
        EXPECT_DOUBLE_EQ(t[i], expected[i]) << i;
    }
    EXPECT_TRUE(std::signbit(t[4]));
    EXPECT_FALSE(std::signbit(t[8]));
}

TEST(SineTable, LargeTablesStayCloseToTheSine)
{
    const int n = 4096;
    std::vector<double> t(n + n / 4);
    MakeSineTable(n, t.data());
    for (int i = 0; i < n + n / 4; ++i) {
        EXPECT_NEAR(t[i], std::sin(2.0 * M_PI * i / n), 1e-13) << i;
    }
}

// The recurrence exactly as described, bit for bit (signed zeros included),
// at every size the program or the restoration may use.
TEST(SineTable, IsBitIdenticalToTheLiteralRecurrence)
{
    // memcmp compares raw bytes, so -0.0 and +0.0 must match as well as every other value.
    for (int n = 4; n <= 65536; n *= 2) {
        const size_t size = static_cast<size_t>(n) + n / 4;
        std::vector<double> fast(size, 99.0), slow(size, 77.0);
        MakeSineTable(n, fast.data());
        literal::MakeSineTable(n, slow.data());
        EXPECT_EQ(std::memcmp(fast.data(), slow.data(), size * sizeof(double)), 0) << n;
    }
}

TEST(BitReverseTable, IsIdenticalToTheLiteralRule)
{
    for (int n = 4; n <= 65536; n *= 2) {
        std::vector<int> fast(n, -1), slow(n, -2);
        MakeBitReverseTable(n, fast.data());
        literal::MakeBitReverseTable(n, slow.data());
        EXPECT_EQ(fast, slow) << n;
    }
}

TEST(BitReverseTable, EightPoints)
{
    std::vector<int> t(8, -1);
    MakeBitReverseTable(8, t.data());
    // Each index maps to its three bits reversed, e.g. 1 (001) to 4 (100) and 3 (011) to 6 (110).
    EXPECT_EQ(t, (std::vector<int>{0, 4, 2, 6, 1, 5, 3, 7}));
}

TEST(Fft, ConstantSignalGivesOnlyTheScaledDcBin)
{
    // Eight ones sum to 8 in bin 0, and the forward division by n leaves 1.0; every other bin must
    // be exactly zero.
    std::vector<double> re(8, 1.0), im(8, 0.0);
    ASSERT_EQ(Fft(re.data(), im.data(), 8, 0), 0);
    EXPECT_DOUBLE_EQ(re[0], 1.0);
    for (int k = 1; k < 8; ++k) {
        EXPECT_EQ(re[k], 0.0) << k;
        EXPECT_EQ(im[k], 0.0) << k;
    }
}

TEST(Fft, AgreesWithADirectFourierSumAndInvertsItself)
{
    for (const int n : {4, 8, 64, 2048}) {
        const std::vector<double> x = RandomSignal(n, n);
        const std::vector<double> y = RandomSignal(n, n + 1);
        std::vector<double> re = x, im = y;
        ASSERT_EQ(Fft(re.data(), im.data(), n, 0), 0);
        double worst = 0.0;
        for (int k = 0; k < n; ++k) {
            std::complex<double> sum = 0.0;
            for (int m = 0; m < n; ++m) {
                // A direct O(n²) sum using e^(−2πikm/n), divided by n to match the forward
                // scaling.
                sum += std::complex<double>(x[m], y[m]) * std::polar(1.0, -2.0 * M_PI * k * m / n);
            }
            sum /= n;
            worst = std::max(worst, std::abs(sum - std::complex<double>(re[k], im[k])));
        }
        EXPECT_LT(worst, 1e-9) << n;
        ASSERT_EQ(Fft(re.data(), im.data(), n, 1), 0);
        for (int m = 0; m < n; ++m) {
            EXPECT_NEAR(re[m], x[m], 1e-8) << n;
            EXPECT_NEAR(im[m], y[m], 1e-8) << n;
        }
    }
}

// The fast butterfly order must not change a single bit of the result.
TEST(Fft, IsBitIdenticalToTheLiteralLoopOrder)
{
    for (int n = 4; n <= 8192; n *= 2) {
        for (const int inverse : {0, 1}) {
            std::vector<double> re = RandomSignal(n, 7 * n), im = RandomSignal(n, 7 * n + 1);
            std::vector<double> re2 = re, im2 = im;
            ASSERT_EQ(Fft(re.data(), im.data(), n, inverse), 0);
            literal::Fft(re2.data(), im2.data(), n, inverse);
            EXPECT_EQ(re, re2) << n << " " << inverse;
            EXPECT_EQ(im, im2) << n << " " << inverse;
        }
    }
}

TEST(SelfSortingFft, EqualsTheTransformWithinRoundingInBothDirections)
{
    for (int n = 4; n <= 4096; n *= 2) {
        for (const int inverse : {0, 1}) {
            std::vector<double> re = RandomSignal(n, 11 * n), im = RandomSignal(n, 11 * n + 1);
            std::vector<double> re2 = re, im2 = im, workRe(n), workIm(n);
            // Results come back in natural order in re and im. The tolerance 1e-9 × n grows with
            // size because unscaled values grow with n.
            SelfSortingFft(TablesFor(n), re.data(), im.data(), workRe.data(), workIm.data(),
                           inverse != 0);
            ASSERT_EQ(Fft(re2.data(), im2.data(), n, inverse), 0);
            const double scale = inverse ? 1.0 : n; // the self-sorting one is unscaled
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR(re[k], re2[k] * scale, 1e-9 * n) << n << " " << k;
                EXPECT_NEAR(im[k], im2[k] * scale, 1e-9 * n) << n << " " << k;
            }
        }
    }
}

TEST(Fft, RefusesSizesThatAreNotPowersOfTwoOfAtLeastFour)
{
    // Sizes 0, 1, 2, 6, 12 and -8 all give result 2, and the arrays keep their fill values, so the
    // size check comes before any write.
    for (const int n : {0, 1, 2, 6, 12, -8}) {
        std::vector<double> re(16, 3.0), im(16, 4.0);
        EXPECT_EQ(Fft(re.data(), im.data(), n, 0), 2) << n;
        EXPECT_EQ(re, std::vector<double>(16, 3.0));
        EXPECT_EQ(im, std::vector<double>(16, 4.0));
    }
}

TEST(FftTables, OneSharedTableSetPerSizeAcrossThreads)
{
    std::vector<const FftTables*> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads ask for the 16384-point tables at once and must all get the same address,
        // so there is one set per size.
        threads.emplace_back([&seen, t] { seen[t] = &TablesFor(1 << 14); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const FftTables* s : seen) {
        EXPECT_EQ(s, seen[0]);
    }
    EXPECT_EQ(seen[0]->n, 1 << 14);
}

TEST(PowerAndPhase, PowersAndAnglesOfEachQuadrantAndTheFloor)
{
    struct Case {
        double re, im, power, phase;
    };
    const Case cases[] = {
        {3, 4, 25, std::atan(4.0 / 3.0)},
        {-1, 0, 1, 3.141592653589793},
        {-1, 1e-9, 1 + 1e-18, 3.141592653589793 - 1e-9},
        {-1, -1e-9, 1 + 1e-18, -3.141592653589793 + 1e-9},
        {0, 2, 4, 1.5707963267948966},
        {0, -2, 4, -1.5707963267948966},
        {5e-9, -5e-9, 5e-17, 0.0}, // at most 1e-16: no phase
        {0, 0, 0, 0},
    };
    // Power is re² + im² and phase the atan2 angle, whose ±π side follows the sign of a tiny
    // imaginary part, e.g. (−1, 1e-9) gives π − 1e-9.
    for (const Case& c : cases) {
        double power = -1, phase = -1;
        int half = 0;
        PowerAndPhase(&c.re, &c.im, &power, &phase, 1, &half);
        EXPECT_DOUBLE_EQ(power, c.power) << c.re << "," << c.im;
        EXPECT_NEAR(phase, c.phase, 1e-15) << c.re << "," << c.im;
    }
    std::vector<double> z(6, 0.0), p(6), ph(6);
    int half = 0;
    // For n = 5 the count written to half is 2, n / 2 rounded down.
    PowerAndPhase(z.data(), z.data(), p.data(), ph.data(), 5, &half);
    EXPECT_EQ(half, 2);
}

TEST(PowerAndPhase, IsBitIdenticalToTheLiteralAngleRules)
{
    std::vector<double> re = RandomSignal(4096, 13), im = RandomSignal(4096, 14);
    // every sign of each part, zeros of both signs and parts near the floor
    const double edges[] = {0.0, -0.0, 1.0, -1.0, 1e-9, -1e-9, 7e-9, -7e-9, 1e-300};
    for (const double a : edges) {
        for (const double b : edges) {
            re.push_back(a);
            im.push_back(b);
        }
    }
    const int n = static_cast<int>(re.size());
    std::vector<double> power(n), phase(n), power2(n), phase2(n);
    int half = 0, half2 = 0;
    PowerAndPhase(re.data(), im.data(), power.data(), phase.data(), n, &half);
    literal::PowerAndPhase(re.data(), im.data(), power2.data(), phase2.data(), n, &half2);
    EXPECT_EQ(half, half2);
    EXPECT_EQ(std::memcmp(power.data(), power2.data(), n * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(phase.data(), phase2.data(), n * sizeof(double)), 0);
}

TEST(ApplyWindow, HammingHannAndBlackmanOnOnes)
{
    struct Case {
        int type;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {kHammingWindow, {0.08, 0.54, 1.0, 0.54, 0.08}},
        {kHannWindow, {0.0, 0.5, 1.0, 0.5, 0.0}},
        {kBlackmanWindow, {0.0, 0.34, 1.0, 0.34, 0.0}},
        {7, {1, 1, 1, 1, 1}},
    };
    // On ones the window values show directly. Hamming 0.54 − 0.46·cos(2πi/(n−1)) gives 0.08,
    // 0.54, 1.0 for n = 5, and the unknown type 7 leaves the data unchanged.
    for (const Case& c : cases) {
        std::vector<double> a(5, 1.0);
        ApplyWindow(a.data(), 5, c.type);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(a[i], c.expected[i], 1e-12) << c.type << " " << i;
        }
    }
}

TEST(ApplyWindow, CachedHammingTableEqualsTheFormula)
{
    const int n = 4096;
    std::vector<double> a = RandomSignal(n, 3), b = a;
    ApplyWindow(a.data(), n, kHammingWindow);
    literal::HammingWindow(b.data(), n);
    EXPECT_EQ(a, b);
}

TEST(ApplyWindow, OneSampleIsLeftAlone)
{
    double a = 5.0;
    ApplyWindow(&a, 1, kHammingWindow);
    EXPECT_EQ(a, 5.0);
}

TEST(ToPeakDecibels, LevelsRelativeToThePeakWithEmptyBinsAtTheWeakest)
{
    std::vector<double> p{0, 4, 1, 2}, db(4);
    // Powers 0, 4, 1, 2 are divided in place by the peak 4 and turned into 10·log10 levels: 0.5
    // gives −6.02 dB and 0.25 gives −12.04 dB. The empty bin takes the weakest nonzero level,
    // −12.04.
    ToPeakDecibels(p.data(), db.data(), 4);
    EXPECT_NEAR(db[0], -12.0412, 1e-4);
    EXPECT_DOUBLE_EQ(db[1], 0.0);
    EXPECT_NEAR(db[2], -12.0412, 1e-4);
    EXPECT_NEAR(db[3], -6.0206, 1e-4);
    EXPECT_EQ(p, (std::vector<double>{0, 1, 0.25, 0.5}));

    std::vector<double> zeros(3, 0.0), zdb(3, -1.0);
    // With no nonzero bin there is no peak, and every level becomes 0 dB.
    ToPeakDecibels(zeros.data(), zdb.data(), 3);
    EXPECT_EQ(zdb, std::vector<double>(3, 0.0));
}

} // namespace
