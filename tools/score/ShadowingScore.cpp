// quillaby-score shadowing MODEL.wav ATTEMPT.wav [--script TEXT] [--contours]:
// the window's shadowing comparison of two recordings, as one JSON object.

#include "ScoreCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AudioFileReader.h"
#include "JsonText.h"
#include "ShadowComparison.h"

namespace
{

const char* const kShadowingUsage =
    "Usage: quillaby-score shadowing MODEL.wav ATTEMPT.wav [--script TEXT] [--contours]\n";

// One channel of 16-bit samples together with the file's sample rate.
struct Recording {
    int sampleRate = 0;
    std::vector<int16_t> samples;
};

// The whole file as 16-bit samples of one channel; a message on failure.
std::optional<Recording> ReadRecording(const std::string& path, std::string& problem)
{
    AudioFileReader reader;
    if (!reader.Open(path)) {
        problem = reader.Error();
        return std::nullopt;
    }
    Recording recording;
    recording.sampleRate = reader.SampleRate();
    // Reads blocks of up to 65536 samples until ReadMono returns 0.
    std::vector<float> block(65536);
    for (;;) {
        const std::size_t read = reader.ReadMono(block.data(), block.size());
        if (read == 0)
            break;
        // Floats are scaled by 32768 and clamped before rounding, so 1.0 gives 32767 rather than
        // wrapping around, -1.0 gives -32768, and 0.5 gives 16384.
        for (std::size_t i = 0; i < read; ++i)
            recording.samples.push_back(static_cast<int16_t>(
                std::lround(std::clamp(block[i] * 32768.0f, -32768.0f, 32767.0f))));
    }
    // An error left after the loop means reading stopped early. The partial samples are then
    // discarded, and the error message is returned.
    if (!reader.Error().empty()) {
        problem = reader.Error();
        return std::nullopt;
    }
    return recording;
}

// [[seconds, hertz or null], ...] of a contour on its recording's time axis.
std::string ContourJson(const VoiceAnalysis& voice)
{
    std::string out = "[";
    char time[32];
    for (std::size_t i = 0; i < voice.pitchHz.size(); ++i) {
        // Times are written to the millisecond and pitches rounded to hundredths of a hertz.
        // Frames without pitch (hz of 0 or below) become null.
        std::snprintf(time, sizeof time, "%.3f", voice.FrameTime(i));
        const double hz = voice.pitchHz[i];
        out += (i > 0 ? ",[" : "[") + std::string(time) + "," +
               JsonNumber(hz > 0.0 ? std::optional<double>(std::round(hz * 100.0) / 100.0)
                                   : std::nullopt) +
               "]";
    }
    return out + "]";
}

} // namespace

int RunShadowingScore(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    std::string script;
    bool contours = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "--script" && k + 1 < args.size()) {
            script = args[++k];
        } else if (args[k] == "--contours") {
            contours = true;
        } else if (args[k].rfind("--", 0) == 0 && args[k] != "--") {
            std::fprintf(stderr, "quillaby-score: unknown or incomplete option \"%s\"\n%s",
                         args[k].c_str(), kShadowingUsage);
            return 2;
        } else {
            files.push_back(args[k]);
        }
    }
    // Exactly two files are needed: the model first and the attempt second.
    if (files.size() != 2) {
        std::fputs(kShadowingUsage, stderr);
        return 2;
    }
    Recording recordings[2];
    for (int k = 0; k < 2; ++k) {
        std::string problem;
        const auto recording = ReadRecording(files[k], problem);
        if (!recording) {
            std::fprintf(stderr, "quillaby-score: %s\n", problem.c_str());
            return 1;
        }
        recordings[k] = *recording;
    }
    // Both recordings are analysed by the same ShadowComparison object and then compared.
    ShadowComparison comparison;
    const VoiceAnalysis model = comparison.Analyse(
        recordings[0].samples.data(), recordings[0].samples.size(), recordings[0].sampleRate);
    const VoiceAnalysis attempt = comparison.Analyse(
        recordings[1].samples.data(), recordings[1].samples.size(), recordings[1].sampleRate);
    const ShadowScores scores = ShadowComparison::Compare(model, attempt, script);

    // Rounds to the nearest multiple of step, so 73.46 with a step of 0.1 becomes 73.5. Missing
    // values stay null in the JSON.
    const auto rounded = [](const std::optional<double>& value,
                            double step) -> std::optional<double> {
        if (!value)
            return std::nullopt;
        return std::round(*value / step) * step;
    };
    std::string missing = "[";
    // A size above 1 means something already follows the '[', so a comma is needed before the next
    // part.
    for (const std::string& part : scores.missing)
        missing += (missing.size() > 1 ? "," : "") + JsonString(part);
    missing += "]";
    std::string out =
        "{\"verdict\": " + JsonString(VerdictName(scores.verdict)) +
        ", \"coverage\": " + JsonNumber(rounded(scores.coverage, 0.1)) +
        ", \"missing\": " + missing + ", \"overall\": " + JsonNumber(rounded(scores.overall, 0.1)) +
        ", \"intonation\": " + JsonNumber(rounded(scores.intonation, 0.1)) +
        ", \"rhythm\": " + JsonNumber(rounded(scores.rhythm, 0.1)) +
        ", \"speed_ratio\": " + JsonNumber(rounded(scores.speedRatio, 0.001)) +
        ", \"pitch_offset_semitones\": " + JsonNumber(rounded(scores.pitchOffsetSemitones, 0.01));
    // The two pitch contours are added only when --contours is given.
    if (contours)
        out += ", \"model_pitch\": " + ContourJson(model) +
               ", \"attempt_pitch\": " + ContourJson(attempt);
    out += "}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}
