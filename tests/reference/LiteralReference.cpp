/*
 * Computes per-frame pitch, level, power and harmonic-power tracks from a span of samples held in
 * a CWorkMemory. AnalyseSpan windows each frame, takes its power spectrum and a second "restored"
 * spectrum from RestoreFrame, and stores the first half of both row by row. ConvertToDecibels then
 * turns both maps into decibels relative to their peaks, and AlignRestoredLevels shifts each
 * restored frame to the power frame's mean level. ComputeTracks picks a fundamental bin per frame
 * from the restored map and fills the four tracks, each scaled into 0 to 1. WholePipeline runs
 * these four steps in that order, each reading the previous step's output.
 */
#include "LiteralReference.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace literal
{

namespace
{

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
// Converts decibels to linear amplitude: 0 dB gives 1, -20 dB gives 0.1.
double a(double x)
{
    return std::pow(10.0, x / 20.0);
}

} // namespace

void MakeSineTable(int n, double* table)
{
    // Fills table[i] = sin(2 pi i / n) for i from 0 to n + n/4 - 1. This lets the cosine of an
    // angle be read as the sine a quarter period later.
    const int H = n / 2;
    const int Q = n / 4;
    const int E = n / 8;
    const double t = std::sin(kPi / n);
    // dcv starts at 1 - cos(2 pi / n) and dsv at sin(2 pi / n). The loop then steps cosine and
    // sine forward together by second-order differences rather than calling sin for each entry.
    double dcv = 2.0 * t * t;
    double dsv = std::sqrt(dcv * (2.0 - dcv));
    const double t2 = 2.0 * dcv;
    double cv = 1.0;
    double sv = 0.0;
    table[Q] = 1.0;
    table[0] = 0.0;
    for (int i = 1; i <= E - 1; ++i) {
        cv = cv - dcv;
        dcv = dcv + t2 * cv;
        sv = sv + dsv;
        dsv = dsv - t2 * sv;
        table[i] = sv;
        // cos(2 pi i / n) equals the sine at index Q - i, so each step fills one entry from each
        // end of the first quarter.
        table[Q - i] = cv;
    }
    if (E != 0) {
        // The eighth-period entry is set exactly to sin(pi / 4) instead of being left to the
        // recurrence.
        table[E] = std::sqrt(0.5);
    }
    for (int i = 0; i <= Q - 1; ++i) {
        // The second quarter mirrors the first.
        table[H - i] = table[i];
    }
    for (int i = 0; i <= H + Q - 1; ++i) {
        // Everything from the half period onwards, including the extra quarter, is the negation of
        // the entry half a period earlier.
        table[H + i] = -table[i];
    }
}

void MakeBitReverseTable(int n, int* table)
{
    // For a power-of-two n, table[i] is i with its log2 n bits reversed. j is advanced as a
    // counter whose carries run from the top bit down.
    int j = 0;
    for (int i = 0;; ++i) {
        table[i] = j;
        if (i + 1 == n) {
            break;
        }
        int k = n / 2;
        // Clearing set bits from the top until a clear one is found is the reversed-order form of
        // adding one.
        while (k <= j) {
            j = j - k;
            k = k / 2;
        }
        j = j + k;
    }
}

void PowerAndPhase(const double* re, const double* im, double* power, double* phase, int n,
                   int* half)
{
    *half = n / 2;
    for (int k = 0; k < n; ++k) {
        power[k] = re[k] * re[k] + im[k] * im[k];
        // Bins with power at or below 1e-16 get phase 0, since their angle is not meaningful.
        if (power[k] <= 1e-16) {
            phase[k] = 0.0;
        } else if (re[k] > 0.0) {
            phase[k] = std::atan(im[k] / re[k]);
        } else if (re[k] < 0.0) {
            // For a negative real part, pi is added and the result is wrapped, so every phase lies
            // in (-pi, pi].
            phase[k] = std::atan(im[k] / re[k]) + kPi;
            if (phase[k] > kPi) {
                phase[k] = phase[k] - kTwoPi;
            }
        } else if (im[k] > 0.0) {
            phase[k] = kHalfPi;
        } else if (im[k] < 0.0) {
            phase[k] = -kHalfPi;
        }
    }
}

int Fft(double* x, double* y, int n, int inverse)
{
    // The tables are rebuilt on every call, sized to what MakeSineTable and MakeBitReverseTable
    // write. n must be a power of two.
    std::vector<double> sine(n + n / 4);
    std::vector<int> rev(n);
    MakeSineTable(n, sine.data());
    MakeBitReverseTable(n, rev.data());
    for (int i = 0; i < n; ++i) {
        const int j = rev[i];
        // Swapping only when i < j exchanges each pair once. Swapping at both indices would undo
        // the permutation.
        if (i < j) {
            std::swap(x[i], x[j]);
            std::swap(y[i], y[j]);
        }
    }
    for (int k = 1; k < n; k *= 2) {
        const int step = 2 * k;
        const int d = n / step;
        int h = 0;
        for (int j = 0; j < k; ++j) {
            // The cosine is read from the sine table a quarter period ahead.
            const double cw = sine[h + n / 4];
            // The forward transform rotates by e^(-i theta). The inverse flips the sine's sign to
            // rotate the other way.
            const double sw = inverse ? -sine[h] : sine[h];
            for (int i = j; i < n; i += step) {
                const int m = i + k;
                const double dx = sw * y[m] + cw * x[m];
                const double dy = cw * y[m] - sw * x[m];
                x[m] = x[i] - dx;
                x[i] = x[i] + dx;
                y[m] = y[i] - dy;
                y[i] = y[i] + dy;
            }
            // h steps by n / step, so the twiddle angle for butterfly j at span k is pi j / k.
            h += d;
        }
    }
    if (!inverse) {
        // Only the forward transform divides by n. The inverse is unscaled, so forward then
        // inverse gives back the input.
        for (int i = 0; i < n; ++i) {
            x[i] /= n;
            y[i] /= n;
        }
    }
    return 0;
}

void HammingWindow(double* a, int n)
{
    for (int i = 0; i < n; ++i) {
        // With the (n - 1) denominator the window is symmetric: 0.08 at both ends and 1 at the
        // centre.
        const double theta = 2.0 * kPi * i / (n - 1);
        a[i] = a[i] * (0.54 - 0.46 * std::cos(theta));
    }
}

void RestoreFrame(const double* x, double* re, double* im, int n, int subSize, int last, int first,
                  double* out, int* half, double noise)
{
    std::vector<double> p(n), phi(n);
    std::vector<std::vector<double>> sub(subSize, std::vector<double>(n));
    std::vector<double> sr(subSize), si(subSize);
    *half = n / 2;
    for (int k = 0; k < n; ++k) {
        out[k] = 0.0;
        re[k] = x[k];
        im[k] = 0.0;
    }
    const auto range = std::minmax_element(x, x + n);
    // If the frame's samples span less than 5.0 from lowest to highest, the first n/2 output bins
    // are set to -1 and the rest stay 0. The spectral work is skipped.
    if (*range.second - *range.first < 5.0) {
        for (int k = 0; k < n / 2; ++k) {
            out[k] = -1.0;
        }
        return;
    }
    HammingWindow(re, n);
    Fft(re, im, n, 0);
    int h = 0;
    PowerAndPhase(re, im, p.data(), phi.data(), n, &h);
    double strongest = 0.0;
    for (int k = 1; k < n / 2; ++k) {
        strongest = std::max(strongest, p[k]);
    }
    // t is the noise factor times the strongest non-DC power in the first half. Each bin's gain
    // sqrt(p / (p + t)) is near 1 for bins far above t and near 0 for bins far below.
    const double t = noise * strongest;
    // Zeroing DC makes its gain 0 before the inverse transform.
    p[0] = 0.0;
    for (int k = 0; k < n; ++k) {
        const double g = std::sqrt(p[k] / (p[k] + t));
        re[k] = g * std::cos(phi[k]);
        im[k] = g * std::sin(phi[k]);
    }
    // The inverse transform of the gained spectrum, which keeps each bin's phase, overwrites re
    // and im.
    Fft(re, im, n, 1);
    for (int k = 0; k < n; ++k) {
        for (int l = 0; l < subSize; ++l) {
            // For each start k, subSize consecutive real values are transformed, with the last
            // value repeated past the end. Only the real part of each resulting bin is kept, as
            // sub[l][k].
            sr[l] = re[std::min(k + l, n - 1)];
            si[l] = 0.0;
        }
        Fft(sr.data(), si.data(), subSize, 0);
        for (int l = 0; l < subSize; ++l) {
            sub[l][k] = sr[l];
        }
    }
    // Rows first to last of sub are each windowed and transformed across k, and their power is
    // summed into out. Row 0 counts half.
    for (int m = first; m <= last; ++m) {
        for (int k = 0; k < n; ++k) {
            re[k] = sub[m][k];
            im[k] = 0.0;
        }
        HammingWindow(re, n);
        Fft(re, im, n, 0);
        PowerAndPhase(re, im, p.data(), phi.data(), n, &h);
        p[0] = 0.0;
        const double weight = m == 0 ? 0.5 : 1.0;
        for (int k = 0; k < n; ++k) {
            out[k] += weight * p[k];
        }
    }
}

void ConvertToDecibels(double* A, double* Adb, double* D, double* Ddb, int count)
{
    double peakA = 0.0;
    for (int i = 0; i < count; ++i) {
        peakA = std::max(peakA, A[i]);
    }
    // A peak of zero or below is replaced by 1, which leaves the values as they are instead of
    // dividing by zero.
    if (peakA <= 0.0) {
        peakA = 1.0;
    }
    double floorA = 1.0;
    for (int i = 0; i < count; ++i) {
        A[i] /= peakA;
    }
    for (int i = 0; i < count; ++i) {
        if (A[i] > 0.0 && A[i] < floorA) {
            floorA = A[i];
        }
    }
    for (int i = 0; i < count; ++i) {
        // Bins at zero or below take the dB of the smallest positive value, so no -infinity
        // appears.
        Adb[i] = A[i] > 0.0 ? 20.0 * std::log10(A[i]) : 20.0 * std::log10(floorA);
    }
    // s is the natural log of the power map's original peak. peakA still holds that value after
    // the division above.
    const double s = std::log(peakA);
    double peakD = 0.0;
    for (int i = 0; i < count; ++i) {
        peakD = std::max(peakD, D[i]);
    }
    if (peakD <= 0.0) {
        peakD = 1.0;
    }
    for (int i = 0; i < count; ++i) {
        if (D[i] > 0.0) {
            D[i] = s * D[i] / peakD;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (D[i] > 0.0) {
            // Scaling D so its peak equals s and then exponentiating makes the restored dB linear
            // in D. With a power peak of 100, a positive D at half its own peak ends at 40 * (0.5
            // - 1) = -20 dB, and the peak itself at 0 dB.
            D[i] = std::exp(D[i]);
        }
    }
    double peakD2 = 0.0;
    for (int i = 0; i < count; ++i) {
        peakD2 = std::max(peakD2, D[i]);
    }
    if (peakD2 <= 0.0) {
        peakD2 = 1.0;
    }
    for (int i = 0; i < count; ++i) {
        if (D[i] > 0.0) {
            D[i] /= peakD2;
        }
    }
    double floorD = 1.0;
    for (int i = 0; i < count; ++i) {
        if (D[i] > 0.0 && D[i] < floorD) {
            floorD = D[i];
        }
    }
    for (int i = 0; i < count; ++i) {
        Ddb[i] = D[i] > 0.0 ? 20.0 * std::log10(D[i]) : 20.0 * std::log10(floorD);
    }
}

void AlignRestoredLevels(const double* U, double* V, int frames, int bins)
{
    if (bins < 2) {
        return;
    }
    for (int f = 0; f < frames; ++f) {
        double su = 0.0;
        double sv = 0.0;
        // Bin 0 is left out of both means and of the shift.
        for (int j = 1; j < bins; ++j) {
            su += U[f * bins + j];
            sv += V[f * bins + j];
        }
        // h is the restored frame's mean dB minus the power frame's mean dB. Subtracting it gives
        // both frames the same mean, and values above 0 dB are then clipped to 0.
        const double h = sv / (bins - 1) - su / (bins - 1);
        for (int j = 1; j < bins; ++j) {
            double& v = V[f * bins + j];
            v = v - h;
            if (v > 0.0) {
                v = 0.0;
            }
        }
    }
}

void AnalyseSpan(CWorkMemory& m, double noise)
{
    const int n = m.m_ssftSize;
    for (int i = 0; i < m.m_repeatTimes; ++i) {
        for (int k = 0; k < n; ++k) {
            m.m_fftImag[k] = 0.0;
            m.m_fftReal[k] = m.m_spanSamples[i * m.m_interval + k];
        }
        HammingWindow(m.m_fftReal.data(), n);
        Fft(m.m_fftReal.data(), m.m_fftImag.data(), n, 0);
        int half = 0;
        // The power spectrum is copied out before RestoreFrame, which uses m_fftReal and m_fftImag
        // as scratch space.
        PowerAndPhase(m.m_fftReal.data(), m.m_fftImag.data(), m.m_power.data(), m.m_phase.data(), n,
                      &half);
        RestoreFrame(m.m_spanSamples.data() + i * m.m_interval, m.m_fftReal.data(),
                     m.m_fftImag.data(), n, m.m_subSize, m.m_subLastBin, m.m_subFirstBin,
                     m.m_restored.data(), &half, noise);
        // DC is zeroed in both maps.
        m.m_restored[0] = 0.0;
        m.m_power[0] = 0.0;
        // Only the first n/2 bins of each frame are kept, row-major with a stride of n/2.
        for (int k = 0; k < n / 2; ++k) {
            m.m_powerMap[i * (n / 2) + k] = m.m_power[k];
            m.m_restoredMap[i * (n / 2) + k] = m.m_restored[k];
        }
    }
}

void ComputeTracks(CWorkMemory& m, int fs)
{
    const int F = m.m_repeatTimes;
    const int B = m.m_ssftSize / 2;
    // w is the width of one bin in Hz. For example, 16000 Hz over 512 points gives 31.25 Hz.
    const double w = static_cast<double>(fs) / m.m_ssftSize;
    auto P = [&](int i, int k) { return m.m_powerDbMap[i * B + k]; };
    auto R = [&](int i, int k) { return m.m_restoredDbMap[i * B + k]; };
    auto& pitch = m.m_pitchTrack;
    auto& level = m.m_pitchLevelTrack;
    auto& power = m.m_powerTrack;
    auto& harm = m.m_harmonicPowerTrack;
    for (int i = 0; i < F; ++i) {
        pitch[i] = 0.0;
        // Every track starts as unvoiced: pitch 0 and the other tracks at -160 dB.
        level[i] = power[i] = harm[i] = -160.0;
    }
    double M = 0.0;
    for (int i = 0; i < F; ++i) {
        double S = 0.0;
        for (int k = 1; k < B; ++k) {
            S += a(P(i, k));
        }
        power[i] = S;
        M = std::max(M, S);
    }
    if (M > 0.0) {
        for (int i = 0; i < F; ++i) {
            // Frame power is the summed linear amplitude over bins 1 to B - 1, expressed in dB
            // against the loudest frame, so the loudest frame is 0 dB.
            power[i] = power[i] / M > 0.0 ? 20.0 * std::log10(power[i] / M) : -160.0;
        }
    }
    for (int i = 0; i < F; ++i) {
        // Frames not above -30 dB, including NaN, get no pitch.
        if (!(power[i] > -30.0)) {
            continue;
        }
        const int lo = static_cast<int>(100.0 / w);
        const int hi = std::min(static_cast<int>(500.0 / w), B);
        const int top = std::min(static_cast<int>(8000.0 / w), B);
        int d = 0;
        double e = -160.0;
        for (int k = lo; k < hi; ++k) {
            // d is the strongest restored bin from 100 Hz up to 500 Hz, and f is the strongest
            // from 100 Hz up to 8000 Hz.
            if (k == lo || R(i, k) > e) {
                d = k;
                e = R(i, k);
            }
        }
        int f = 0;
        double fv = 0.0;
        for (int k = lo; k < top; ++k) {
            if (k == lo || R(i, k) > fv) {
                f = k;
                fv = R(i, k);
            }
        }
        // If the strongest peak of the whole range lies above 2000 Hz, the low candidate is
        // dropped to bin 0 at -160 dB.
        if (f > 2000.0 / w) {
            d = 0;
            e = -160.0;
        }
        int q = d / 2;
        // While the bin at half the candidate's index is no more than 40 dB below the current
        // candidate, the search moves down to it.
        while (q >= lo && R(i, q) > e - 40.0) {
            d = q;
            e = R(i, q);
            q = q / 2;
        }
        // g is the strongest restored value at twice the candidate bin, give or take one bin. A
        // frame whose second harmonic is at or more than 40 dB below the candidate gets no pitch.
        double g = R(i, 2 * d);
        if (2 * d - 1 >= 0 && R(i, 2 * d - 1) > g) {
            g = R(i, 2 * d - 1);
        }
        if (2 * d + 1 < B && R(i, 2 * d + 1) > g) {
            g = R(i, 2 * d + 1);
        }
        if (g <= e - 40.0) {
            continue;
        }
        pitch[i] = d * w;
        level[i] = P(i, d);
        if (d > 0) {
            double sum = 0.0;
            // Each multiple of d adds the linear amplitude of its strongest power within one bin,
            // but only when its restored peak is within 20 dB of the candidate's.
            for (int h = d; h < B; h += d) {
                double rr = R(i, h);
                double pp = P(i, h);
                for (int j = h - 1; j <= h + 1; ++j) {
                    if (j >= 0 && j < B) {
                        rr = std::max(rr, R(i, j));
                        pp = std::max(pp, P(i, j));
                    }
                }
                if (rr > R(i, d) - 20.0) {
                    sum += a(pp);
                }
            }
            harm[i] = sum;
        }
        const int z = static_cast<int>(6000.0 / w);
        if (z < B) {
            // Any restored bin from 6000 Hz up that reaches -40 dB marks the frame as unvoiced,
            // undoing the pitch, level and harmonic values.
            for (int k = z; k < B; ++k) {
                if (R(i, k) >= -40.0) {
                    pitch[i] = 0.0;
                    level[i] = -160.0;
                    harm[i] = -160.0;
                    break;
                }
            }
        }
    }
    for (int i = 0; i < F; ++i) {
        // Maps -160 to 0 dB onto 0 to 1. For example, -30 dB gives 0.8125.
        power[i] = (power[i] + 160.0) / 160.0;
    }
    double H = *std::max_element(harm.begin(), harm.end());
    for (int i = 0; i < F; ++i) {
        if (H > 0.0) {
            // Harmonic power is taken to dB against the strongest frame and mapped the same way.
            // If no frame has positive harmonic power, every frame gets 0.
            harm[i] = harm[i] / H > 0.0 ? 20.0 * std::log10(harm[i] / H) : -160.0;
        } else {
            harm[i] = -160.0;
        }
        harm[i] = (harm[i] + 160.0) / 160.0;
    }
    const double lmin = *std::min_element(level.begin(), level.end());
    const double lmax = *std::max_element(level.begin(), level.end());
    // If any level is negative, the levels are stretched linearly so the lowest becomes 0 and the
    // highest 0.98.
    if (lmin < 0.0) {
        for (int i = 0; i < F; ++i) {
            level[i] = (level[i] - lmin) / (lmax - lmin) * 0.98;
        }
    }
}

void WholePipeline(CWorkMemory& m, double noise, int sampleFreq)
{
    AnalyseSpan(m, noise);
    // Both maps hold m_repeatTimes rows of n/2 bins.
    const int count = m.m_repeatTimes * (m.m_ssftSize / 2);
    // The conversion rewrites the linear maps in place as well as filling the dB maps. The tracks
    // are computed from the dB maps only.
    ConvertToDecibels(m.m_powerMap.data(), m.m_powerDbMap.data(), m.m_restoredMap.data(),
                      m.m_restoredDbMap.data(), count);
    AlignRestoredLevels(m.m_powerDbMap.data(), m.m_restoredDbMap.data(), m.m_repeatTimes,
                        m.m_ssftSize / 2);
    ComputeTracks(m, sampleFreq);
}

} // namespace literal
