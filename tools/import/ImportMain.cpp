// quillaby-import: a recording or a video of any format and length (and its
// transcript or subtitles) into a new folder of lessons.

#include "RecordingImporter.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "MediaDecoder.h"
#include "SubtitleReader.h"

#include <unistd.h>

namespace
{

const char* const kUsage =
    "Usage: quillaby-import AUDIO [--transcript TEXT] [--translation TEXT]\n"
    "                       [--translation-lines] [--out FOLDER]\n"
    "       quillaby-import VIDEO [--subtitles FILE|--subtitle-stream N|\n"
    "                       --subtitle-language L] [--translation-subtitles FILE|\n"
    "                       --translation-stream N|--translation-language L]\n"
    "                       [--audio-language L] [--out FOLDER]\n"
    "       quillaby-import --list VIDEO\n"
    "\n"
    "Makes a folder of Quillaby lessons from a recording in any format libsndfile\n"
    "reads (WAV, FLAC, Ogg Vorbis, Opus, MP3, ...) or a video or audio file FFmpeg\n"
    "reads (MP4, MKV, WebM, MOV, AVI, M4A, ...): 001.wav, 002.wav, ... (44.1 kHz,\n"
    "16-bit mono, each at most 9.9 s, cut in pauses), each with its .ScrTrn.\n"
    "\n"
    "  --transcript TEXT   UTF-8 text of what is said, in paragraphs (a blank line\n"
    "                      between two); each lesson's script is then the\n"
    "                      sentence(s) spoken in it\n"
    "  --translation TEXT  with --transcript: its translation, with the same\n"
    "                      paragraphs and sentences, each paired with its own\n"
    "  --translation-lines the translation has one line per sentence of the\n"
    "                      transcript instead (a blank line: no translation)\n"
    "  --out FOLDER        the new folder (default: beside AUDIO, named after it);\n"
    "                      an existing folder is never overwritten\n"
    "  --help              show this text\n"
    "\n"
    "Without --transcript, the subtitles are the script: by default a .srt, .vtt,\n"
    ".ass or .ssa file beside the video with its name (VIDEO.en.srt), else the\n"
    "video's first English text subtitle stream; the Japanese ones (VIDEO.ja.srt or\n"
    "a Japanese stream) become the translation, paired by time.\n"
    "  --subtitles FILE               the script's subtitle file\n"
    "  --subtitle-stream N            the script's subtitle stream (see --list)\n"
    "  --subtitle-language L          the script's language (default en)\n"
    "  --translation-subtitles FILE   the translation's subtitle file\n"
    "  --translation-stream N         the translation's subtitle stream\n"
    "  --translation-language L       the translation's language (default ja)\n"
    "  --audio-language L             the audio stream's language (default en,\n"
    "                                 else the first audio stream)\n"
    "  --list                         list VIDEO's streams with their languages,\n"
    "                                 and the subtitle files beside it\n"
    "\n"
    "Exit status: 0 done, 1 the input could not be imported (the reason on\n"
    "stderr; nothing is left behind), 2 bad usage, 3 the transcript does not fit\n"
    "the recording (more than a tenth of its words not found; nothing written).\n";

// Set by SIGINT and SIGTERM: the import stops and cleans up after itself.
volatile std::sig_atomic_t g_stopRequested = 0;

// Only sets the flag, which is all the handler does. The import sees the flag through
// TerminalProgress::Cancelled and stops there.
void OnStopSignal(int)
{
    g_stopRequested = 1;
}

// Shows the stage and the percentage on one terminal line.
class TerminalProgress : public ImportObserver
{
public:
    // shown is false when standard error is not a terminal, so redirected output gets no escape
    // sequences.
    explicit TerminalProgress(bool shown) : m_shown(shown) {}
    ~TerminalProgress() override { Clear(); }

    void Progress(const std::string& stage, double fraction) override
    {
        // The fraction is truncated to a whole percent, so 0.347 shows as 34%. The line is redrawn
        // only when the percent or the stage changes, which keeps frequent calls cheap.
        const int percent = static_cast<int>(fraction * 100.0);
        if (!m_shown || (percent == m_percent && stage == m_stage))
            return;
        m_percent = percent;
        m_stage = stage;
        // "\r\033[K" returns to the start of the line and erases it, so each update replaces the
        // previous one on the same line.
        std::fprintf(stderr, "\r\033[K%s %3d%%", stage.c_str(), percent);
        std::fflush(stderr);
        m_dirty = true;
    }
    // Polled by the importer; it becomes true once SIGINT or SIGTERM has arrived.
    bool Cancelled() override { return g_stopRequested != 0; }

    // Erases the progress line only if something was drawn, so later messages start on a clean
    // line. A second call does nothing, which is why both main and the destructor can call it.
    void Clear()
    {
        if (m_dirty)
            std::fputs("\r\033[K", stderr);
        m_dirty = false;
    }

private:
    bool m_shown;
    bool m_dirty = false;
    // -1 never equals a real percent, so the first Progress call always draws when output is
    // shown.
    int m_percent = -1;
    std::string m_stage;
};

struct Options {
    ImportRequest request;
    bool list = false;
};

// A stream number: digits only.
bool ParseStream(const std::string& text, int& stream)
{
    // Accepts at most six plain digits, so std::stoi cannot overflow. Empty text, signs and spaces
    // are refused.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    stream = std::stoi(text);
    return true;
}

// Parses the command line; returns -1 to go on, else the exit status.
int Parse(int argc, char** argv, Options& options)
{
    ImportRequest& request = options.request;
    bool lines = false;
    bool subtitles = false; // a subtitle option was given
    std::string subtitleStream;
    std::string translationStream;
    std::string subtitleLanguage;
    std::string translationLanguage;
    std::string audioLanguage;
    // Reports the offending argument followed by the usage text, and gives exit status 2.
    const auto bad = [&](const std::string& arg) {
        std::fprintf(stderr, "quillaby-import: unexpected argument '%s'\n\n%s", arg.c_str(),
                     kUsage);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string* value = nullptr;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // A repeated --translation-lines or --list falls through to the option table, matches
        // nothing, starts with '-' and so is rejected as unexpected.
        if (arg == "--translation-lines" && !lines) {
            lines = true;
            continue;
        }
        if (arg == "--list" && !options.list) {
            options.list = true;
            continue;
        }
        // Each option with a value, and whether it chooses subtitles.
        const struct {
            const char* name;
            std::string* value;
            bool subtitle;
        } options[] = {
            {"--transcript", &request.transcript, false},
            {"--translation", &request.translation, false},
            {"--out", &request.output, false},
            {"--audio-language", &audioLanguage, false},
            {"--subtitles", &request.subtitles.file, true},
            {"--subtitle-stream", &subtitleStream, true},
            {"--subtitle-language", &subtitleLanguage, true},
            {"--translation-subtitles", &request.translationSubtitles.file, true},
            {"--translation-stream", &translationStream, true},
            {"--translation-language", &translationLanguage, true},
        };
        bool subtitle = false;
        for (const auto& option : options)
            if (arg == option.name) {
                value = option.value;
                subtitle = option.subtitle;
            }
        // A value is taken only when the option is known, a next argument exists, the option was
        // not set before, and the next argument is not empty. Otherwise the status is 2, so an
        // option given twice or with "" is bad usage. The value itself may start with '-'.
        if (value != nullptr && i + 1 < argc && value->empty() && argv[i + 1][0] != '\0') {
            *value = argv[++i];
            // Records whether any subtitle option was set. That later conflicts with --transcript.
            subtitles = subtitles || subtitle;
        } else if (value == nullptr && !arg.empty() && arg[0] != '-' && request.audio.empty()) {
            request.audio = arg;
        } else {
            return bad(arg);
        }
    }
    // Stream numbers are checked after the loop, straight into the request; the rejected text is
    // what gets reported.
    if (!subtitleStream.empty() && !ParseStream(subtitleStream, request.subtitles.stream))
        return bad(subtitleStream);
    if (!translationStream.empty() &&
        !ParseStream(translationStream, request.translationSubtitles.stream))
        return bad(translationStream);
    // Each language replaces the request's default only when one was given.
    if (!subtitleLanguage.empty())
        request.subtitles.language = subtitleLanguage;
    if (!translationLanguage.empty())
        request.translationSubtitles.language = translationLanguage;
    if (!audioLanguage.empty())
        request.audioLanguage = audioLanguage;
    // One source for each language's subtitles.
    const auto sources = [](bool file, bool stream, bool language) {
        return int(file) + int(stream) + int(language);
    };
    // Counts the sources given for each language's subtitles. For example, --subtitles a.srt
    // together with --subtitle-stream 2 gives two sources for the script, which is a conflict.
    const bool conflicting = sources(!request.subtitles.file.empty(), !subtitleStream.empty(),
                                     !subtitleLanguage.empty()) > 1 ||
                             sources(!request.translationSubtitles.file.empty(),
                                     !translationStream.empty(), !translationLanguage.empty()) > 1;
    if (lines)
        request.translationLayout = TranslationLayout::Lines;
    // Also bad usage: --translation without --transcript, --translation-lines without
    // --translation, any subtitle option alongside --transcript, or --list with anything but one
    // other argument (argc 3 means the program, --list and VIDEO, in either order).
    if (request.audio.empty() || (!request.translation.empty() && request.transcript.empty()) ||
        (lines && request.translation.empty()) || conflicting ||
        (subtitles && !request.transcript.empty()) || (options.list && (argc != 3))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return -1;
}

// Prints the streams of a video and the subtitle files beside it.
int List(const std::string& path)
{
    // A failure to list the streams gives status 1 before any sidecar file is printed. Otherwise
    // each stream gets one line, then each subtitle file beside the video gets one line with its
    // path and language, or a fixed word when no language is known.
    std::vector<MediaStream> streams;
    std::string error;
    if (!ListMediaStreams(path, streams, error)) {
        std::fprintf(stderr, "quillaby-import: %s\n", error.c_str());
        return 1;
    }
    for (const MediaStream& stream : streams)
        std::printf("%s\n", DescribeStream(stream).c_str());
    for (const SidecarSubtitle& sidecar : FindSidecarSubtitles(path))
        std::printf("字幕ファイル %s 言語 %s\n", sidecar.path.c_str(),
                    sidecar.language.empty() ? "不明" : sidecar.language.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    // Parse returns -1 to continue. It returns 0 after --help and 2 for bad usage, and those
    // statuses end the program here.
    const int parsed = Parse(argc, argv, options);
    if (parsed >= 0)
        return parsed;
    // --list reads its video from the same positional argument that an import uses as its input.
    if (options.list)
        return List(options.request.audio);
    const ImportRequest& request = options.request;
    // Handlers are installed only for an import and after parsing, so an interrupt during --list
    // ends the process as usual.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    TerminalProgress progress(::isatty(STDERR_FILENO) != 0);
    const ImportResult result = ImportRecording(request, progress);
    // Cleared before anything else is printed, so no message lands on the progress line.
    progress.Clear();
    if (!result.ok) {
        std::fprintf(stderr, "quillaby-import: %s\n", result.error.c_str());
        // misfit separates a transcript that does not fit the recording (status 3) from every
        // other failure (status 1).
        return result.misfit ? 3 : 1;
    }
    for (const std::string& note : result.notes)
        std::printf("%s\n", note.c_str());
    std::printf("%s\n", ImportSummary(result).c_str());
    return 0;
}
