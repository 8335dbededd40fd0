/*
 * Serves a play program to the audio device, which reads it through Read. At full speed, one copy
 * is the range itself and is all ready at construction. Slowed, the constructor sizes a buffer for
 * one copy and starts a worker that fills it block by block. The worker publishes its progress in
 * m_ready with a release store, and Read loads it with acquire before copying. m_position advances
 * by what each Read writes, and Finished compares it with the program's total.
 */
#include "ProgramSource.h"

#include <algorithm>
#include <cstring>

#include "TimeStretcher.h"

ProgramSource::ProgramSource(std::shared_ptr<const std::vector<int16_t>> range, int channels,
                             const PlayProgram& program)
    : m_range(std::move(range)), m_channels(channels), m_program(program),
      m_passFrames(program.PassFrames()), m_pauseFrames(program.PauseFrames()),
      m_totalFrames(program.TotalFrames())
{
    if (m_program.IsPlainCopy()) {
        m_pass = m_range->data();
        // A plain copy has speed 1.0, so its pass length is the range's own frame count, and every
        // frame is readable at once.
        m_ready = m_passFrames;
        return;
    }
    // The buffer is sized before the worker starts and never resized, so m_pass and the worker's
    // writes keep one address.
    m_stretched.assign(static_cast<std::size_t>(m_passFrames * m_channels), 0);
    m_pass = m_stretched.data();
    // The worker uses `this`, so the destructor must join it before any member goes away.
    m_worker = std::thread([this] { Stretch(); });
}

ProgramSource::~ProgramSource()
{
    // Stretch checks the flag between blocks, so the join waits for at most one block's work.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

void ProgramSource::Stretch()
{
    TimeStretcher stretcher(m_program.sampleFreq, m_channels, m_program.speed);
    const std::size_t frames = static_cast<std::size_t>(m_program.rangeFrames);
    std::vector<int16_t> out;
    out.reserve(4 * TimeStretcher::kBlockFrames * m_channels);
    int64_t ready = 0;
    // Only the block that reaches the range's end is marked last, which makes the stretcher flush
    // its tail.
    for (std::size_t done = 0; done < frames && !m_cancel;) {
        const std::size_t n = std::min(TimeStretcher::kBlockFrames, frames - done);
        out.clear();
        stretcher.Process(m_range->data() + done * m_channels, n, done + n == frames, out);
        done += n;
        // Output beyond one copy's length is dropped, so the buffer is never overrun.
        const int64_t room = m_passFrames - ready;
        const int64_t got = std::min<int64_t>(room, static_cast<int64_t>(out.size()) / m_channels);
        std::copy_n(out.begin(), got * m_channels, m_stretched.begin() + ready * m_channels);
        ready += got;
        // The release store makes the copied samples visible before the new count.
        m_ready.store(ready, std::memory_order_release);
    }
}

std::size_t ProgramSource::Read(int16_t* out, std::size_t frames)
{
    int64_t position = m_position.load(std::memory_order_relaxed);
    // `ready` is read once per call; frames stretched meanwhile wait for the next Read.
    const int64_t ready = m_ready.load(std::memory_order_acquire);
    const int64_t period = m_passFrames + m_pauseFrames;
    std::size_t written = 0;
    // With an empty period nothing is written, and the loop cannot spin.
    while (written < frames && period > 0) {
        if (m_totalFrames >= 0 && position >= m_totalFrames)
            break;
        // For example, with a 2000-frame copy and a 1000-frame pause, position 2500 lies 500
        // frames into the pause.
        const int64_t into = position % period;
        const int64_t wanted = static_cast<int64_t>(frames - written);
        int64_t n = 0;
        if (into < m_passFrames) {
            // For example, 500 frames into a copy with only 300 ready, n is negative. Read then
            // returns fewer frames than asked, and the position stays where it is.
            n = std::min(wanted, std::min(ready, m_passFrames) - into);
            if (n <= 0)
                break; // the stretching is behind: wait for it
            std::memcpy(out + written * m_channels, m_pass + into * m_channels,
                        static_cast<std::size_t>(n * m_channels) * sizeof(int16_t));
        } else {
            n = std::min(wanted, period - into);
            std::memset(out + written * m_channels, 0,
                        static_cast<std::size_t>(n * m_channels) * sizeof(int16_t));
        }
        written += static_cast<std::size_t>(n);
        position += n;
    }
    m_position.store(position, std::memory_order_relaxed);
    return written;
}

bool ProgramSource::Finished() const
{
    // A program that plays until stopped is never finished.
    return m_totalFrames >= 0 && m_position.load(std::memory_order_relaxed) >= m_totalFrames;
}
