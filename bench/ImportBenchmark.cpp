// Import benchmarks: a 30-minute MP3 (44.1 kHz stereo) with its transcript
// (goal: 30 s or less on two cores, peak resident memory 400 MB or less) and
// without it (goal: 10 s or less). The talk is made once by espeak-ng and
// sox and kept in the build folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "RecordingImporter.h"
#include "SpokenAudio.h"

namespace fs = std::filesystem;

namespace
{

const fs::path kData = QUILLABY_BENCH_DATA;

// Sentences of 6 to 14 words from a small vocabulary, the same every time:
// about 30 minutes when spoken at 150 words a minute.
std::string Text()
{
    const std::vector<std::string> words = {
        "the",   "a",       "quick",   "brown",   "fox",    "jumps",   "over",   "lazy",
        "dog",   "morning", "teacher", "student", "learns", "english", "every",  "day",
        "when",  "we",      "go",      "to",      "school", "and",     "read",   "books",
        "about", "history", "science", "music",   "travel", "city",    "river",  "mountain",
        "small", "large",   "happy",   "quiet",   "bright", "window",  "garden", "station"};
    std::mt19937 random(1);
    std::string text;
    for (int sentence = 0; sentence < 430; ++sentence) {
        const int count = 6 + static_cast<int>(random() % 9);
        for (int w = 0; w < count; ++w) {
            std::string word = words[random() % words.size()];
            if (w == 0)
                word[0] = static_cast<char>(word[0] - 'a' + 'A');
            text += word + (w + 1 < count ? " " : ". ");
        }
        if (sentence % 5 == 4)
            text += "\n";
    }
    return text;
}

// The talk and its transcript, made on first use.
bool Prepare(fs::path& mp3, fs::path& transcript)
{
    mp3 = kData / "talk-30min.mp3";
    transcript = kData / "talk-30min.txt";
    if (fs::exists(mp3) && fs::exists(transcript))
        return true;
    fs::create_directories(kData);
    const fs::path wav = kData / "talk-30min.wav";
    std::ofstream(transcript) << Text();
    const bool made =
        spoken::Run({"espeak-ng", "-v", "en-us", "-s", "150", "-f", transcript.string(), "-w",
                     wav.string()}) &&
        spoken::Run({"sox", wav.string(), "-r", "44100", "-c", "2", (kData / "part.mp3").string()});
    std::error_code ignored;
    fs::remove(wav, ignored);
    if (made)
        fs::rename(kData / "part.mp3", mp3);
    return made;
}

double PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void Import(benchmark::State& state, bool withTranscript)
{
    fs::path mp3;
    fs::path transcript;
    if (!Prepare(mp3, transcript)) {
        state.SkipWithError("espeak-ng or sox could not make the talk");
        return;
    }
    const fs::path out = kData / "lessons";
    ImportObserver quiet;
    std::size_t lessons = 0;
    for (auto _ : state) {
        fs::remove_all(out);
        const ImportResult result = ImportRecording(
            {mp3.string(), withTranscript ? transcript.string() : "", "", out.string()}, quiet);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        lessons = result.lessons.size();
    }
    fs::remove_all(out);
    state.counters["lessons"] = static_cast<double>(lessons);
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}

void BM_Import30MinutesWithoutTranscript(benchmark::State& state)
{
    Import(state, false);
}
// First, so that its peak memory is its own.
BENCHMARK(BM_Import30MinutesWithoutTranscript)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_Import30MinutesWithTranscript(benchmark::State& state)
{
    Import(state, true);
}
BENCHMARK(BM_Import30MinutesWithTranscript)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
