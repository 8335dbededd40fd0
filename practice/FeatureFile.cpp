/*
 * Stores feature frames in an unnamed temporary file while keeping each dimension's sum and sum of
 * squares, then reads them back normalised. Frames arrive through Append or Store. Normalise must
 * follow the last append: it flushes the stdio buffer, which pread bypasses, and it fixes the mean
 * and scale that Read applies. FeatureWindow keeps a sliding buffer over a FeatureFile; on each
 * Load it moves the frames it keeps to the front and reads ahead. A write or read error sets
 * m_failed, after which Read returns zeros.
 */
#include "FeatureFile.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

FeatureFile::FeatureFile(const std::string& folder)
{
    if (!folder.empty()) {
        // O_TMPFILE makes a file with no name in the folder, which disappears once closed. If that
        // fails, tmpfile() is used instead.
        const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_file = fdopen(fd, "w+b");
            // fdopen did not take ownership of the descriptor, so it is closed here.
            if (m_file == nullptr)
                close(fd);
        }
    }
    if (m_file == nullptr)
        m_file = std::tmpfile();
    m_failed = m_file == nullptr;
}

FeatureFile::~FeatureFile()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool FeatureFile::Append(const FeatureSequence& part)
{
    const std::size_t frames = part.Frames();
    // An empty part is not an error: the result reports whether earlier writes succeeded.
    if (m_failed || frames == 0)
        return !m_failed;
    if (m_frames == 0) {
        m_dims = part.dims;
        m_hopSeconds = part.hopSeconds;
        m_sum.assign(m_dims, 0.0);
        m_squares.assign(m_dims, 0.0);
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const float* frame = part.Frame(i);
        for (int d = 0; d < m_dims; ++d) {
            const double v = frame[d];
            m_sum[d] += v;
            m_squares[d] += v * v;
        }
    }
    // Frames are written one after another as raw floats, so frame i starts at byte i * dims *
    // sizeof(float).
    if (std::fwrite(part.values.data(), sizeof(float), part.values.size(), m_file) !=
        part.values.size())
        m_failed = true;
    m_frames += frames;
    return !m_failed;
}

bool FeatureFile::Store(SpectralFeatures& features, bool all)
{
    // Writes only batches of at least 64K values unless all is set, so the last call needs all set
    // to empty the features.
    if (!all && features.Features().values.size() < 64 * 1024)
        return !m_failed;
    return Append(features.TakeMade());
}

void FeatureFile::Normalise()
{
    // pread reads the descriptor directly, so buffered writes must reach the file first.
    if (m_file != nullptr && std::fflush(m_file) != 0)
        m_failed = true;
    m_mean.assign(m_dims, 0.0);
    m_scale.assign(m_dims, 1.0);
    // With no frames, the mean stays 0 and the scale 1.
    if (m_frames == 0)
        return;
    for (int d = 0; d < m_dims; ++d)
        NormalisingScale(m_sum[d], m_squares[d], m_frames, m_mean[d], m_scale[d]);
}

void FeatureFile::Read(std::size_t first, std::size_t count, float* to) const
{
    const std::size_t values = count * static_cast<std::size_t>(m_dims);
    const std::size_t bytes = values * sizeof(float);
    std::size_t done = 0;
    while (!m_failed && done < bytes) {
        // pread may return fewer bytes than asked for, so the loop continues at the later offset.
        // A return of 0 (end of file) or an error marks failure.
        const ssize_t got = pread(fileno(m_file), reinterpret_cast<char*>(to) + done, bytes - done,
                                  static_cast<off_t>(first * m_dims * sizeof(float) + done));
        if (got <= 0)
            m_failed = true;
        else
            done += static_cast<std::size_t>(got);
    }
    if (m_failed) {
        std::fill(to, to + values, 0.0f);
        return;
    }
    // Before Normalise has run, values are returned raw.
    if (m_mean.empty())
        return;
    for (std::size_t i = 0; i < values; i += m_dims)
        for (int d = 0; d < m_dims; ++d)
            to[i + d] = static_cast<float>((to[i + d] - m_mean[d]) * m_scale[d]);
}

// Capacity is the window plus at least 4096 frames of read-ahead: a window of 100 gives 4196. The
// buffer never holds more frames than the file.
FeatureWindow::FeatureWindow(const FeatureFile& file, std::size_t window)
    : dims(file.Dims()), hopSeconds(file.HopSeconds()), m_file(file),
      m_window(std::max<std::size_t>(window, 1)),
      m_capacity(m_window + std::max<std::size_t>(m_window, 4096)),
      m_buffer(std::min(m_capacity, file.Frames()) * static_cast<std::size_t>(dims))
{
}

void FeatureWindow::Load(std::size_t i)
{
    // Keep the frames that may still be asked for, then read ahead.
    std::size_t keep = i + 1 > m_window ? i + 1 - m_window : 0;
    // With i = 5000 and a window of 100, frames from 4901 on are kept, clamped into the buffered
    // range.
    keep = std::min(std::max(keep, m_begin), m_end);
    const std::size_t row = static_cast<std::size_t>(dims);
    // Source and destination overlap, which memmove allows.
    std::memmove(m_buffer.data(), m_buffer.data() + (keep - m_begin) * row,
                 (m_end - keep) * row * sizeof(float));
    m_begin = keep;
    // Refills from m_end up to m_capacity frames past the new m_begin.
    const std::size_t end = std::min(Frames(), m_begin + m_capacity);
    m_file.Read(m_end, end - m_end, m_buffer.data() + (m_end - m_begin) * row);
    m_end = end;
}
