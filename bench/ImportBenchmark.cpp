// Import benchmarks: a 30-minute MP3 (44.1 kHz stereo) with its transcript
// (goal: 30 s or less on two cores, peak resident memory 400 MB or less) and
// without it (goal: 10 s or less), and the import with its transcript set
// against the work it cannot avoid, measured in the same run: sox decoding
// the MP3 and espeak-ng speaking the transcript (goal: the import's CPU time
// at most 1.5 times theirs, its temporary space at most the finished
// lessons). The talk is made once by espeak-ng and sox and kept in the build
// folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "ImportObserver.h"
#include "StagingFolder.h"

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

// User plus system CPU time, in seconds, of this process or of its children
// that have ended.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// The bytes of the files in `folder` and below.
double FolderBytes(const fs::path& folder)
{
    double bytes = 0.0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file(error))
            bytes += static_cast<double>(it->file_size(error));
    return bytes;
}

// Notes the largest size the import's temporary folder reaches, looked at
// every tenth of a second.
class TemporarySpace : public ImportObserver
{
public:
    explicit TemporarySpace(const fs::path& destination)
        : m_parent(destination.parent_path()), m_prefix(StagingFolder::Prefix(destination))
    {
    }
    void Progress(const std::string&, double) override
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last < std::chrono::milliseconds(100))
            return;
        m_last = now;
        double bytes = 0.0;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_parent))
            if (entry.path().filename().string().rfind(m_prefix, 0) == 0)
                bytes += FolderBytes(entry.path());
        m_peak = std::max(m_peak, bytes);
    }
    double Peak() const { return m_peak; }

private:
    fs::path m_parent;
    std::string m_prefix;
    std::chrono::steady_clock::time_point m_last{};
    double m_peak = 0.0;
};

double PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Prepare, or the benchmark skipped with the reason.
bool PrepareOrSkip(benchmark::State& state, fs::path& mp3, fs::path& transcript)
{
    if (Prepare(mp3, transcript))
        return true;
    state.SkipWithError("espeak-ng or sox could not make the talk");
    return false;
}

void Import(benchmark::State& state, bool withTranscript)
{
    fs::path mp3;
    fs::path transcript;
    if (!PrepareOrSkip(state, mp3, transcript))
        return;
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

// The import with its transcript against sox decoding the MP3 (to nothing)
// plus espeak-ng speaking the transcript with the importer's voice and pace,
// each timed by its CPU time (user + system) in the same run.
void BM_ImportAgainstDecodeAndSynthesis(benchmark::State& state)
{
    fs::path mp3;
    fs::path transcript;
    if (!PrepareOrSkip(state, mp3, transcript))
        return;
    const fs::path out = kData / "lessons";
    for (auto _ : state) {
        fs::remove_all(out);
        const double children = CpuSeconds(RUSAGE_CHILDREN);
        if (!spoken::Run({"sox", mp3.string(), "-n"})) {
            state.SkipWithError("sox could not decode the talk");
            return;
        }
        const double decode = CpuSeconds(RUSAGE_CHILDREN) - children;
        if (!spoken::Run(
                {"espeak-ng", "-v", "en", "-s", "175", "--stdout", "-f", transcript.string()})) {
            state.SkipWithError("espeak-ng could not speak the transcript");
            return;
        }
        const double synthesis = CpuSeconds(RUSAGE_CHILDREN) - children - decode;
        TemporarySpace temporary(out);
        const double before = CpuSeconds(RUSAGE_SELF);
        const ImportResult result =
            ImportRecording({mp3.string(), transcript.string(), "", out.string()}, temporary);
        const double import = CpuSeconds(RUSAGE_SELF) - before;
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        const double lessons = FolderBytes(out);
        state.counters["decode_cpu_s"] = decode;
        state.counters["synthesis_cpu_s"] = synthesis;
        state.counters["import_cpu_s"] = import;
        state.counters["import_x"] = import / (decode + synthesis);
        state.counters["temporary_x_lessons"] = temporary.Peak() / lessons;
    }
    fs::remove_all(out);
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
// Run it alone (--benchmark_filter=AgainstDecode) for its own peak memory.
BENCHMARK(BM_ImportAgainstDecodeAndSynthesis)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
