// Any bytes as a recording to import: the reader either refuses it with a
// message or gives samples that the resampler and the 16-bit conversion turn
// into lesson samples, without undefined behaviour on the way (NaN and
// infinite float samples included).

#include "AudioFileReader.h"
#include "FuzzInput.h"
#include "Resampler.h"
#include "SampleQuantizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// The import's lesson rate; a long file is read only this far.
constexpr double kLessonRate = 16000.0;
constexpr std::size_t kMostFrames = 1 << 18;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzInput(data, size, ".audio");
    if (path.empty())
        return 0;
    AudioFileReader reader;
    if (!reader.Open(path)) {
        Require(!reader.Error().empty(), "a refused file has a message");
        return 0;
    }
    Require(reader.SampleRate() > 0 && reader.Channels() > 0, "an opened file has a format");
    Resampler resampler(reader.SampleRate(), kLessonRate);
    if (!resampler.Error().empty())
        return 0;
    std::vector<float> block(4096);
    std::vector<float> resampled;
    std::size_t total = 0;
    while (total < kMostFrames) {
        const std::size_t got = reader.ReadMono(block.data(), block.size());
        if (got == 0)
            break;
        Require(got <= block.size(), "no more frames than asked for");
        for (std::size_t i = 0; i < got; ++i)
            Require(std::isfinite(block[i]), "samples are finite");
        resampler.Process(block.data(), got, resampled);
        total += got;
    }
    resampler.Finish(resampled);
    float peak = 0.0f;
    for (const float s : resampled)
        peak = std::max(peak, std::fabs(s));
    SampleQuantizer quantizer(SampleQuantizer::GainForPeak(peak));
    std::vector<int16_t> values(resampled.size());
    quantizer.Convert(resampled.data(), values.data(), resampled.size());
    return 0;
}
