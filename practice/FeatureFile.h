#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "SpectralFeatures.h"

// A feature sequence kept in an unnamed temporary file instead of memory:
// appended as it is made, then read back in order through FeatureWindow.
// Reads give the values NormaliseFeatures would have made once Normalise
// has been called.
class FeatureFile
{
public:
    // The file goes in `folder`, or in the system's temporary folder when
    // that is empty or cannot hold it.
    explicit FeatureFile(const std::string& folder = {});
    ~FeatureFile();
    FeatureFile(const FeatureFile&) = delete;
    FeatureFile& operator=(const FeatureFile&) = delete;

    // Adds the frames of `part` (all parts of the same dims). False when
    // they could not be written.
    bool Append(const FeatureSequence& part);
    // Moves the frames `features` has made here, once there are some
    // thousands of them (all of them when `all`). False as Append.
    bool Store(SpectralFeatures& features, bool all);
    // Scales each dimension to mean 0 and standard deviation 1 over all the
    // frames appended, as NormaliseFeatures does; no frames follow.
    void Normalise();

    std::size_t Frames() const { return m_frames; }
    int Dims() const { return m_dims; }
    double HopSeconds() const { return m_hopSeconds; }
    // Frames [first, first + count) into `to`; zeros (and Failed()) when the
    // file could not be read.
    void Read(std::size_t first, std::size_t count, float* to) const;
    // True once a write or a read went wrong.
    bool Failed() const { return m_failed; }

private:
    std::FILE* m_file = nullptr;
    int m_dims = 0;
    double m_hopSeconds = 0.0;
    std::size_t m_frames = 0;
    std::vector<double> m_sum, m_squares, m_mean, m_scale;
    mutable bool m_failed = false;
};

// Frames of a FeatureFile read in order: frame i may be asked for as long
// as no frame `window` or more beyond it has been; a pointer returned stays
// valid until the next call.
class FeatureWindow
{
public:
    FeatureWindow(const FeatureFile& file, std::size_t window);

    std::size_t Frames() const { return m_file.Frames(); }
    const float* Frame(std::size_t i)
    {
        if (i >= m_end)
            Load(i);
        return m_buffer.data() + (i - m_begin) * static_cast<std::size_t>(dims);
    }

    const int dims;
    const double hopSeconds;

private:
    void Load(std::size_t i);

    const FeatureFile& m_file;
    std::size_t m_window;
    std::size_t m_capacity;
    std::vector<float> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};
