/*
 * Exercises the phase-restoration analysis. RestoreFrame turns one frame of samples into a
 * restored spectrum, and ConvertToDecibels maps plain power and restored values to decibels.
 * AlignRestoredLevels shifts each restored row toward the plain row's level, and
 * ConvertAndAlignMaps does both over whole maps. The Restore helper wraps RestoreFrame with
 * sentinel-filled output so unwritten entries show. Several tests compare results bit for bit, or
 * within a tolerance, against the literal reference implementations, and others check frame-size
 * and thread independence and silent, empty or refused input.
 */
#include "PhaseRestoration.h"
#include "FftTables.h"
#include "LiteralReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{

// Default noise parameter given to RestoreFrame, both here and in the literal reference runs, so
// both sides see the same value.
constexpr double kNoise = 0.0005000000237487257; // the float 0.0005 widened

// Builds n samples holding bin cycles of a sine per frame, rounded to whole numbers. A bin such as
// 37.3 is not whole, so its energy spreads over neighbouring bins.
std::vector<double> Sine(int n, double bin, double amplitude)
{
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) {
        x[i] = std::round(amplitude * std::sin(2.0 * M_PI * bin * i / n));
    }
    return x;
}

struct Restored {
    std::vector<double> out;
    bool ok;
};

// Runs RestoreFrame with fresh re and im work arrays, using subSize 4, last 1 and first 0 by
// default, and returns the output with the success flag. On success the half size written through
// the pointer must be n / 2.
Restored Restore(const std::vector<double>& frame, double noise = kNoise, int subSize = 4,
                 int last = 1, int first = 0)
{
    const int n = static_cast<int>(frame.size());
    std::vector<double> re(n), im(n);
    // Output starts at 42.0 everywhere so a test can tell written entries from untouched ones.
    Restored r{std::vector<double>(n, 42.0), false};
    int half = 0;
    r.ok = RestoreFrame(frame.data(), re.data(), im.data(), n, subSize, last, first, r.out.data(),
                        &half, noise);
    if (r.ok) {
        EXPECT_EQ(half, n / 2);
    }
    return r;
}

TEST(RestoreFrame, SilentFramesAreMarked)
{
    // A base of 100 shows that silence is judged by the spread of the samples, not by their level.
    for (const double base : {0.0, 100.0}) {
        std::vector<double> frame(2048, base);
        frame[7] = base + 4.0; // span 4: still silent
        const Restored r = Restore(frame);
        ASSERT_TRUE(r.ok);
        for (int k = 0; k < 2048; ++k) {
            // A silent frame comes back with its lower half marked -1 and its upper half 0.
            EXPECT_EQ(r.out[k], k < 1024 ? -1.0 : 0.0) << k;
        }
        // After the conversion they sit at the floor level.
        std::vector<double> plain(1024, 0.0), plainDb(1024),
            restored(r.out.begin(), r.out.begin() + 1024), restoredDb(1024);
        // A plain peak of 10 and a second bin at 1 give 0 dB and -20 dB, so the weakest plain
        // level is 20 log10(1 / 10). The zero bin 5 takes that floor, and every -1 mark in the
        // restored row converts to one shared value.
        plain[3] = 10.0;
        plain[4] = 1.0;
        ConvertToDecibels(plain.data(), plainDb.data(), restored.data(), restoredDb.data(), 1024);
        EXPECT_EQ(restoredDb[5], restoredDb[0]);
        EXPECT_DOUBLE_EQ(plainDb[5], 20.0 * std::log10(0.1));
    }
}

TEST(RestoreFrame, SinePeaksAtItsBinAndReadsZeroDecibels)
{
    for (const double bin : {100.0, 371.0, 1500.0}) {
        const int n = 4096;
        const std::vector<double> frame = Sine(n, bin, 8000.0);
        const Restored r = Restore(frame);
        ASSERT_TRUE(r.ok);
        // The peak is searched in the lower half only, since the upper half mirrors it.
        const int peak = static_cast<int>(std::max_element(r.out.begin(), r.out.begin() + n / 2) -
                                          r.out.begin());
        EXPECT_EQ(peak, static_cast<int>(bin));

        // A plain power spectrum of the same frame, windowed and transformed by the literal
        // reference, gives the conversion the span that restored levels are spread over.
        std::vector<double> re(frame), im(n, 0.0);
        literal::HammingWindow(re.data(), n);
        literal::Fft(re.data(), im.data(), n, 0);
        std::vector<double> plain(n / 2), plainDb(n / 2),
            restored(r.out.begin(), r.out.begin() + n / 2), restoredDb(n / 2);
        for (int k = 0; k < n / 2; ++k) {
            plain[k] = re[k] * re[k] + im[k] * im[k];
        }
        ConvertToDecibels(plain.data(), plainDb.data(), restored.data(), restoredDb.data(), n / 2);
        // The strongest restored bin maps to 0 dB, and 40 bins away from it the level must be more
        // than 1 dB lower.
        EXPECT_DOUBLE_EQ(restoredDb[peak], 0.0);
        EXPECT_LT(restoredDb[peak + 40], -1.0);
    }
}

TEST(RestoreFrame, UpperHalfMirrorsTheLowerOne)
{
    const std::vector<double> frame = Sine(1024, 37.3, 3000.0);
    const Restored r = Restore(frame);
    ASSERT_TRUE(r.ok);
    for (int k = 1; k < 512; ++k) {
        // Bins k and n - k hold the same value for k from 1 to n/2 - 1, and bin 0 is cleared to 0.
        EXPECT_EQ(r.out[1024 - k], r.out[k]) << k;
    }
    EXPECT_EQ(r.out[0], 0.0);
}

// Each thread keeps its restoration storage between calls: a change of frame
// size or a second thread must not see another call's state.
TEST(RestoreFrame, SizesAndThreadsDoNotShareWorkStorage)
{
    // Each size first runs alone on a fresh thread, so no earlier call on the main thread can
    // touch those results. The alternating loop then checks that a change of size picks up nothing
    // stale.
    const std::vector<double> small = Sine(1024, 37.3, 3000.0);
    const std::vector<double> large = Sine(4096, 371.0, 8000.0);
    Restored smallAlone{}, largeAlone{};
    std::thread([&] { smallAlone = Restore(small); }).join();
    std::thread([&] { largeAlone = Restore(large); }).join();
    for (const auto* frame : {&large, &small, &large, &small}) {
        EXPECT_EQ(Restore(*frame).out, frame == &large ? largeAlone.out : smallAlone.out);
    }
    Restored a{}, b{};
    // Two threads alternate sizes in opposite orders. With 20 iterations each ends on i = 19,
    // which is odd, so the first thread ends on the small frame and the second on the large one.
    std::thread first([&] {
        for (int i = 0; i < 20; ++i) {
            a = Restore(i % 2 ? small : large);
        }
    });
    std::thread second([&] {
        for (int i = 0; i < 20; ++i) {
            b = Restore(i % 2 ? large : small);
        }
    });
    first.join();
    second.join();
    EXPECT_EQ(a.out, smallAlone.out);
    EXPECT_EQ(b.out, largeAlone.out);
}

TEST(RestoreFrame, OtherSubBandSettingsFollowTheLiteralSteps)
{
    // A fixed seed and integer sample values make the frame repeatable.
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> dist(-3000, 3000);
    std::vector<double> frame(1024);
    std::generate(frame.begin(), frame.end(), [&] { return dist(gen); });
    struct Case {
        int subSize, last, first;
    };
    // Sub-band settings other than the defaults, including first equal to last and a last of 0.
    for (const Case c : {Case{8, 2, 0}, Case{4, 3, 2}, Case{16, 1, 1}, Case{4, 0, 0}}) {
        const Restored r = Restore(frame, kNoise, c.subSize, c.last, c.first);
        ASSERT_TRUE(r.ok);
        std::vector<double> re(1024), im(1024), out(1024);
        int half = 0;
        literal::RestoreFrame(frame.data(), re.data(), im.data(), 1024, c.subSize, c.last, c.first,
                              out.data(), &half, kNoise);
        const double peak = *std::max_element(out.begin(), out.end());
        for (int k = 0; k < 512; ++k) {
            // The tolerance scales with the reference's largest value, and only the lower half is
            // compared.
            EXPECT_NEAR(r.out[k], out[k], 1e-12 * peak) << c.subSize << " " << k;
        }
    }
}

TEST(RestoreFrame, RefusesSettingsItCannotHonour)
{
    const std::vector<double> frame = Sine(64, 3, 1000);
    struct Case {
        int n, subSize, last, first;
    };
    // Every set of settings here is refused. They include frame sizes of 60 and 2, subSize values
    // of 3, 0 and 128 against n = 64, a last of 4, a first above last and a negative first.
    const Case cases[] = {{64, 3, 1, 0},  {64, 128, 1, 0}, {64, 4, 4, 0}, {64, 4, 0, 1},
                          {64, 4, 1, -1}, {60, 4, 1, 0},   {2, 4, 1, 0},  {64, 0, 0, 0}};
    for (const Case& c : cases) {
        std::vector<double> re(64), im(64), out(64, 42.0);
        int half = -7;
        EXPECT_FALSE(RestoreFrame(frame.data(), re.data(), im.data(), c.n, c.subSize, c.last,
                                  c.first, out.data(), &half, kNoise));
        // A refused call writes nothing: out keeps the 42.0 sentinel and half keeps -7.
        EXPECT_EQ(out, std::vector<double>(64, 42.0));
        EXPECT_EQ(half, -7);
    }
}

TEST(RestoreFrame, NoNoiseThresholdGivesFiniteValuesForEmptyBins)
{
    // Windowed, this frame is an alternating sequence: every bin but N/2 is
    // (close to) empty, and with a noise parameter of 0 nothing lifts them.
    const int n = 256;
    std::vector<double> frame(n);
    for (int i = 0; i < n; ++i) {
        // Dividing by the Hamming weight cancels the window, so the windowed frame alternates
        // between +100 and -100.
        frame[i] = (i % 2 ? -1.0 : 1.0) * 100.0 / HammingWeight(i, n);
    }
    // A noise parameter of 0 and a negative one both leave the empty bins unlifted, yet every
    // output value must still be finite.
    for (const double noise : {0.0, -1.0}) {
        const Restored r = Restore(frame, noise);
        ASSERT_TRUE(r.ok);
        for (const double v : r.out) {
            EXPECT_TRUE(std::isfinite(v));
        }
    }
}

TEST(ConvertToDecibels, RestoredLevelsSpreadOverThePlainSpan)
{
    // A plain peak of 100 gives 0 dB, 10 gives -20 and 1 gives -40, and the empty bin 0 takes the
    // weakest level, -40.
    std::vector<double> plain{0, 100, 10, 1}, plainDb(4);
    std::vector<double> restored{0, 2, 1, -1}, restoredDb(4);
    ConvertToDecibels(plain.data(), plainDb.data(), restored.data(), restoredDb.data(), 4);
    EXPECT_DOUBLE_EQ(plainDb[1], 0.0);
    EXPECT_DOUBLE_EQ(plainDb[2], -20.0);
    EXPECT_DOUBLE_EQ(plainDb[3], -40.0);
    EXPECT_DOUBLE_EQ(plainDb[0], -40.0);
    // 20 log10(peakA) * (v / peakD - 1): 0 at v = 2, -20 at v = 1
    EXPECT_NEAR(restoredDb[1], 0.0, 1e-12);
    EXPECT_NEAR(restoredDb[2], -20.0, 1e-12);
    EXPECT_NEAR(restoredDb[0], -20.0, 1e-12); // empty and silent: the weakest level
    EXPECT_NEAR(restoredDb[3], -20.0, 1e-12);
}

TEST(ConvertToDecibels, ValuesVanishingInTheDivisionReadAsEmpty)
{
    // 1e-30 / 1e300 is 0 in doubles: that bin is empty, and the weakest level
    // is the one of 1e-10, not 0 dB.
    struct Case {
        std::vector<double> plain, restored;
    };
    // In the third case the restored division vanishes, since 1e-320 / 1e300 underflows to 0. Each
    // result must match the literal reference within 1e-6.
    const Case cases[] = {
        {{0, 1e300, 1e-30, 1e-10}, {0, 2, 1, 0.5}},
        {{0, 1e300, 1e-30}, {0, 2, 1}},
        {{0, 4, 1, 2}, {0, 1e300, 1e-320, 1}},
    };
    for (const Case& c : cases) {
        const size_t count = c.plain.size();
        std::vector<double> p1 = c.plain, r1 = c.restored, pd1(count), rd1(count);
        std::vector<double> p2 = c.plain, r2 = c.restored, pd2(count), rd2(count);
        ConvertToDecibels(p1.data(), pd1.data(), r1.data(), rd1.data(), static_cast<int>(count));
        literal::ConvertToDecibels(p2.data(), pd2.data(), r2.data(), rd2.data(),
                                   static_cast<int>(count));
        for (size_t i = 0; i < count; ++i) {
            EXPECT_NEAR(pd1[i], pd2[i], 1e-6) << count << " " << i;
            EXPECT_NEAR(rd1[i], rd2[i], 1e-6) << count << " " << i;
        }
    }
}

TEST(ConvertToDecibels, PlainPeakOfAtMostOneLeavesRestoredAtZero)
{
    // With a plain peak of 1 or less every restored level comes out 0, replacing the 7.0 sentinel.
    for (const double peak : {1.0, 0.5, 0.0}) {
        std::vector<double> plain{0, peak, peak / 4}, plainDb(3);
        std::vector<double> restored{0, 5, 1}, restoredDb(3, 7.0);
        ConvertToDecibels(plain.data(), plainDb.data(), restored.data(), restoredDb.data(), 3);
        EXPECT_EQ(restoredDb, std::vector<double>(3, 0.0)) << peak;
    }
}

TEST(ConvertToDecibels, NullArraysDoNothing)
{
    std::vector<double> a{1, 2}, b(2, 9.0);
    // A null restored array makes the call write nothing, so the plain array and the 9.0 output
    // stay as they were.
    ConvertToDecibels(a.data(), b.data(), nullptr, b.data(), 2);
    EXPECT_EQ(a, (std::vector<double>{1, 2}));
    EXPECT_EQ(b, (std::vector<double>{9, 9}));
}

TEST(ConvertToDecibels, ThreadCountDoesNotChangeTheResult)
{
    const int count = 300000;
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> dist(0.0, 1e6);
    std::vector<double> plain(count), restored(count);
    for (int i = 0; i < count; ++i) {
        // Every 97th plain value is zero and every 89th restored value is a -1 mark, so the floor
        // cases occur across the whole range.
        plain[i] = i % 97 == 0 ? 0.0 : dist(gen);
        restored[i] = i % 89 == 0 ? -1.0 : dist(gen) * 1e-3;
    }
    std::vector<double> p1 = plain, r1 = restored, p2 = plain, r2 = restored;
    std::vector<double> pd1(count), rd1(count), pd2(count), rd2(count);
    ConvertToDecibels(p1.data(), pd1.data(), r1.data(), rd1.data(), count, 1);
    ConvertToDecibels(p2.data(), pd2.data(), r2.data(), rd2.data(), count, 3);
    // One thread and three threads must agree bit for bit.
    EXPECT_EQ(pd1, pd2);
    EXPECT_EQ(rd1, rd2);
    // p1 and r1 are reused here as output buffers for the reference conversion of the untouched
    // inputs.
    literal::ConvertToDecibels(plain.data(), p1.data(), restored.data(), r1.data(), count);
    for (int i = 0; i < count; ++i) {
        ASSERT_NEAR(pd2[i], p1[i], 1e-9) << i;
        ASSERT_NEAR(rd2[i], r1[i], 1e-9) << i;
    }
}

TEST(AlignRestoredLevels, MatchesFrameMeansClipsAtZeroAndKeepsBinZero)
{
    // Two frames of four bins each. Bin 0 of each row is left alone, and only bins 1 to 3 enter
    // the means.
    const std::vector<double> plain{-5, -10, -20, -30, /**/ -1, -50, -60, -70};
    std::vector<double> restored{7, -100, -110, -120, /**/ 3, 0, -2, -4};
    AlignRestoredLevels(plain.data(), restored.data(), 2, 4);
    EXPECT_EQ(restored[0], 7);
    EXPECT_EQ(restored[4], 3);
    // frame 0: means -20 and -110, shift +90
    EXPECT_DOUBLE_EQ(restored[1], -10);
    EXPECT_DOUBLE_EQ(restored[2], -20);
    EXPECT_DOUBLE_EQ(restored[3], -30);
    // frame 1: means -60 and -2, shift -58
    EXPECT_DOUBLE_EQ(restored[5], -58);
    EXPECT_DOUBLE_EQ(restored[6], -60);
    EXPECT_DOUBLE_EQ(restored[7], -62);

    std::vector<double> loud{0, 10, -20}, quiet{0, -90, -60};
    AlignRestoredLevels(loud.data(), quiet.data(), 1, 3);
    EXPECT_EQ(quiet, (std::vector<double>{0, -20, 0})); // shifted by +70, clipped at 0
}

TEST(AlignRestoredLevels, OneBinPerFrameChangesNothing)
{
    const std::vector<double> plain{-5, -10};
    std::vector<double> restored{4, -7};
    // With one bin per frame only bin 0 exists, and it is never shifted.
    AlignRestoredLevels(plain.data(), restored.data(), 2, 1);
    EXPECT_EQ(restored, (std::vector<double>{4, -7}));
}

TEST(ConvertAndAlignMaps, EqualsConversionThenAlignment)
{
    const int frames = 200, bins = 1024, count = frames * bins;
    std::mt19937 gen(21);
    std::uniform_real_distribution<double> dist(0.0, 1e5);
    std::vector<double> plain(count), restored(count);
    for (int i = 0; i < count; ++i) {
        // Bin 0 of every plain row is zero, and every seventh restored row, starting at row 3, is
        // all -1 marks like a silent frame.
        plain[i] = i % bins == 0 ? 0.0 : dist(gen);
        restored[i] = (i / bins) % 7 == 3 ? -1.0 : dist(gen) * 1e-4;
    }
    std::vector<double> p1 = plain, r1 = restored, pd1(count), rd1(count);
    // The reference converts the whole map as one array and then aligns it frame by frame.
    ConvertToDecibels(p1.data(), pd1.data(), r1.data(), rd1.data(), count);
    AlignRestoredLevels(pd1.data(), rd1.data(), frames, bins);
    // Into maps of their own, and in place (each dB map over the map it
    // comes from, which the conversion must not read after writing).
    for (const bool inPlace : {false, true}) {
        for (const int threads : {1, 2}) {
            std::vector<double> p2 = plain, r2 = restored, pd2(count), rd2(count);
            // In place, the dB outputs alias the input copies.
            std::vector<double>& plainDb = inPlace ? p2 : pd2;
            std::vector<double>& restoredDb = inPlace ? r2 : rd2;
            ConvertAndAlignMaps(p2.data(), plainDb.data(), r2.data(), restoredDb.data(), frames,
                                bins, threads);
            EXPECT_EQ(plainDb, pd1) << inPlace << threads;
            EXPECT_EQ(restoredDb, rd1) << inPlace << threads;
            if (!inPlace) {
                EXPECT_EQ(p2, plain) << "the maps are only read";
                EXPECT_EQ(r2, restored);
            }
        }
    }
}

} // namespace
