/*
 * Turns a stream of samples into cepstral frames. Each window is Hamming-weighted,
 * Fourier-transformed, summed into triangular mel bands, log-compressed and passed through a
 * cosine transform. Samples arrive in blocks of any size through Add and wait in a pending buffer
 * that starts at stream sample m_pendingStart. ComputeReadyFrames makes every frame whose window
 * is complete, two per transform where it can, then drops samples no later frame needs. Finish
 * makes the zero-padded last frames, and TakeMade hands frames out while keeping the frame count
 * running so later frames keep their place in time.
 */
#include "SpectralFeatures.h"

#include <algorithm>
#include <cmath>

#include "FftTables.h"

namespace
{

double MelOf(double hz)
{
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}

double HzOf(double mel)
{
    return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
}

// Smallest power of two, from 4 up, reaching sampleRate × minSeconds: 16000 Hz and 0.025 s need
// 400 samples, giving 512.
int WindowFor(int sampleRate, double minSeconds)
{
    int n = 4;
    while (n < sampleRate * minSeconds)
        n *= 2;
    return n;
}

// The level of an empty band: far below anything a 16-bit recording holds,
// so that digital silence is simply "very quiet".
constexpr double kEnergyFloor = 1e-12;

} // namespace

// Spaces bands + 2 edges evenly in mel between lowHz and highHz, both first clamped to Nyquist, so
// band b rises from edge b to edge b+1 and falls to edge b+2.
MelFilterbank::MelFilterbank(int fftSize, int sampleRate, int bands, double lowHz, double highHz)
{
    const double nyquist = sampleRate / 2.0;
    highHz = std::min(highHz, nyquist);
    lowHz = std::min(lowHz, highHz);
    const double lowMel = MelOf(lowHz);
    const double step = (MelOf(highHz) - lowMel) / (bands + 1);
    const double binHz = static_cast<double>(sampleRate) / fftSize;
    const int lastBin = fftSize / 2;
    for (int b = 0; b < bands; ++b) {
        const double left = HzOf(lowMel + step * b);
        const double centre = HzOf(lowMel + step * (b + 1));
        const double right = HzOf(lowMel + step * (b + 2));
        Band band;
        // weights[i] belongs to bin firstBin + i, starting from the first bin not below the left
        // edge and stopping at the right edge or the Nyquist bin.
        band.firstBin = std::max(0, static_cast<int>(std::ceil(left / binHz)));
        for (int k = band.firstBin; k <= lastBin && k * binHz < right; ++k) {
            const double hz = k * binHz;
            const double w =
                hz <= centre ? (hz - left) / (centre - left) : (right - hz) / (right - centre);
            band.weights.push_back(std::max(0.0, w));
        }
        // A band narrower than a bin still takes the bin nearest its centre,
        // so that no band is always empty at a low rate or a short window.
        if (band.weights.empty() ||
            *std::max_element(band.weights.begin(), band.weights.end()) == 0.0) {
            band.firstBin = std::min(lastBin, static_cast<int>(std::lround(centre / binHz)));
            band.weights.assign(1, 1.0);
        }
        m_bands.push_back(std::move(band));
    }
}

void MelFilterbank::Apply(const double* power, double* energies) const
{
    for (std::size_t b = 0; b < m_bands.size(); ++b) {
        const Band& band = m_bands[b];
        double sum = 0.0;
        for (std::size_t i = 0; i < band.weights.size(); ++i)
            sum += band.weights[i] * power[band.firstBin + static_cast<int>(i)];
        energies[b] = sum;
    }
}

// A rate below 1 is raised to 1 so the window and frame starts stay defined; m_cosines holds the
// DCT-II basis cos(π c (b + ½) / bands), one row per coefficient.
SpectralFeatures::SpectralFeatures(int sampleRate, const FeatureOptions& options)
    : m_sampleRate(std::max(sampleRate, 1)), m_options(options),
      m_window(WindowFor(m_sampleRate, options.minWindowSeconds)),
      m_filterbank(m_window, m_sampleRate, options.bands, options.lowHz, options.highHz)
{
    m_features.dims = options.coefficients;
    m_features.hopSeconds = options.hopSeconds;
    m_re.resize(m_window);
    m_im.resize(m_window);
    m_power.resize(m_window / 2 + 1);
    m_secondPower.resize(m_window / 2 + 1);
    m_energies.resize(options.bands);
    m_cosines.resize(static_cast<std::size_t>(options.coefficients) * options.bands);
    for (int c = 0; c < options.coefficients; ++c)
        for (int b = 0; b < options.bands; ++b)
            m_cosines[static_cast<std::size_t>(c) * options.bands + b] =
                std::cos(M_PI * c * (b + 0.5) / options.bands);
    TablesFor(m_window); // built here rather than on the first frame
}

int SpectralFeatures::WindowLengthFor(int sampleRate, const FeatureOptions& options)
{
    return WindowFor(std::max(sampleRate, 1), options.minWindowSeconds);
}

long long SpectralFeatures::FrameStart(std::size_t frame) const
{
    // Starts are rounded from frame × hop × rate rather than summed, so a fractional hop does not
    // drift: 0.01 s at 22050 Hz is 220.5 samples, so frame 1 starts at 221 and frame 2 at 441.
    return std::llround(static_cast<double>(frame) * m_options.hopSeconds * m_sampleRate);
}

template <typename T>
void SpectralFeatures::AddSamples(const T* samples, std::size_t count, double scale)
{
    // In pieces, so that the pending buffer stays a few windows long however
    // large the blocks are.
    const std::size_t piece = static_cast<std::size_t>(m_window) * 8;
    for (std::size_t at = 0; at < count; at += piece) {
        const std::size_t n = std::min(piece, count - at);
        for (std::size_t i = 0; i < n; ++i)
            m_pending.push_back(static_cast<float>(samples[at + i] * scale));
        m_received += static_cast<long long>(n);
        ComputeReadyFrames(false);
    }
}

void SpectralFeatures::Add(const float* samples, std::size_t count)
{
    AddSamples(samples, count, 1.0);
}

void SpectralFeatures::Add(const int16_t* samples, std::size_t count)
{
    AddSamples(samples, count, 1.0 / 32768.0);
}

// Makes the frames that start inside the data, zero-padding their windows, then empties the buffer
// with m_pendingStart set to m_received, so offsets stay consistent.
void SpectralFeatures::Finish()
{
    ComputeReadyFrames(true);
    m_pending.clear();
    m_pendingStart = m_received;
}

FeatureSequence SpectralFeatures::TakeFeatures()
{
    // A moved-from vector is left unspecified, so m_features is reset and given back its dims and
    // hop.
    FeatureSequence taken = std::move(m_features);
    m_features = FeatureSequence();
    m_features.dims = taken.dims;
    m_features.hopSeconds = taken.hopSeconds;
    return taken;
}

// Adding the handed-out frames to m_taken keeps the next frame's start, FrameStart(m_taken +
// frames held), on the stream's time axis.
FeatureSequence SpectralFeatures::TakeMade()
{
    const std::size_t frames = m_features.Frames();
    FeatureSequence taken = TakeFeatures();
    m_taken += frames;
    return taken;
}

void SpectralFeatures::ComputeReadyFrames(bool finishing)
{
    std::vector<float> padded;
    for (;;) {
        // Stops once the next frame would start at or after the last sample, or, before Finish,
        // when its window is not yet complete.
        const long long start = FrameStart(m_taken + m_features.Frames());
        if (start >= m_received || (!finishing && start + m_window > m_received))
            break;
        const std::size_t offset = static_cast<std::size_t>(start - m_pendingStart);
        const long long next = FrameStart(m_taken + m_features.Frames() + 1);
        // When the following frame's window is complete too, one complex transform gives both and
        // two frames are appended.
        if (next + m_window <= m_received) {
            ComputeFramePair(m_pending.data() + offset,
                             m_pending.data() + static_cast<std::size_t>(next - m_pendingStart));
        } else if (start + m_window <= m_received) {
            ComputeFrame(m_pending.data() + offset);
        } else {
            // For example, a 512-sample window starting 100 samples before the end holds those 100
            // samples and 412 zeros.
            padded.assign(m_window, 0.0f);
            std::copy(m_pending.begin() + static_cast<std::ptrdiff_t>(offset), m_pending.end(),
                      padded.begin());
            ComputeFrame(padded.data());
        }
    }
    // Drop what no later frame needs.
    const long long keepFrom = std::min(FrameStart(m_taken + m_features.Frames()), m_received);
    const std::size_t drop = static_cast<std::size_t>(keepFrom - m_pendingStart);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(drop));
    m_pendingStart = keepFrom;
}

void SpectralFeatures::ComputeFrame(const float* samples)
{
    const FftTables& tables = TablesFor(m_window);
    // Written straight to the bit-reversed places the transform reads them
    // from, which saves it the permutation.
    for (int i = 0; i < m_window; ++i)
        m_re[tables.bitReverse[i]] = samples[i] * tables.hammingWindow[i];
    std::fill(m_im.begin(), m_im.end(), 0.0);
    FftOfPermuted(tables, m_re.data(), m_im.data(), false);
    for (int k = 0; k <= m_window / 2; ++k)
        m_power[k] = m_re[k] * m_re[k] + m_im[k] * m_im[k];
    AppendFeatures();
}

// Two real frames in one complex transform, x as the real part and y as the
// imaginary: X[k] = (Z[k] + conj Z[n - k]) / 2 and Y[k] = (Z[k] - conj Z[n - k]) / 2i.
// Half the transforms of one frame at a time; the powers differ from those
// only by rounding.
void SpectralFeatures::ComputeFramePair(const float* x, const float* y)
{
    const FftTables& tables = TablesFor(m_window);
    for (int i = 0; i < m_window; ++i) {
        const int to = tables.bitReverse[i];
        m_re[to] = x[i] * tables.hammingWindow[i];
        m_im[to] = y[i] * tables.hammingWindow[i];
    }
    FftOfPermuted(tables, m_re.data(), m_im.data(), false);
    std::vector<double>& second = m_secondPower;
    for (int k = 0; k <= m_window / 2; ++k) {
        const int mirror = k == 0 ? 0 : m_window - k;
        const double xRe = 0.5 * (m_re[k] + m_re[mirror]);
        const double xIm = 0.5 * (m_im[k] - m_im[mirror]);
        const double yRe = 0.5 * (m_im[k] + m_im[mirror]);
        const double yIm = 0.5 * (m_re[mirror] - m_re[k]);
        m_power[k] = xRe * xRe + xIm * xIm;
        second[k] = yRe * yRe + yIm * yIm;
    }
    AppendFeatures();
    // The swap puts the second frame's power where AppendFeatures reads it; the first frame's
    // buffer becomes m_secondPower and is overwritten by the next pair.
    m_power.swap(second);
    AppendFeatures();
}

void SpectralFeatures::AppendFeatures()
{
    m_filterbank.Apply(m_power.data(), m_energies.data());
    const int bands = m_options.bands;
    // kEnergyFloor keeps the log finite for an empty band or digital silence: log(1e-12) ≈ -27.6.
    std::transform(m_energies.begin(), m_energies.end(), m_energies.begin(),
                   [](double e) { return std::log(e + kEnergyFloor); });
    for (int c = 0; c < m_options.coefficients; ++c) {
        const double* row = m_cosines.data() + static_cast<std::size_t>(c) * bands;
        double sum = 0.0;
        for (int b = 0; b < bands; ++b)
            sum += row[b] * m_energies[b];
        m_features.values.push_back(static_cast<float>(sum));
    }
}

// Variance is the mean square minus the squared mean, clamped at 0 against rounding. A dimension
// whose variance is at most 1e-12 gets scale 0, so its values become 0. frames must not be 0.
void NormalisingScale(double sum, double squares, std::size_t frames, double& mean, double& scale)
{
    mean = sum / frames;
    const double variance = std::max(0.0, squares / frames - mean * mean);
    scale = variance > 1e-12 ? 1.0 / std::sqrt(variance) : 0.0;
}

// Per dimension over all frames: values 1, 2 and 3 give mean 2 and variance 2/3, and become about
// -1.22, 0 and 1.22.
void NormaliseFeatures(FeatureSequence& features)
{
    const std::size_t frames = features.Frames();
    if (frames == 0)
        return;
    for (int d = 0; d < features.dims; ++d) {
        double sum = 0.0;
        double squares = 0.0;
        for (std::size_t i = 0; i < frames; ++i) {
            const double v = features.Frame(i)[d];
            sum += v;
            squares += v * v;
        }
        double mean = 0.0;
        double scale = 0.0;
        NormalisingScale(sum, squares, frames, mean, scale);
        for (std::size_t i = 0; i < frames; ++i) {
            float& v = features.values[i * features.dims + d];
            v = static_cast<float>((v - mean) * scale);
        }
    }
}
