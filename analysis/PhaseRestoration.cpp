#include "PhaseRestoration.h"

#include "FftPrimitives.h"
#include "FrameRestorer.h"
#include "ParallelFor.h"
#include "VectorLog.h"
#include "VectorWidth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace
{

constexpr int kMaxSubSize = 64;
// Below this many values a conversion is not worth starting threads for.
constexpr int kParallelThreshold = 1 << 16;
// Values converted at a time through a buffer that stays in the cache.
constexpr int kConversionBlock = 4096;

bool ValidSettings(int n, int subSize, int last, int first)
{
    return IsTransformSize(n) && IsTransformSize(subSize) && subSize <= std::min(n, kMaxSubSize) &&
           first >= 0 && first <= last && last < subSize;
}

// Row m of the sub-band matrix: bin m (real part) of the forward subSize-point
// transform of y[k .. k + subSize - 1] at every k, the last sample repeated.
void SubBandRow(const double* y, int n, int subSize, int m, double* row)
{
    const FftTables& small = TablesFor(subSize);
    double re[kMaxSubSize];
    double im[kMaxSubSize];
    for (int k = 0; k < n; ++k) {
        for (int l = 0; l < subSize; ++l) {
            re[l] = y[std::min(k + l, n - 1)];
            im[l] = 0.0;
        }
        FftWithTables(small, re, im, false);
        row[k] = re[m];
    }
}

// Any sub-band settings: slower, used only when they differ from the standard.
void RestoreWithSettings(const double* frame, double* re, double* im, int n, int subSize, int last,
                         int first, double* out, double noise)
{
    const FftTables& tables = TablesFor(n);
    WindowedTransform(tables, frame, re, im);
    std::vector<double> y(n), rowImag(n), workRe(n), workIm(n);
    FlattenAndInvert(tables, re, im, noise, y.data(), rowImag.data(), workRe.data(), workIm.data());
    for (int m = first; m <= last; ++m) {
        SubBandRow(y.data(), n, subSize, m, re);
        std::fill(rowImag.begin(), rowImag.end(), 0.0);
        ApplyWindow(re, n, kHammingWindow);
        FftWithTables(tables, re, rowImag.data(), false);
        const double weight = m == 0 ? 0.5 : 1.0;
        for (int k = 1; k <= n / 2; ++k) {
            out[k] += weight * (re[k] * re[k] + rowImag[k] * rowImag[k]);
        }
    }
    std::copy(rowImag.begin(), rowImag.end(), im);
    MirrorUpperHalf(out, n);
}

// The calling thread's restorer for frames of n samples, kept between calls
// so that a restoration neither allocates nor waits for a lock.
FrameRestorer& RestorerFor(int n)
{
    thread_local std::unique_ptr<FrameRestorer> restorer;
    if (!restorer || restorer->Size() != n) {
        restorer.reset();
        restorer = std::make_unique<FrameRestorer>(n);
    }
    return *restorer;
}

// 20 log10 of a level ratio, through the natural logarithm (the faster one).
constexpr double kDbPerNeper = 8.685889638065035; // 20 / ln 10
double DbOf(double ratio)
{
    return NaturalLog(ratio) * kDbPerNeper;
}

// The largest value (at least 0) and the weakest positive one (infinity when
// there is none) of a part of an array.
struct Extremes {
    double peak = 0.0;
    double weakest = std::numeric_limits<double>::infinity();
};

// Four running extremes side by side, so the loop does not wait on itself
// and runs on vector registers.
Extremes Scan(const double* a, int begin, int end)
{
    constexpr double kNone = std::numeric_limits<double>::infinity();
    double peak[4] = {0.0, 0.0, 0.0, 0.0};
    double weakest[4] = {kNone, kNone, kNone, kNone};
    int i = begin;
    for (; i + 4 <= end; i += 4) {
        for (int l = 0; l < 4; ++l) {
            const double v = a[i + l];
            peak[l] = v > peak[l] ? v : peak[l];
            weakest[l] = v > 0.0 && v < weakest[l] ? v : weakest[l];
        }
    }
    for (; i < end; ++i) {
        peak[0] = a[i] > peak[0] ? a[i] : peak[0];
        weakest[0] = a[i] > 0.0 && a[i] < weakest[0] ? a[i] : weakest[0];
    }
    return {*std::max_element(peak, peak + 4), *std::min_element(weakest, weakest + 4)};
}

// Four partial sums side by side (equal to one running sum within rounding).
double Sum(const double* a, int begin, int end)
{
    double part[4] = {0.0, 0.0, 0.0, 0.0};
    int i = begin;
    for (; i + 4 <= end; i += 4) {
        for (int l = 0; l < 4; ++l) {
            part[l] += a[i + l];
        }
    }
    for (; i < end; ++i) {
        part[0] += a[i];
    }
    return (part[0] + part[1]) + (part[2] + part[3]);
}

Extremes Merge(const std::vector<Extremes>& parts)
{
    Extremes all;
    for (const Extremes& p : parts) {
        all.peak = std::max(all.peak, p.peak);
        all.weakest = std::min(all.weakest, p.weakest);
    }
    return all;
}

// The weakest level in (0, 1) of values divided by their peak: the quotient
// of the weakest one, since division by a positive number keeps the order
// (1 when there is none below the peak).
double WeakestRatio(double weakest, double peak)
{
    const double ratio = weakest / peak;
    return ratio > 0.0 && ratio < 1.0 ? ratio : 1.0;
}

} // namespace

bool RestoreFrame(const double* frame, double* re, double* im, int n, int subSize, int last,
                  int first, double* out, int* half, double noise)
{
    if (!ValidSettings(n, subSize, last, first)) {
        return false;
    }
    try {
        if (subSize == kSubSize && first == kSubFirstBin && last == kSubLastBin && n >= 8) {
            RestorerFor(n).Restore(frame, noise, out);
        } else {
            std::fill(out, out + n, 0.0);
            if (IsSilentFrame(frame, n)) {
                std::fill(out, out + n / 2, -1.0);
            } else {
                RestoreWithSettings(frame, re, im, n, subSize, last, first, out, noise);
            }
        }
    } catch (const std::bad_alloc&) {
        return false; // no room for the work arrays of so large a frame
    }
    *half = n / 2;
    return true;
}

namespace
{

// The numbers of one conversion (see DecibelScale).
struct ConversionConstants {
    double peakA = 1.0;    // plain peak (1 when none)
    double peakD = 1.0;    // restored peak (1 when none)
    double floorA = 1.0;   // weakest plain level in (0, 1), as a ratio
    double floorDbA = 0.0; // the same in dB
    double s = 0.0;        // ln(peakA)
    double lnPeakE = 0.0;  // the largest restored exponent
    double floorDbD = 0.0; // weakest restored level in dB
};

// The conversion of `count` values, each step a loop of its own without a
// call or a branch, so that it runs on vector registers. Built once per
// vector width; every build gives the same numbers.
inline __attribute__((always_inline)) void
ConvertValues(const ConversionConstants& k, const double* __restrict plain,
              const double* __restrict restored, double* __restrict plainOut,
              double* __restrict plainDb, double* __restrict restoredOut,
              double* __restrict restoredDb, int count)
{
    const double peakA = k.peakA;
    const double floorDbA = k.floorDbA;
    for (int i = 0; i < count; ++i) {
        plainOut[i] = plain[i] / peakA;
    }
    for (int i = 0; i < count; ++i) {
        const double p = plainOut[i];
        const double db = NaturalLog(p) * kDbPerNeper;
        plainDb[i] = p > 0.0 ? db : floorDbA;
    }
    const double s = k.s;
    const double peakD = k.peakD;
    const double lnPeakE = k.lnPeakE;
    const double floorDbD = k.floorDbD;
    for (int i = 0; i < count; ++i) {
        const double v = restored[i];
        const double scaled = s * v / peakD;
        restoredOut[i] = v > 0.0 ? scaled : v;
    }
    for (int i = 0; i < count; ++i) {
        const double t = restoredOut[i];
        const double db = (t - lnPeakE) * kDbPerNeper;
        restoredDb[i] = t > 0.0 ? db : floorDbD;
    }
}

QUILLABY_TARGET_256 void ConvertWide(const ConversionConstants& k, const double* plain,
                                     const double* restored, double* plainOut, double* plainDb,
                                     double* restoredOut, double* restoredDb, int count)
{
    ConvertValues(k, plain, restored, plainOut, plainDb, restoredOut, restoredDb, count);
}

QUILLABY_TARGET_512 void ConvertWidest(const ConversionConstants& k, const double* plain,
                                       const double* restored, double* plainOut, double* plainDb,
                                       double* restoredOut, double* restoredDb, int count)
{
    ConvertValues(k, plain, restored, plainOut, plainDb, restoredOut, restoredDb, count);
}

// The scale of one conversion, from the extremes of the whole array.
class DecibelScale
{
public:
    DecibelScale(const double* plain, const double* restored, int count, int threads)
    {
        std::vector<Extremes> plainParts(threads), restoredParts(threads);
        ParallelFor(count, threads, [&](int c, int b, int e) {
            plainParts[c] = Scan(plain, b, e);
            restoredParts[c] = Scan(restored, b, e);
        });
        const Extremes a = Merge(plainParts);
        const Extremes d = Merge(restoredParts);
        m_constants.peakA = a.peak > 0.0 ? a.peak : 1.0;
        m_constants.peakD = d.peak > 0.0 ? d.peak : 1.0;
        m_constants.floorA = WeakestPlainLevel(plain, count, a.weakest);
        m_constants.floorDbA = DbOf(m_constants.floorA);

        // A restored value v > 0 becomes e^t with t = ln(peakA) * v / peakD,
        // so the restored peak lands on the plain peak and 0 on 1; its level
        // relative to the largest of them, 20 log10(e^t / e^tmax), is
        // (t - tmax) * 20 / ln 10 and needs neither e^t nor a logarithm. t
        // keeps the order of v, so its extremes are those of the extreme
        // values.
        m_constants.s = std::log(m_constants.peakA);
        const double tPeak = m_constants.s * d.peak / m_constants.peakD;
        double tWeakest = m_constants.s * d.weakest / m_constants.peakD;
        if (!(tWeakest > 0.0) && tPeak > 0.0) {
            // The weakest value vanished in the scaling: find the weakest
            // that did not.
            tWeakest = std::numeric_limits<double>::infinity();
            for (int i = 0; i < count; ++i) {
                const double t =
                    restored[i] > 0.0 ? m_constants.s * restored[i] / m_constants.peakD : 0.0;
                tWeakest = t > 0.0 ? std::min(tWeakest, t) : tWeakest;
            }
        }
        // Largest exponential (none: 1) and the weakest level in (0, 1),
        // which the values <= 0 take.
        m_constants.lnPeakE = tPeak > 0.0 ? std::log(std::exp(tPeak)) : 0.0;
        const double floorD = tPeak > 0.0 ? WeakestRatio(std::exp(tWeakest), std::exp(tPeak)) : 1.0;
        m_constants.floorDbD = DbOf(floorD);
    }

    // The weakest level in (0, 1) of the plain values divided by their peak.
    // A value so weak that its quotient vanishes reads as empty, and the
    // weakest one that survives the division sets the level.
    double WeakestPlainLevel(const double* plain, int count, double weakest) const
    {
        if (weakest / m_constants.peakA > 0.0) {
            return WeakestRatio(weakest, m_constants.peakA);
        }
        double level = 1.0;
        for (int i = 0; i < count; ++i) {
            const double ratio = plain[i] / m_constants.peakA;
            level = ratio > 0.0 && ratio < level ? ratio : level;
        }
        return level;
    }

    // Converts `count` values: the plain ones relative to their peak into
    // plainOut and in decibels into plainDb, the restored ones to their
    // exponents into restoredOut and in decibels into restoredDb.
    void Convert(const double* plain, const double* restored, double* plainOut, double* plainDb,
                 double* restoredOut, double* restoredDb, int count) const
    {
        const ConversionConstants& k = m_constants;
        switch (WidestVectors()) {
        case VectorWidth::k512:
            ConvertWidest(k, plain, restored, plainOut, plainDb, restoredOut, restoredDb, count);
            return;
        case VectorWidth::k256:
            ConvertWide(k, plain, restored, plainOut, plainDb, restoredOut, restoredDb, count);
            return;
        case VectorWidth::kBase:
            break;
        }
        ConvertValues(k, plain, restored, plainOut, plainDb, restoredOut, restoredDb, count);
    }

    // The sum of the plain levels of values 1 .. count-1 (relative to the
    // peak, as Convert leaves them) as ratios, 10^(dB / 20): the value
    // itself, or the weakest level where it is empty.
    double LevelSum(const double* plain, int count) const
    {
        const double floorA = m_constants.floorA;
        double sum = 0.0;
        for (int i = 1; i < count; ++i) {
            sum += plain[i] > 0.0 ? plain[i] : floorA;
        }
        return sum;
    }

private:
    ConversionConstants m_constants;
};

// One frame of the alignment.
void AlignRow(const double* u, double* v, int bins)
{
    const double shift = Sum(v, 1, bins) / (bins - 1) - Sum(u, 1, bins) / (bins - 1);
    for (int j = 1; j < bins; ++j) {
        v[j] = std::min(v[j] - shift, 0.0);
    }
}

int ThreadsFor(long long count, int threads)
{
    return count < kParallelThreshold ? 1 : ResolveThreadCount(threads);
}

} // namespace

void ConvertToDecibels(double* plain, double* plainDb, double* restored, double* restoredDb,
                       int count, int threads)
{
    if (!plain || !plainDb || !restored || !restoredDb || count < 1) {
        return;
    }
    threads = ThreadsFor(count, threads);
    const DecibelScale scale(plain, restored, count, threads);
    ParallelFor(count, threads, [&](int, int b, int e) {
        // Block by block through a small buffer, which stays in the cache,
        // and back into the arrays.
        std::vector<double> plainOut(std::min(e - b, kConversionBlock));
        std::vector<double> restoredOut(plainOut.size());
        for (int i = b; i < e; i += kConversionBlock) {
            const int block = std::min(e - i, kConversionBlock);
            scale.Convert(plain + i, restored + i, plainOut.data(), plainDb + i, restoredOut.data(),
                          restoredDb + i, block);
            std::copy_n(plainOut.begin(), block, plain + i);
            std::copy_n(restoredOut.begin(), block, restored + i);
        }
    });
}

void AlignRestoredLevels(const double* plainDbMap, double* restoredDbMap, int frames, int bins,
                         int threads)
{
    if (!plainDbMap || !restoredDbMap || frames < 1 || bins < 2) {
        return; // one bin per frame leaves nothing to average over
    }
    ParallelFor(frames, ThreadsFor(static_cast<long long>(frames) * bins, threads),
                [&](int, int b, int e) {
                    for (int f = b; f < e; ++f) {
                        const size_t row = static_cast<size_t>(f) * bins;
                        AlignRow(plainDbMap + row, restoredDbMap + row, bins);
                    }
                });
}

void ConvertAndAlignMaps(const double* plainMap, double* plainDbMap, const double* restoredMap,
                         double* restoredDbMap, int frames, int bins, int threads,
                         double* frameLevels)
{
    const long long count = static_cast<long long>(frames) * bins;
    if (!plainMap || !plainDbMap || !restoredMap || !restoredDbMap || frames < 1 || bins < 1 ||
        count > std::numeric_limits<int>::max()) {
        return;
    }
    threads = ThreadsFor(count, threads);
    const DecibelScale scale(plainMap, restoredMap, static_cast<int>(count), threads);
    ParallelFor(frames, threads, [&](int, int b, int e) {
        // A row is converted and aligned in buffers that stay in the cache
        // and then stored, so a dB map may be the map it comes from.
        std::vector<double> plainOut(bins), restoredOut(bins), plainDb(bins), restoredDb(bins);
        for (int f = b; f < e; ++f) {
            const size_t row = static_cast<size_t>(f) * bins;
            scale.Convert(plainMap + row, restoredMap + row, plainOut.data(), plainDb.data(),
                          restoredOut.data(), restoredDb.data(), bins);
            if (frameLevels) {
                frameLevels[f] = scale.LevelSum(plainOut.data(), bins);
            }
            if (bins > 1) {
                AlignRow(plainDb.data(), restoredDb.data(), bins);
            }
            std::copy(plainDb.begin(), plainDb.end(), plainDbMap + row);
            std::copy(restoredDb.begin(), restoredDb.end(), restoredDbMap + row);
        }
    });
}
