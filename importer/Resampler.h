#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Converts one channel of samples from one rate to another with libsoxr's
// high-quality filter, block by block. When both rates are equal the samples
// pass through unchanged.
class Resampler
{
public:
    Resampler(double inputRate, double outputRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Empty when the converter could be set up, else what went wrong.
    const std::string& Error() const { return m_error; }
    // Appends to `out` the output that `count` more input samples give.
    void Process(const float* in, std::size_t count, std::vector<float>& out);
    // Ends the input: appends the output still held in the filter.
    void Finish(std::vector<float>& out);

private:
    void Run(const float* in, std::size_t count, std::vector<float>& out);

    struct Converter;
    std::unique_ptr<Converter> m_converter;
    double m_ratio = 1.0;
    std::string m_error;
};
