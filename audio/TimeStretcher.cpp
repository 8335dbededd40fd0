/*
 * Slows interleaved 16-bit audio without changing its pitch, using a Rubber Band stretcher.
 * Process splits the input into blocks and deinterleaves each into float channels in m_in. It
 * feeds each block to the stretcher, then Drain hands whatever is ready to Append. Append drops
 * the start delay, caps the output at OutputFrames of the input so far, and interleaves it back.
 * After the last block, any shortfall is padded with silence. The constructor feeds silent padding
 * first, so the earliest samples come out whole.
 */
#include "TimeStretcher.h"

#include <algorithm>
#include <cmath>

#include <rubberband/RubberBandStretcher.h>

namespace
{

using RubberBand::RubberBandStretcher;

constexpr RubberBandStretcher::Options kOptions = RubberBandStretcher::OptionProcessRealTime |
                                                  RubberBandStretcher::OptionEngineFiner |
                                                  RubberBandStretcher::OptionWindowShort;

// These pointers stay valid because m_in and m_out are declared, and so built, before the pointer
// vectors, and are never resized afterwards.
template <typename T> std::vector<T*> Pointers(std::vector<std::vector<float>>& blocks)
{
    std::vector<T*> pointers(blocks.size());
    std::transform(blocks.begin(), blocks.end(), pointers.begin(),
                   [](std::vector<float>& block) { return block.data(); });
    return pointers;
}

int16_t ToSample(float value)
{
    // For example, 0.5 becomes 16384, 1.0 clamps to 32767, and -1.0 becomes -32768.
    const float scaled = std::round(value * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

// The time ratio is the inverse of the speed: speed 0.5 gives ratio 2.0, a doubled duration. The
// pitch scale of 1.0 keeps the pitch.
TimeStretcher::TimeStretcher(int sampleFreq, int channels, double speed)
    : m_stretcher(std::make_unique<RubberBandStretcher>(static_cast<std::size_t>(sampleFreq),
                                                        static_cast<std::size_t>(channels),
                                                        kOptions, 1.0 / speed, 1.0)),
      m_channels(channels), m_speed(speed),
      m_in(static_cast<std::size_t>(channels), std::vector<float>(kBlockFrames)),
      m_out(static_cast<std::size_t>(channels), std::vector<float>(kBlockFrames)),
      m_inPointers(Pointers<const float>(m_in)), m_outPointers(Pointers<float>(m_out))
{
    // Quiet: the library would otherwise write to stderr.
    m_stretcher->setDebugLevel(0);
    // Every process call, both padding and Process, is split to at most kBlockFrames, the limit
    // declared here.
    m_stretcher->setMaxProcessSize(kBlockFrames);
    // Padding the start lets the first samples come out whole; the delay it
    // causes is then dropped from the output.
    std::size_t pad = m_stretcher->getPreferredStartPad();
    // Append counts this delay down across the first retrieved batches.
    m_toDrop = m_stretcher->getStartDelay();
    // The padding fed to the stretcher is silence.
    for (auto& block : m_in)
        std::fill(block.begin(), block.end(), 0.0f);
    while (pad > 0) {
        const std::size_t n = std::min(pad, kBlockFrames);
        m_stretcher->process(m_inPointers.data(), n, false);
        pad -= n;
    }
}

TimeStretcher::~TimeStretcher() = default;

int64_t TimeStretcher::OutputFrames(int64_t inputFrames, double speed)
{
    // For example, 1000 frames at 0.75 give 1333.33, rounded to 1333.
    return std::llround(static_cast<double>(inputFrames) / speed);
}

void TimeStretcher::Process(const int16_t* in, std::size_t frames, bool last,
                            std::vector<int16_t>& out)
{
    // Once the last block is in, further calls append nothing.
    if (m_finished)
        return;
    std::size_t done = 0;
    // A do-while still makes one process call when `frames` is 0. An empty last call therefore
    // still flushes the stretcher.
    do {
        const std::size_t n = std::min(frames - done, kBlockFrames);
        for (std::size_t c = 0; c < m_in.size(); ++c)
            for (std::size_t i = 0; i < n; ++i)
                m_in[c][i] = in[(done + i) * m_channels + c] / 32768.0f;
        done += n;
        m_inputFrames += static_cast<int64_t>(n);
        // Only the sub-block that ends a last call is marked final.
        const bool final = last && done == frames;
        m_stretcher->process(m_inPointers.data(), n, final);
        Drain(out);
    } while (done < frames);
    if (!last)
        return;
    // Whatever the stretcher's rounding, the output is as long as promised.
    const int64_t wanted = OutputFrames(m_inputFrames, m_speed);
    // For example, if 1333 frames are wanted and 1320 came out, 13 silent frames of every channel
    // are appended.
    if (m_outputFrames < wanted)
        out.insert(out.end(), static_cast<std::size_t>(wanted - m_outputFrames) * m_channels, 0);
    m_finished = true;
}

void TimeStretcher::Drain(std::vector<int16_t>& out)
{
    for (;;) {
        const int available = m_stretcher->available();
        // Zero or less means there is no output now, so draining stops until more input goes in.
        if (available <= 0)
            return;
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(available), kBlockFrames);
        const std::size_t got = m_stretcher->retrieve(m_outPointers.data(), n);
        if (got == 0)
            return;
        Append(got, out);
    }
}

void TimeStretcher::Append(std::size_t frames, std::vector<int16_t>& out)
{
    // For example, with 300 frames of delay left and 1024 retrieved, frames 0 to 299 are dropped
    // and the delay left is 0.
    std::size_t from = std::min(frames, m_toDrop);
    m_toDrop -= from;
    // Never more than promised: the tail of the last block may overshoot.
    const int64_t limit = OutputFrames(m_inputFrames, m_speed);
    const int64_t room = std::max<int64_t>(0, limit - m_outputFrames);
    // For example, with a limit of 2000, 1900 frames already out and 1024 retrieved, only 100 are
    // kept.
    const std::size_t to = std::min<std::size_t>(frames, from + static_cast<std::size_t>(room));
    for (std::size_t i = from; i < to; ++i)
        for (int c = 0; c < m_channels; ++c)
            out.push_back(ToSample(m_out[static_cast<std::size_t>(c)][i]));
    m_outputFrames += static_cast<int64_t>(to > from ? to - from : 0);
}
