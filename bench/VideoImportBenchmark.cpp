// Video benchmarks: a 45-minute MP4 (H.264 640x360 at 25 frames a second, a
// still picture; AAC 48 kHz stereo speech; English and Japanese mov_text
// subtitles, each sentence over two cues). Goal for the whole import of such a video:
// 30 s or less, peak resident memory 150 MB or less. BM_Import45MinuteVideo
// runs the whole import (run it alone, with --benchmark_filter, for its own
// peak); the others measure its decoding part: the audio read to one channel
// at the lessons' rate, and the two subtitle streams read into sentences
// with translations. The video is
// made once with espeak-ng and ffmpeg and kept in the build folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "AudioFileReader.h"
#include "CueSentences.h"
#include "MediaDecoder.h"
#include "RecordingImporter.h"
#include "SpokenAudio.h"
#include "SubtitleReader.h"

namespace fs = std::filesystem;

namespace
{

// Everything the benchmarks make or read lives in this folder, which the build names.
const fs::path kData = QUILLABY_BENCH_DATA;
constexpr int kMinutes = 45;
constexpr int kLessonRate = 44100;

// Formats milliseconds as an SRT time HH:MM:SS,mmm, e.g. 3723456 gives 01:02:03,456.
std::string SrtTime(int ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return text;
}

// kSentences and kTranslations are matched by index (k % 3), in the order the spoken text says
// them.
const char* const kSentences[] = {"Every morning the students walk to the station.",
                                  "The teacher reads a book about the history of music.",
                                  "We travel to the city."};
const char* const kTranslations[] = {"毎朝、学生たちは駅まで歩く。", "先生は音楽の歴史の本を読む。",
                                     "私たちは街へ行く。"};

// The subtitles of the talk, whose `loopSeconds` of speech (the three
// sentences said 60 times) repeat to the video's end: each sentence over two
// cues, its time shared out by characters, and its translation in one cue.
void WriteSubtitles(const fs::path& english, const fs::path& japanese, double loopSeconds)
{
    std::ofstream en(english);
    std::ofstream ja(japanese);
    // The loop's speech time is shared out over all characters of the 60 repetitions: the three
    // sentences have 47, 52 and 22 characters, so 7260 in all, and a 300 s loop would give about
    // 41 ms per character.
    double characters = 0;
    for (const char* sentence : kSentences)
        characters += 60.0 * std::string(sentence).size();
    const double perCharacter = loopSeconds / characters;
    int cue = 0;
    int translation = 0;
    // The outer loop starts the 180-sentence cycle again until 45 minutes are covered; the inner
    // test stops part-way through a cycle at the end.
    for (double at = 0; at < kMinutes * 60;) {
        for (int k = 0; k < 180 && at < kMinutes * 60; ++k) {
            const std::string sentence = kSentences[k % 3];
            // The English cue is split at the first space at or after the middle: "Every morning
            // the students walk to the station." (47 characters) searches from index 23, finds the
            // space at 26, and gives "Every morning the students" and "walk to the station."
            const std::size_t cut = sentence.find(' ', sentence.size() / 2);
            const double middle = at + cut * perCharacter;
            const double end = at + sentence.size() * perCharacter;
            const auto ms = [](double t) { return static_cast<int>(t * 1000); };
            // Two consecutive SRT numbers per sentence, so the English file counts twice as many
            // cues as the Japanese one.
            const int first = ++cue;
            const int second = ++cue;
            en << first << "\n"
               << SrtTime(ms(at)) << " --> " << SrtTime(ms(middle)) << "\n"
               << sentence.substr(0, cut) << "\n\n"
               << second << "\n"
               << SrtTime(ms(middle)) << " --> " << SrtTime(ms(end)) << "\n"
               << sentence.substr(cut + 1) << "\n\n";
            ja << ++translation << "\n"
               << SrtTime(ms(at)) << " --> " << SrtTime(ms(end)) << "\n"
               << kTranslations[k % 3] << "\n\n";
            // Sentences follow each other with no gap, as the spoken loop has none.
            at = end;
        }
    }
}

// Makes the video once and reuses it afterwards: espeak-ng speaks the text to a WAV file, whose
// length times the subtitles, and ffmpeg loops that speech under a still picture for 45 minutes.
// Returns false when either tool fails.
bool Prepare(fs::path& video)
{
    video = kData / "talk-45min-spoken.mp4";
    if (fs::exists(video))
        return true;
    fs::create_directories(kData);
    const fs::path text = kData / "talk-5min.txt";
    const fs::path wav = kData / "talk-5min.wav";
    const fs::path english = kData / "talk-45min-spoken.en.srt";
    const fs::path japanese = kData / "talk-45min-spoken.ja.srt";
    {
        // The stream is closed at the end of its block, so the text is complete on disk before
        // espeak-ng reads it.
        std::ofstream out(text);
        for (int i = 0; i < 60; ++i)
            out << "Every morning the students walk to the station. The teacher reads a book "
                   "about the history of music. We travel to the city.\n";
    }
    const fs::path part = kData / "part.mp4";
    if (!spoken::Run(
            {"espeak-ng", "-v", "en-us", "-s", "150", "-f", text.string(), "-w", wav.string()}))
        return false;
    AudioFileReader speech;
    if (!speech.Open(wav.string()))
        return false;
    // Loop length in seconds is the WAV's declared frame count over its rate.
    WriteSubtitles(english, japanese,
                   static_cast<double>(speech.DeclaredFrames()) / speech.SampleRate());
    // The -map order fixes the output streams as video 0, audio 1, English subtitles 2 and
    // Japanese subtitles 3, the indexes the subtitle benchmark reads.
    const bool made = spoken::Run({"ffmpeg",
                                   "-hide_banner",
                                   "-loglevel",
                                   "error",
                                   "-nostdin",
                                   "-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "color=c=navy:s=640x360:r=25",
                                   "-stream_loop",
                                   "-1",
                                   "-i",
                                   wav.string(),
                                   "-i",
                                   english.string(),
                                   "-i",
                                   japanese.string(),
                                   "-map",
                                   "0:v",
                                   "-map",
                                   "1:a",
                                   "-map",
                                   "2",
                                   "-map",
                                   "3",
                                   "-t",
                                   std::to_string(kMinutes * 60),
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "ultrafast",
                                   "-tune",
                                   "stillimage",
                                   "-c:a",
                                   "aac",
                                   "-ar",
                                   "48000",
                                   "-ac",
                                   "2",
                                   "-b:a",
                                   "128k",
                                   "-c:s",
                                   "mov_text",
                                   "-metadata:s:s:0",
                                   "language=eng",
                                   "-metadata:s:s:1",
                                   "language=jpn",
                                   part.string()});
    // The WAV file is removed whether ffmpeg succeeded or not.
    std::error_code ignored;
    fs::remove(wav, ignored);
    // ffmpeg writes to part.mp4 and the file gets the final name only on success, so the exists()
    // test at the top never accepts a half-written video.
    if (made)
        fs::rename(part, video);
    return made;
}

// ru_maxrss is the peak of the whole process so far, in kilobytes on Linux, hence divided by 1024
// for megabytes; a benchmark run after another reports the larger of the two peaks.
double PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Decodes the whole audio track to mono at 44.1 kHz in 64 Ki-sample blocks and counts the samples.
void BM_DecodeAudioOf45MinuteVideo(benchmark::State& state)
{
    fs::path video;
    if (!Prepare(video)) {
        state.SkipWithError("espeak-ng or ffmpeg could not make the video");
        return;
    }
    long long samples = 0;
    for (auto _ : state) {
        MediaDecoder decoder;
        MediaDecodeOptions options;
        options.outputRate = kLessonRate;
        if (!decoder.Open(video.string(), options)) {
            state.SkipWithError(decoder.Error().c_str());
            return;
        }
        std::vector<float> block(1 << 16);
        samples = 0;
        // ReadMono returning 0 ends the loop; the Error() check after it tells a finished read
        // from a failed one.
        while (const std::size_t n = decoder.ReadMono(block.data(), block.size()))
            samples += static_cast<long long>(n);
        if (!decoder.Error().empty()) {
            state.SkipWithError(decoder.Error().c_str());
            return;
        }
    }
    // A complete 45-minute track gives 119,070,000 samples, which this turns back into 45 minutes.
    state.counters["audio_minutes"] = samples / double(kLessonRate) / 60.0;
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
// First, so that its peak memory is its own.
BENCHMARK(BM_DecodeAudioOf45MinuteVideo)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_SubtitlesOf45MinuteVideoToSentences(benchmark::State& state)
{
    fs::path video;
    if (!Prepare(video)) {
        state.SkipWithError("espeak-ng or ffmpeg could not make the video");
        return;
    }
    // Splits text after each '.' that ends the text or is followed by a space, e.g. "A b. C d."
    // gives "A b." and "C d."; start skips the period and its space, and trailing text with no
    // closing period is not returned.
    const auto split = [](const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '.' && (i + 1 == text.size() || text[i + 1] == ' ')) {
                out.push_back(text.substr(start, i + 1 - start));
                start = i + 2;
            }
        return out;
    };
    std::size_t sentences = 0;
    int unpaired = 0;
    for (auto _ : state) {
        std::vector<SubtitleCue> english;
        std::vector<SubtitleCue> japanese;
        std::string error;
        // Streams 2 and 3 are the English and Japanese subtitles in the order Prepare mapped them;
        // both reads share `error`, so it names whichever failed.
        if (!ReadSubtitleStream(video.string(), 2, english, error) ||
            !ReadSubtitleStream(video.string(), 3, japanese, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The English cues are tidied and joined into sentences with the split rule above; the
        // Japanese cues are then paired with those sentences, and the count left without a pair is
        // reported.
        std::vector<CueSentence> placed = CuesToSentences(TidyCues(english), split);
        unpaired = PairTranslations(placed, japanese);
        sentences = placed.size();
    }
    state.counters["sentences"] = static_cast<double>(sentences);
    state.counters["unpaired"] = unpaired;
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_SubtitlesOf45MinuteVideoToSentences)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// An import observer that ignores progress and never cancels, so the import runs to its end.
class QuietImport : public ImportObserver
{
public:
    void Progress(const std::string&, double) override {}
    bool Cancelled() override { return false; }
};

void BM_Import45MinuteVideo(benchmark::State& state)
{
    fs::path video;
    if (!Prepare(video)) {
        state.SkipWithError("espeak-ng or ffmpeg could not make the video");
        return;
    }
    // The output folder is removed before each import and after the last, so no earlier lessons
    // stay in it or on disk.
    const fs::path out = kData / "talk-45min-lessons";
    ImportResult result;
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove_all(out, ignored);
        ImportRequest request;
        request.audio = video.string();
        request.output = out.string();
        QuietImport quiet;
        // The whole import from the video file to lessons in `out`, with default settings apart
        // from these two paths.
        result = ImportRecording(request, quiet);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            return;
        }
    }
    std::error_code ignored;
    fs::remove_all(out, ignored);
    state.counters["lessons"] = static_cast<double>(result.lessons.size());
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_Import45MinuteVideo)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
