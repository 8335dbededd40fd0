// quillaby-analyze: the time-frequency analysis of a recording, without the
// window, written to files for other tools.

#include "AnalysisExport.h"
#include "PitchTracks.h"
#include "RecordingPreparation.h"
#include "SpanAnalysis.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const char* const kUsage =
    "Usage: quillaby-analyze FILE.wav --out DIR [--threads N]\n"
    "\n"
    "Analyses a recording the way Quillaby's time-frequency display does and\n"
    "writes the numbers into DIR (created if needed):\n"
    "\n"
    "  params.json             sample rate, channels, total and analysis length,\n"
    "                          extreme samples, frame size N, frames F, interval,\n"
    "                          span, frequency range (Hz and bins) and level range\n"
    "                          (dB)\n"
    "  power_db_map.f64        plain Hamming-window spectrogram in dB, 0 at the peak\n"
    "  restored_db_map.f64     wideband phase restoration spectrogram in dB, each\n"
    "                          frame aligned to the plain one (what the display shows)\n"
    "  frame0_restored_db.f64  restored spectrum of the first frame alone, in dB\n"
    "  pitch.csv               frame,time_s,pitch_hz,pitch_level,power,harmonic:\n"
    "                          pitch in Hz (0 = none); level at the pitch scaled to\n"
    "                          0..0.98; frame power and harmonic power, -160..0 dB\n"
    "                          scaled to 0..1\n"
    "\n"
    "The .f64 files are raw little-endian float64 values: the maps hold F rows of\n"
    "N/2 bins, frame by frame (numpy: np.fromfile(path, '<f8').reshape(F, N // 2));\n"
    "the frame file holds N/2 values. Bin k stands for k * rate / N Hz; frame i\n"
    "starts i * interval samples into the recording.\n"
    "\n"
    "The input is a 16-bit PCM WAV file with a canonical 44-byte header, one or\n"
    "two channels (the first is analysed); at most the first 441,000 samples are\n"
    "analysed. A file that cannot be analysed gets the program's message and exit\n"
    "status 1; bad usage exits with 2.\n"
    "\n"
    "  --threads N  analyse on N threads (default: one per core)\n"
    "  --help       show this text\n";

// A threads value of 0 means the default of one thread per core, as the usage text states.
struct Options {
    std::string input;
    std::string outDir;
    int threads = 0;
};

// Parses the command line; returns -1 to go on, else the exit status.
int Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --help is honoured wherever it appears and ends parsing at once, even after arguments
        // that would otherwise be errors. Its text goes to stdout with status 0.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // An --out or --threads given as the last argument, with no value after it, falls through
        // to the error branch and gives status 2.
        if (arg == "--out" && i + 1 < argc) {
            options.outDir = argv[++i];
        } else if (arg == "--threads" && i + 1 < argc) {
            // atoi turns text that is not a number into 0, which selects the default. Negative
            // counts are refused after the loop.
            options.threads = std::atoi(argv[++i]);
        } else if (!arg.empty() && arg[0] != '-' && options.input.empty()) {
            options.input = arg;
        } else {
            std::fprintf(stderr, "quillaby-analyze: unexpected argument '%s'\n\n%s", arg.c_str(),
                         kUsage);
            return 2;
        }
    }
    // The input and the output folder are both required. A missing one, or a negative thread
    // count, prints only the usage text and exits with 2.
    if (options.input.empty() || options.outDir.empty() || options.threads < 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return -1;
}

// Prints each message on its own line, prefixed with the input path, and always returns exit
// status 1.
int Fail(const std::string& path, const std::vector<const char*>& messages)
{
    for (const char* m : messages) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), m);
    }
    return 1;
}

// A bad channel count or a bad sample size gets a second line after the generic reading failure.
// Any other open result gets only the generic line.
int OpenFailure(const std::string& path, OpenResult code)
{
    const char* reading = "ファイルの読み込みに失敗しました。";
    if (code == OpenResult::BadChannelCount) {
        return Fail(path, {reading, "wavファイルのチャンネル数は1か2になるようにしてください。"});
    }
    if (code == OpenResult::BadSampleBits) {
        return Fail(path, {reading, "wavファイルの量子化数は16になるようにしてください。"});
    }
    return Fail(path, {reading});
}

int Analyse(const Options& o)
{
    CWavPara wave;
    CWorkMemory memory;
    // Loads the recording for analysis of the whole span. Every status except Ready ends the run
    // with 1 and its own message.
    const LoadResult loaded = LoadRecording(o.input, wave, memory, SpanUse::WholeSpan);
    switch (loaded.status) {
    case LoadStatus::Ready:
        break;
    case LoadStatus::OpenFailed:
        return OpenFailure(o.input, loaded.openResult);
    case LoadStatus::NoAnalysisMemory:
        return Fail(o.input, {"記憶領域の確保に失敗しました。"});
    case LoadStatus::ParametersRefused:
        return Fail(o.input, {"パラメータに不整合がありました。"});
    case LoadStatus::NoSpanSamples:
        return Fail(o.input,
                    {"Something Wrong, not found file descriptor. please restart this app."});
    }
    const double noise = wave.m_noiseParameter;
    // The load analysed the first frame.
    const std::vector<double> frame0(memory.m_restoredDb.begin(),
                                     memory.m_restoredDb.begin() + memory.Bins());
    // The span is analysed, then finished, and only then are the pitch and power tracks computed.
    // All three steps get the same thread count.
    AnalyseSpan(memory, noise, nullptr, nullptr, o.threads);
    FinishSpanAnalysis(memory, o.threads);
    ComputeTracks(memory, wave.m_sampleFreq, o.threads);

    // Any file that could not be written completely makes the run exit with 1, even if earlier
    // files in DIR were written.
    const bool written = WriteAnalysis(o.outDir, wave, memory, frame0.data());
    if (!written) {
        std::fprintf(stderr, "quillaby-analyze: cannot write the results into %s\n",
                     o.outDir.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const int parsed = Parse(argc, argv, options);
    // Parse returns -1 only when the analysis should run. Any other value, 0 after --help or 2
    // after bad usage, becomes the exit status unchanged.
    return parsed >= 0 ? parsed : Analyse(options);
}
