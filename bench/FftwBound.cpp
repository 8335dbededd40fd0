/*
 * Computes each frame's plain power spectrum and a restored spectrum with FFTW plans, then
 * converts both to decibels where they lie. Impl holds a Hamming window, two sets of Work buffers
 * (one per thread slot) and three plans made on slot 0's arrays but run on either slot's arrays
 * through FFTW's new-array execute calls. Analyse first runs Frame over every frame, each thread
 * gathering its own Extremes. It then merges them and makes a second split pass that converts each
 * row and aligns the restored row to the plain one. FirstFrame and Restore run Frame once on slot
 * 0.
 */
#include "FftwBound.h"

#include "FftTables.h"
#include "FrameRestorer.h"
#include "PhaseRestoration.h"
#include "PitchTracks.h"
#include "VectorLog.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{

// Multiplying a natural log by this gives 20·log10 of the same value, so a ratio of e becomes
// about 8.69 dB.
constexpr double kDbPerNeper = 8.685889638065035; // 20 / ln 10
// Bins whose power is at or below this get no phase in Frame: their value is replaced by the real
// magnitude sqrt(p / (p + threshold)).
constexpr double kPhaseFloor = 1e-16;

// Memory from FFTW's allocator, aligned for its vector code.
template <class T> struct FftwArray {
    explicit FftwArray(size_t count) : data(static_cast<T*>(fftw_malloc(count * sizeof(T)))) {}
    ~FftwArray() { fftw_free(data); }
    FftwArray(const FftwArray&) = delete;
    FftwArray& operator=(const FftwArray&) = delete;
    T* data;
};

// The largest and the weakest positive value seen.
struct Extremes {
    double peak = 0.0;
    double weakest = std::numeric_limits<double>::infinity();
    // Values of zero or less never change weakest, so it stays infinite when no positive value is
    // added.
    void Add(double v)
    {
        peak = std::max(peak, v);
        weakest = v > 0.0 ? std::min(weakest, v) : weakest;
    }
    // Combines the per-thread results; the order of merging does not change the outcome.
    void Merge(const Extremes& other)
    {
        peak = std::max(peak, other.peak);
        weakest = std::min(weakest, other.weakest);
    }
};

// One thread's buffers.
struct Work {
    // The half-spectrum arrays hold n/2 + 1 bins, the size of a real-input transform's output; the
    // band arrays are full complex length n.
    explicit Work(int n)
        : in(n), re(n / 2 + 1), im(n / 2 + 1), spectrum(n / 2 + 1), y(n), bands(n), bandSpectrum(n)
    {
    }
    FftwArray<double> in;
    FftwArray<double> re, im;
    FftwArray<fftw_complex> spectrum;
    FftwArray<double> y;
    FftwArray<fftw_complex> bands;
    FftwArray<fftw_complex> bandSpectrum;
    // Analyse resets these before each run.
    Extremes plain, restored;
};

} // namespace

struct FftwBound::Impl {
    explicit Impl(int size) : n(size), window(size)
    {
        for (int i = 0; i < n; ++i) {
            window[i] = HammingWeight(i, n);
        }
        for (int t = 0; t < 2; ++t) {
            // Two slots because Split uses at most thread indices 0 and 1.
            work.push_back(std::make_unique<Work>(n));
        }
        Work& w = *work[0];
        // FFTW_PATIENT may overwrite the arrays while planning, which is harmless here because
        // they hold nothing yet.
        forward = fftw_plan_dft_r2c_1d(n, w.in.data, w.spectrum.data, FFTW_PATIENT);
        inverse = fftw_plan_dft_c2r_1d(n, w.spectrum.data, w.y.data, FFTW_PATIENT);
        bands = fftw_plan_dft_1d(n, w.bands.data, w.bandSpectrum.data, FFTW_FORWARD, FFTW_PATIENT);
    }
    ~Impl()
    {
        fftw_destroy_plan(forward);
        fftw_destroy_plan(inverse);
        fftw_destroy_plan(bands);
    }

    // Rows of the plain power (n/2 values) and the restored spectrum
    // (`count` values: n/2, or n/2 + 1 with the Nyquist bin).
    void Frame(Work& w, const double* frame, double noise, double* power, double* restored,
               int count) const
    {
        const int h = n / 2;
        const double scale = 1.0 / n;
        for (int k = 0; k < n; ++k) {
            w.in.data[k] = frame[k] * window[k];
        }
        fftw_execute_dft_r2c(forward, w.in.data, w.spectrum.data);
        // Split into real and imaginary parts, scaled as Fft's forward transform.
        double* re = w.re.data;
        double* im = w.im.data;
        const fftw_complex* x = w.spectrum.data;
        for (int k = 0; k <= h; ++k) {
            re[k] = x[k][0] * scale;
            im[k] = x[k][1] * scale;
        }
        double strongest = 0.0;
        // The DC bin is left out of the row, of strongest and of the extremes.
        power[0] = 0.0;
        for (int k = 1; k < h; ++k) {
            power[k] = re[k] * re[k] + im[k] * im[k];
        }
        for (int k = 1; k < h; ++k) {
            strongest = power[k] > strongest ? power[k] : strongest;
            w.plain.Add(power[k]);
        }
        restored[0] = 0.0;
        // A silent frame marks restored bins 1 to count - 1 with -1, but its plain power has
        // already been counted in the extremes.
        if (IsSilentFrame(frame, n)) {
            std::fill(restored + 1, restored + count, -1.0);
            return;
        }
        // For example, a noise of 0.01 with a strongest bin of 4 gives a threshold of 0.04.
        const double threshold = noise * strongest;
        fftw_complex* y = w.spectrum.data;
        for (int k = 0; k <= h; ++k) {
            // Scales each bin to magnitude sqrt(p / (p + threshold)). For example, p = 0.04 with
            // threshold 0.04 gives 0.707. This writes into the forward output, which re and im
            // have already copied.
            const double g = 1.0 / std::sqrt(re[k] * re[k] + im[k] * im[k] + threshold);
            y[k][0] = re[k] * g;
            y[k][1] = im[k] * g;
        }
        for (int k = 0; k <= h; ++k) {
            // DC is always treated as p = 0, so it becomes 0 whenever the threshold is positive.
            const double p = k == 0 ? 0.0 : re[k] * re[k] + im[k] * im[k];
            if (p <= kPhaseFloor) {
                const double total = p + threshold;
                y[k][0] = total > 0.0 ? std::sqrt(p / total) : 0.0;
                y[k][1] = 0.0;
            }
        }
        fftw_execute_dft_c2r(inverse, y, w.y.data);
        const double* v = w.y.data;
        fftw_complex* z = w.bands.data;
        // Real part: a four-sample average of the inverse output. Imaginary part: the difference
        // of samples k and k + 2. Both are windowed, so one complex transform yields two spectra.
        for (int k = 0; k + 3 < n; ++k) {
            z[k][0] = ((v[k] + v[k + 2]) + (v[k + 1] + v[k + 3])) * 0.25 * window[k];
            z[k][1] = (v[k] - v[k + 2]) * 0.25 * window[k];
        }
        // The last three samples clamp indices at n - 1, repeating the final sample.
        for (int k = n - 3; k < n; ++k) {
            auto at = [&](int i) { return v[std::min(i, n - 1)]; };
            z[k][0] = ((at(k) + at(k + 2)) + (at(k + 1) + at(k + 3))) * 0.25 * window[k];
            z[k][1] = (at(k) - at(k + 2)) * 0.25 * window[k];
        }
        fftw_execute_dft(bands, z, w.bandSpectrum.data);
        const fftw_complex* b = w.bandSpectrum.data;
        const double bandScale = 0.25 / (static_cast<double>(n) * n);
        for (int k = 1; k < count; ++k) {
            // Because both packed sequences are real, b[k] and b[n - k] separate them. sumRe and
            // difIm give twice the first one's spectrum, and sumIm and difRe twice the second
            // one's. count must stay at most n/2 + 1 so that n - k stays at or above n/2.
            const double sumRe = b[k][0] + b[n - k][0], difIm = b[k][1] - b[n - k][1];
            const double sumIm = b[k][1] + b[n - k][1], difRe = b[k][0] - b[n - k][0];
            restored[k] = 0.5 * bandScale * (sumRe * sumRe + difIm * difIm) +
                          bandScale * (sumIm * sumIm + difRe * difRe);
        }
        for (int k = 1; k < count; ++k) {
            w.restored.Add(restored[k]);
        }
    }

    // Runs body(thread, begin, end) over [0, count) on `threads` threads.
    template <class Body> static void Split(int count, int threads, Body body)
    {
        // With two threads the helper, slot 1, takes the upper half. For example, count 5 splits
        // into [0, 2) and [2, 5). body is copied into the thread.
        if (threads < 2) {
            body(0, 0, count);
            return;
        }
        std::thread helper(body, 1, count / 2, count);
        body(0, 0, count / 2);
        helper.join();
    }

    int n;
    std::vector<double> window;
    // Scratch for Restore's plain row; it only grows.
    std::vector<double> restorePower;
    std::vector<std::unique_ptr<Work>> work;
    fftw_plan forward, inverse, bands;
};

FftwBound::FftwBound(int n) : m_impl(std::make_unique<Impl>(n)) {}

FftwBound::~FftwBound() = default;

void FftwBound::Analyse(const double* span, int frames, double noise, int sampleFreq,
                        CWorkMemory& out, int threads)
{
    Impl& b = *m_impl;
    const int bins = b.n / 2;
    for (auto& w : b.work) {
        w->plain = Extremes();
        w->restored = Extremes();
    }
    // The plain and restored rows go straight into the dB maps, which are
    // converted where they lie: two maps in all.
    double* powerMap = out.m_powerDbMap.data();
    double* restoredMap = out.m_restoredDbMap.data();
    Impl::Split(frames, threads, [&](int t, int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const size_t row = static_cast<size_t>(i) * bins;
            // Frames are 512 samples apart, so span must hold (frames - 1) · 512 + n samples.
            b.Frame(*b.work[t], span + static_cast<size_t>(i) * 512, noise, powerMap + row,
                    restoredMap + row, bins);
        }
    });
    Extremes plain, restored;
    for (auto& w : b.work) {
        plain.Merge(w->plain);
        restored.Merge(w->restored);
    }
    // The conversion's constants (see ConvertToDecibels), then one pass.
    const double peakA = plain.peak > 0.0 ? plain.peak : 1.0;
    const double peakD = restored.peak > 0.0 ? restored.peak : 1.0;
    const double weakestRatio = plain.weakest / peakA;
    // Falls back to a ratio of 1 (0 dB) when weakest is infinite or not below the peak.
    const double floorRatioA = weakestRatio > 0.0 && weakestRatio < 1.0 ? weakestRatio : 1.0;
    const double floorDbA = NaturalLog(floorRatioA) * kDbPerNeper;
    const double s = std::log(peakA);
    // Restored powers are scaled linearly so that the restored peak maps to ln(peakA); subtracting
    // lnPeakE then puts that peak at 0 dB.
    const double tPeak = s * restored.peak / peakD;
    const double tWeakest = s * restored.weakest / peakD;
    const double floorDbD =
        tPeak > 0.0 && tWeakest < tPeak ? (tWeakest - tPeak) * kDbPerNeper : 0.0;
    const double lnPeakE = tPeak > 0.0 ? tPeak : 0.0;
    Impl::Split(frames, threads, [&](int, int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const size_t row = static_cast<size_t>(i) * bins;
            double* p = powerMap + row;
            double* r = restoredMap + row;
            // Summed from the linear powers before they are overwritten, with empty bins counted
            // at the floor ratio.
            double levels = 0.0;
            for (int k = 1; k < bins; ++k) {
                levels += p[k] > 0.0 ? p[k] / peakA : floorRatioA;
            }
            // Bin 0 is included and, being zero, takes the floor values; silent rows' -1 markers
            // also take floorDbD.
            for (int k = 0; k < bins; ++k) {
                const double ratio = p[k] / peakA;
                const double db = NaturalLog(ratio) * kDbPerNeper;
                const double t = s * r[k] / peakD;
                const double rdb = (t - lnPeakE) * kDbPerNeper;
                const bool restoredLevel = r[k] > 0.0 && t > 0.0;
                p[k] = ratio > 0.0 ? db : floorDbA;
                r[k] = restoredLevel ? rdb : floorDbD;
            }
            double sumP = 0.0, sumR = 0.0;
            for (int k = 1; k < bins; ++k) {
                sumP += p[k];
                sumR += r[k];
            }
            // Moves the restored row so its mean over bins 1 to bins - 1 matches the plain row's,
            // then caps it at 0 dB.
            const double shift = sumR / (bins - 1) - sumP / (bins - 1);
            for (int k = 1; k < bins; ++k) {
                r[k] = std::min(r[k] - shift, 0.0);
            }
            out.m_powerTrack[i] = levels;
        }
    });
    out.m_powerTrackHoldsFrameLevels = true;
    ComputeTracks(out, sampleFreq, threads);
}

void FftwBound::FirstFrame(const double* frame, double noise, double* powerDb, double* restoredDb)
{
    Impl& b = *m_impl;
    const int h = b.n / 2;
    std::vector<double> power(h), restored(h);
    Work& w = *b.work[0];
    b.Frame(w, frame, noise, power.data(), restored.data(), h);
    // The single-frame analysis keeps the DC bin of the plain spectrum.
    power[0] = w.re.data[0] * w.re.data[0] + w.im.data[0] * w.im.data[0];
    ConvertToDecibels(power.data(), powerDb, restored.data(), restoredDb, h);
}

void FftwBound::Restore(const double* frame, double noise, double* out)
{
    Impl& b = *m_impl;
    const int h = b.n / 2;
    b.restorePower.resize(h);
    // Frame writes out[0..h], with count h + 1 including the Nyquist bin; the rest is zeroed here
    // and mirrored below.
    std::fill(out, out + b.n, 0.0);
    b.Frame(*b.work[0], frame, noise, b.restorePower.data(), out, h + 1);
    // Frame's -1 marker in bin 1 identifies a silent frame.
    if (out[1] < 0.0) {
        std::fill(out, out + h, -1.0); // silent: no mirror
        out[h] = 0.0;
        return;
    }
    for (int k = 1; k < h; ++k) {
        out[b.n - k] = out[k];
    }
}
