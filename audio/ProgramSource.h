#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "AudioSource.h"
#include "PlayProgram.h"

// A play program as a source for the audio device: the copies of the range
// with silence between them. At full speed the copies are the range's own
// samples. Slowed, a worker thread stretches the range once, block by block,
// into a buffer that every copy then reads; the device may start on the first
// stretched block, and reading never overtakes the stretching (a late block
// delays the sound rather than dropping any of it).
class ProgramSource : public AudioSource
{
public:
    // `range` holds the range's interleaved frames of `channels` channels.
    ProgramSource(std::shared_ptr<const std::vector<int16_t>> range, int channels,
                  const PlayProgram& program);
    // Stops the stretching and waits for its thread.
    ~ProgramSource() override;
    ProgramSource(const ProgramSource&) = delete;
    ProgramSource& operator=(const ProgramSource&) = delete;

    std::size_t Read(int16_t* out, std::size_t frames) override;
    bool Finished() const override;

    // Frames of one copy ready to be read so far.
    int64_t ReadyFrames() const { return m_ready.load(std::memory_order_acquire); }

private:
    void Stretch();

    std::shared_ptr<const std::vector<int16_t>> m_range;
    int m_channels;
    PlayProgram m_program;
    int64_t m_passFrames;
    int64_t m_pauseFrames;
    int64_t m_totalFrames;

    // One copy as played: the range itself, or the stretched buffer, written
    // by the worker up to m_ready and never reallocated while it runs.
    const int16_t* m_pass = nullptr;
    std::vector<int16_t> m_stretched;
    std::atomic<int64_t> m_ready{0};
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;

    // The audio thread's place in the program.
    std::atomic<int64_t> m_position{0};
};
