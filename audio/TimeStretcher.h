#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace RubberBand
{
class RubberBandStretcher;
}

// Slower playback that keeps the pitch, on Rubber Band's R3 ("finer") engine
// in its real-time mode: the input goes in block by block and the output of
// each block is available at once, so playback can start on the first block
// instead of waiting for the whole range. The engine runs with its short
// window: on one core the standard window stretches 44.1 kHz speech to 50 %
// at only about 10x real time, the short one at about 30x, with speech
// still clean at the speeds offered (50 to 100 %). Samples are interleaved signed
// 16-bit frames of `channels` channels.
//
// The stretcher's own delay is compensated (its preferred start padding goes
// in first, its start delay is dropped from the output), so the output lines
// up with the input, and once the last block is in, exactly
// OutputFrames(input frames) frames have come out.
class TimeStretcher
{
public:
    // `speed` is the playing speed, 0.25 … 1.0 (0.5 doubles the duration).
    TimeStretcher(int sampleFreq, int channels, double speed);
    ~TimeStretcher();
    TimeStretcher(const TimeStretcher&) = delete;
    TimeStretcher& operator=(const TimeStretcher&) = delete;

    // The frames that `inputFrames` frames become at `speed`, rounded.
    static int64_t OutputFrames(int64_t inputFrames, double speed);

    // Stretches `frames` more frames and appends what is ready to `out`;
    // `last` ends the input, after which the rest of the output is appended
    // and further calls append nothing.
    void Process(const int16_t* in, std::size_t frames, bool last, std::vector<int16_t>& out);

    // The frames Process takes at most in one go inside; larger blocks are split.
    static constexpr std::size_t kBlockFrames = 1024;

private:
    void Drain(std::vector<int16_t>& out);
    void Append(std::size_t frames, std::vector<int16_t>& out);

    std::unique_ptr<RubberBand::RubberBandStretcher> m_stretcher;
    int m_channels;
    double m_speed;
    int64_t m_inputFrames = 0;
    int64_t m_outputFrames = 0; // appended to the caller's output so far
    std::size_t m_toDrop = 0;   // the stretcher's start delay still to discard
    bool m_finished = false;
    std::vector<std::vector<float>> m_in;  // one block per channel
    std::vector<std::vector<float>> m_out; // one block per channel
    std::vector<const float*> m_inPointers;
    std::vector<float*> m_outPointers;
};
