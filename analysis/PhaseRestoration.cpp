#include "PhaseRestoration.h"

#include "FrameRestorer.h"
#include "ParallelFor.h"
#include "SpectralPrimitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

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
void RestoreWithSettings(const double* frame, double* re, double* im, int n, int subSize,
                         int last, int first, double* out, double noise)
{
    const FftTables& tables = TablesFor(n);
    WindowedTransform(tables, frame, re, im);
    FlattenAndInvert(tables, re, im, noise);
    std::vector<double> y(re, re + n);
    std::vector<double> rowImag(n);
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

// The weakest level in (0, 1) from per-chunk candidates (1 when none).
double Weakest(const std::vector<double>& candidates)
{
    return *std::min_element(candidates.begin(), candidates.end());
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
    std::vector<double> peaksA(threads, 0.0), peaksD(threads, 0.0);
    ParallelFor(count, threads, [&](int c, int b, int e) {
        peaksA[c] = Largest(plain, b, e);
        peaksD[c] = Largest(restored, b, e);
    });
    double peakA = *std::max_element(peaksA.begin(), peaksA.end());
    double peakD = *std::max_element(peaksD.begin(), peaksD.end());
    if (peakA <= 0.0) {
        peakA = 1.0;
    }
    if (peakD <= 0.0) {
        peakD = 1.0;
    }
    // The restored peak is mapped onto the plain peak and 0 onto 1:
    // v -> e^(ln(peakA) * v / peakD) = peakA^(v / peakD).
    const double s = std::log(peakA);
    std::vector<double> floorsA(threads, 1.0), peaksE(threads, 0.0);
    ParallelFor(count, threads, [&](int c, int b, int e) {
        for (int i = b; i < e; ++i) {
            plain[i] /= peakA;
            if (plain[i] > 0.0 && plain[i] < floorsA[c]) {
                floorsA[c] = plain[i];
            }
            if (restored[i] > 0.0) {
                restored[i] = s * restored[i] / peakD;
                if (restored[i] > 0.0) {
                    restored[i] = std::exp(restored[i]);
                }
            }
            peaksE[c] = std::max(peaksE[c], restored[i]);
        }
    });
    const double floorDbA = 20.0 * std::log10(Weakest(floorsA));
    double peakE = *std::max_element(peaksE.begin(), peaksE.end());
    if (peakE <= 0.0) {
        peakE = 1.0;
    }
    std::vector<double> floorsD(threads, 1.0);
    ParallelFor(count, threads, [&](int c, int b, int e) {
        for (int i = b; i < e; ++i) {
            plainDb[i] = plain[i] > 0.0 ? 20.0 * std::log10(plain[i]) : floorDbA;
            if (restored[i] > 0.0) {
                restored[i] /= peakE;
                if (restored[i] < floorsD[c]) {
                    floorsD[c] = restored[i];
                }
            }
        }
    });
    const double floorDbD = 20.0 * std::log10(Weakest(floorsD));
    ParallelFor(count, threads, [&](int, int b, int e) {
        for (int i = b; i < e; ++i) {
            restoredDb[i] = restored[i] > 0.0 ? 20.0 * std::log10(restored[i]) : floorDbD;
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
