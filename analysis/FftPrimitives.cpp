/*
 * Builds the sine and bit-reverse tables of the radix-2 transform, runs the transform on per-size
 * tables fetched through TablesFor, and turns its arrays into power, phase, window weights and
 * peak-relative decibels. Fft reports a bad size as 2 and a failed table allocation as 1.
 */
#include "FftPrimitives.h"

#include "FftTables.h"

#include <cmath>
#include <new>
#include <utility>

namespace
{

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
// Windows up to this size come from the shared tables (which also hold the
// transform's tables); larger ones are computed sample by sample.
constexpr int kLargestCachedWindow = 1 << 16;

// Angle in (-pi, pi]: the left half-plane adds pi and wraps, so re = -1, im = -1 gives 5pi/4,
// wrapped to -3pi/4, while re = -1, im = 0 stays at pi.
double PhaseOf(double re, double im)
{
    if (re > 0.0) {
        return std::atan(im / re);
    }
    if (re < 0.0) {
        const double a = std::atan(im / re) + kPi;
        return a > kPi ? a - kTwoPi : a;
    }
    if (im > 0.0) {
        return kHalfPi;
    }
    return im < 0.0 ? -kHalfPi : 0.0;
}

} // namespace

void MakeSineTable(int n, double* table)
{
    if (n < 1) {
        return;
    }
    const int half = n / 2;
    const int quarter = n / 4;
    const int eighth = n / 8;
    // dcv = 1 - cos(2pi/n) and dsv = sin(2pi/n), since dcv * (2 - dcv) = 1 - cos^2; each pass of
    // the loop advances cv and sv by one step of that angle.
    const double t = std::sin(kPi / n);
    double dcv = 2.0 * t * t;
    double dsv = std::sqrt(dcv * (2.0 - dcv));
    const double t2 = 2.0 * dcv;
    double cv = 1.0;
    double sv = 0.0;
    table[quarter] = 1.0;
    table[0] = 0.0;
    // Only the first eighth is stepped; cos fills the second eighth from the top down, as sin(pi/2
    // - x) = cos x.
    for (int i = 1; i < eighth; ++i) {
        cv -= dcv;
        dcv += t2 * cv;
        sv += dsv;
        dsv -= t2 * sv;
        table[i] = sv;
        table[quarter - i] = cv;
    }
    if (eighth != 0) {
        table[eighth] = std::sqrt(0.5);
    }
    for (int i = 0; i < quarter; ++i) {
        table[half - i] = table[i];
    }
    // sin(x + pi) = -sin(x) gives the rest, up to entry n + n/4 - 1.
    for (int i = 0; i < half + quarter; ++i) {
        table[half + i] = -table[i];
    }
}

void MakeBitReverseTable(int n, int* table)
{
    if (n < 1) {
        return;
    }
    int j = 0;
    for (int i = 0;; ++i) {
        table[i] = j;
        if (i + 1 >= n) {
            break;
        }
        // Adds one to j as a bit-reversed counter, carrying from the top bit down; for n = 8 the
        // table is 0, 4, 2, 6, 1, 5, 3, 7.
        int k = n / 2;
        while (k > 0 && k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

int Fft(double* re, double* im, int n, int inverse)
{
    if (!IsTransformSize(n)) {
        return 2;
    }
    try {
        FftWithTables(TablesFor(n), re, im, inverse != 0);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

void PowerAndPhase(const double* re, const double* im, double* power, double* phase, int n,
                   int* half)
{
    *half = n / 2;
    for (int k = 0; k < n; ++k) {
        power[k] = re[k] * re[k] + im[k] * im[k];
        phase[k] = power[k] <= 1e-16 ? 0.0 : PhaseOf(re[k], im[k]);
    }
}

void ApplyWindow(double* a, int n, int type)
{
    if (n < 2) {
        return; // one sample has no window shape (and n - 1 would be 0)
    }
    if (type == kHammingWindow && IsTransformSize(n) && n <= kLargestCachedWindow) {
        const double* w = TablesFor(n).hammingWindow.data();
        for (int i = 0; i < n; ++i) {
            a[i] *= w[i];
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const double theta = 2.0 * kPi * i / (n - 1);
        switch (type) {
        case kHammingWindow:
            a[i] *= HammingWeight(i, n);
            break;
        case kHannWindow:
            a[i] *= 0.5 - 0.5 * std::cos(theta);
            break;
        case kBlackmanWindow:
            a[i] *= 0.42 - 0.5 * std::cos(theta) + 0.08 * std::cos(4.0 * kPi * i / (n - 1));
            break;
        // An unknown type returns at i = 0, before any sample changes.
        default:
            return;
        }
    }
}

void ToPeakDecibels(double* p, double* db, int count)
{
    double peak = 0.0;
    for (int i = 0; i < count; ++i) {
        if (p[i] > peak) {
            peak = p[i];
        }
    }
    if (peak <= 0.0) {
        peak = 1.0;
    }
    double floor = 1.0;
    for (int i = 0; i < count; ++i) {
        p[i] /= peak;
        if (p[i] > 0.0 && p[i] < floor) {
            floor = p[i];
        }
    }
    // With p = 4, 1, 0: peak 4 gives 1, 0.25, 0, floor 0.25, and db = 0, -12.04, -12.04.
    const double floorDb = 20.0 * std::log10(floor);
    for (int i = 0; i < count; ++i) {
        db[i] = p[i] > 0.0 ? 20.0 * std::log10(p[i]) : floorDb;
    }
}
