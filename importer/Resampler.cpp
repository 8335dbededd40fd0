/*
 * Wraps a libsoxr converter for one channel of 32-bit float samples. The constructor creates a
 * converter only when the two rates differ; without one, Process appends the input unchanged and
 * Finish adds nothing. Process feeds each block through Run, and Finish calls Run with null input
 * so the filter releases the samples it still holds. A failure is kept as text in m_error.
 */
#include "Resampler.h"

#include <cmath>

#include <soxr.h>

struct Resampler::Converter {
    soxr_t handle = nullptr;
    ~Converter()
    {
        if (handle != nullptr)
            soxr_delete(handle);
    }
};

Resampler::Resampler(double inputRate, double outputRate)
{
    if (inputRate == outputRate)
        return;
    // For example, 44100 Hz to 16000 Hz gives about 0.3628, so a block of 1000 samples reserves
    // ceil(362.8) + 1024 = 1387 output slots.
    m_ratio = outputRate / inputRate;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    soxr_t handle = soxr_create(inputRate, outputRate, 1, &error, &io, &quality, nullptr);
    if (handle == nullptr) {
        m_error = std::string("libsoxr: ") + (error != nullptr ? error : "?");
        return;
    }
    m_converter = std::make_unique<Converter>();
    m_converter->handle = handle;
}

Resampler::~Resampler() = default;

void Resampler::Run(const float* in, std::size_t count, std::vector<float>& out)
{
    // Room for this block's output and what the filter may still hold.
    const std::size_t room = static_cast<std::size_t>(std::ceil(count * m_ratio)) + 1024;
    for (;;) {
        const std::size_t before = out.size();
        out.resize(before + room);
        std::size_t used = 0;
        std::size_t made = 0;
        const soxr_error_t error =
            soxr_process(m_converter->handle, in, count, &used, out.data() + before, room, &made);
        // Cuts back to the samples actually made, so `out` never keeps unused zeroed slots.
        out.resize(before + made);
        if (error != nullptr) {
            m_error = std::string("libsoxr: ") + error;
            return;
        }
        // At the end (in == nullptr) the filter is drained in as many rounds
        // as it takes; otherwise whatever input is left goes in again.
        if (in == nullptr) {
            if (made == 0)
                return;
            continue;
        }
        in += used;
        count -= used;
        // Stops once all the input is taken, or when a round neither took nor gave anything, which
        // would otherwise repeat forever.
        if (count == 0 || (used == 0 && made == 0))
            return;
    }
}

void Resampler::Process(const float* in, std::size_t count, std::vector<float>& out)
{
    if (!m_converter) {
        out.insert(out.end(), in, in + count);
        return;
    }
    if (count > 0)
        Run(in, count, out);
}

void Resampler::Finish(std::vector<float>& out)
{
    if (m_converter)
        Run(nullptr, 0, out);
}
