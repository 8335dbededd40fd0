#include "PhaseRestoration.h"

#include "FrameRestorer.h"
#include "ParallelFor.h"
#include "SpectralPrimitives.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

constexpr int kMaxSubSize = 64;
// Below this many values a conversion is not worth starting threads for.
constexpr int kParallelThreshold = 1 << 16;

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
    std::vector<double> y(n), rowImag(n), scale(n);
    FlattenAndInvert(tables, re, im, noise, y.data(), rowImag.data(), scale.data());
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

double Largest(const double* a, int begin, int end)
{
    double peak = 0.0;
    for (int i = begin; i < end; ++i) {
        peak = std::max(peak, a[i]);
    }
    return peak;
}

// 20 log10 of a level ratio, through the natural logarithm (the faster one).
constexpr double kDbPerNeper = 8.685889638065035; // 20 / ln 10
double DbOf(double ratio)
{
    return std::log(ratio) * kDbPerNeper;
}

// The largest value and the weakest positive one of a part of an array.
struct Extremes {
    double peak = 0.0;
    double weakest = std::numeric_limits<double>::infinity();
};

Extremes Merge(const std::vector<Extremes>& parts)
{
    Extremes all;
    for (const Extremes& p : parts) {
        all.peak = std::max(all.peak, p.peak);
        all.weakest = std::min(all.weakest, p.weakest);
    }
    return all;
}

} // namespace

bool RestoreFrame(const double* frame, double* re, double* im, int n, int subSize, int last,
                  int first, double* out, int* half, double noise)
{
    if (!ValidSettings(n, subSize, last, first)) {
        return false;
    }
    *half = n / 2;
    if (subSize == kSubSize && first == kSubFirstBin && last == kSubLastBin) {
        FrameRestorer(n).Restore(frame, noise, re, im, out);
        return true;
    }
    std::fill(out, out + n, 0.0);
    if (IsSilentFrame(frame, n)) {
        std::fill(out, out + n / 2, -1.0);
        return true;
    }
    RestoreWithSettings(frame, re, im, n, subSize, last, first, out, noise);
    return true;
}

void ConvertToDecibels(double* plain, double* plainDb, double* restored, double* restoredDb,
                       int count, int threads)
{
    if (!plain || !plainDb || !restored || !restoredDb || count < 1) {
        return;
    }
    threads = count < kParallelThreshold ? 1 : ResolveThreadCount(threads);
    std::vector<Extremes> plainParts(threads), restoredParts(threads);
    ParallelFor(count, threads, [&](int c, int b, int e) {
        plainParts[c].peak = Largest(plain, b, e);
        restoredParts[c].peak = Largest(restored, b, e);
    });
    double peakA = Merge(plainParts).peak;
    double peakD = Merge(restoredParts).peak;
    if (peakA <= 0.0) {
        peakA = 1.0;
    }
    if (peakD <= 0.0) {
        peakD = 1.0;
    }
    // A restored value v > 0 becomes e^t with t = ln(peakA) * v / peakD, so
    // the restored peak lands on the plain peak and 0 on 1; its level
    // relative to the largest of them, 20 log10(e^t / e^tmax), is
    // (t - tmax) * 20 / ln 10 and needs neither e^t nor a logarithm.
    const double s = std::log(peakA);
    ParallelFor(count, threads, [&](int c, int b, int e) {
        Extremes& a = plainParts[c];
        Extremes& d = restoredParts[c];
        a = Extremes{};
        d = Extremes{};
        for (int i = b; i < e; ++i) {
            plain[i] /= peakA;
            if (plain[i] > 0.0 && plain[i] < a.weakest) {
                a.weakest = plain[i];
            }
            if (restored[i] > 0.0) {
                restored[i] = s * restored[i] / peakD;
                if (restored[i] > 0.0) {
                    d.peak = std::max(d.peak, restored[i]);
                    d.weakest = std::min(d.weakest, restored[i]);
                }
            }
        }
    });
    const Extremes a = Merge(plainParts);
    const Extremes d = Merge(restoredParts);
    const double floorDbA = DbOf(a.weakest < 1.0 ? a.weakest : 1.0);
    // Largest exponential (1 when there is none) and the weakest level in
    // (0, 1), which the values <= 0 take.
    const double lnPeakE = d.peak > 0.0 ? std::log(std::exp(d.peak)) : 0.0;
    double floorD = 1.0;
    if (d.peak > 0.0) {
        const double weakest = std::exp(d.weakest) / std::exp(d.peak);
        floorD = weakest > 0.0 && weakest < 1.0 ? weakest : 1.0;
    }
    const double floorDbD = DbOf(floorD);
    ParallelFor(count, threads, [&](int, int b, int e) {
        for (int i = b; i < e; ++i) {
            plainDb[i] = plain[i] > 0.0 ? DbOf(plain[i]) : floorDbA;
            restoredDb[i] = restored[i] > 0.0 ? (restored[i] - lnPeakE) * kDbPerNeper : floorDbD;
        }
    });
}

void AlignRestoredLevels(const double* plainDbMap, double* restoredDbMap, int frames, int bins,
                         int threads)
{
    if (!plainDbMap || !restoredDbMap || frames < 1 || bins < 2) {
        return; // one bin per frame leaves nothing to average over
    }
    if (static_cast<long long>(frames) * bins < kParallelThreshold) {
        threads = 1;
    }
    ParallelFor(frames, threads, [&](int, int b, int e) {
        for (int f = b; f < e; ++f) {
            const double* u = plainDbMap + static_cast<size_t>(f) * bins;
            double* v = restoredDbMap + static_cast<size_t>(f) * bins;
            double sumU = 0.0;
            double sumV = 0.0;
            for (int j = 1; j < bins; ++j) {
                sumU += u[j];
                sumV += v[j];
            }
            const double shift = sumV / (bins - 1) - sumU / (bins - 1);
            for (int j = 1; j < bins; ++j) {
                v[j] = std::min(v[j] - shift, 0.0);
            }
        }
    });
}
