#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Short-time spectral features of a recording: mel-frequency cepstral
// coefficients, one vector per hop. Two recordings compared by these features
// may have different sampling rates: the window lasts the same time at every
// rate and the mel bands are placed in Hz, so the same sound gives the same
// vectors (within the bands that both rates can hold).
struct FeatureOptions {
    double hopSeconds = 0.010;
    // The window is the smallest power of two of samples lasting at least
    // this long (1024 samples at 44.1 kHz, 512 at 22.05 kHz: 23.2 ms each).
    double minWindowSeconds = 0.020;
    int bands = 24;
    int coefficients = 13; // c0 (the level) and c1 .. c12
    double lowHz = 100.0;
    double highHz = 5000.0; // lowered to the Nyquist frequency when above it
};

// Feature vectors, frame by frame: `values` holds Frames() rows of `dims`.
struct FeatureSequence {
    int dims = 0;
    double hopSeconds = 0.0;
    std::vector<float> values;

    std::size_t Frames() const
    {
        return dims > 0 ? values.size() / static_cast<std::size_t>(dims) : 0;
    }
    const float* Frame(std::size_t i) const
    {
        return values.data() + i * static_cast<std::size_t>(dims);
    }
};

// Triangular bands equally spaced on the mel scale between two frequencies,
// placed in Hz, applied to a power spectrum of `fftSize` points.
class MelFilterbank
{
public:
    MelFilterbank(int fftSize, int sampleRate, int bands, double lowHz, double highHz);

    int Bands() const { return static_cast<int>(m_bands.size()); }
    // energies[b] = the weighted sum of power[k] over band b's bins, for each
    // band. power: fftSize / 2 + 1 values.
    void Apply(const double* power, double* energies) const;

private:
    struct Band {
        int firstBin = 0;
        std::vector<double> weights;
    };
    std::vector<Band> m_bands;
};

// Computes the features of samples that arrive in blocks of any size, so a
// recording of any length never has to be held whole. Samples are in full
// scale units (float: -1 .. 1; 16-bit values are divided by 32768). Frame i
// starts at sample round(i * hop * rate); Finish pads the end with silence so
// that every sample is covered by the start of a frame.
class SpectralFeatures
{
public:
    explicit SpectralFeatures(int sampleRate, const FeatureOptions& options = {});

    void Add(const float* samples, std::size_t count);
    void Add(const int16_t* samples, std::size_t count);
    void Finish();

    int WindowLength() const { return m_window; }
    // The window length in samples at `sampleRate`.
    static int WindowLengthFor(int sampleRate, const FeatureOptions& options);
    const FeatureSequence& Features() const { return m_features; }
    FeatureSequence TakeFeatures();
    // The frames made so far, taken out so that they need not stay in
    // memory; the frames made later follow them.
    FeatureSequence TakeMade();

private:
    template <typename T> void AddSamples(const T* samples, std::size_t count, double scale);
    long long FrameStart(std::size_t frame) const;
    void ComputeReadyFrames(bool finishing);
    void ComputeFrame(const float* samples);
    void ComputeFramePair(const float* x, const float* y);
    // The features of the power spectrum in m_power, appended.
    void AppendFeatures();

    int m_sampleRate;
    FeatureOptions m_options;
    int m_window;
    MelFilterbank m_filterbank;
    // Samples from m_pendingStart on that a frame still needs.
    std::vector<float> m_pending;
    long long m_pendingStart = 0;
    long long m_received = 0;
    FeatureSequence m_features;
    // Frames taken out by TakeMade.
    std::size_t m_taken = 0;
    // Work arrays of one frame, sized once.
    std::vector<double> m_re, m_im, m_power, m_secondPower, m_energies;
    std::vector<double> m_cosines; // the DCT-II table, coefficients x bands
};

// Scales each dimension to mean 0 and standard deviation 1 over the whole
// sequence, so that recordings of a different level, microphone or voice
// compare. A dimension that never changes becomes 0.
void NormaliseFeatures(FeatureSequence& features);

// The mean of a dimension and the factor that brings its standard deviation
// to 1 (0 when it never changes), from the sum and the sum of squares of its
// `frames` values.
void NormalisingScale(double sum, double squares, std::size_t frames, double& mean, double& scale);
