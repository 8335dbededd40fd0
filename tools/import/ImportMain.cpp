// quillaby-import: a recording of any format and length (and its transcript)
// into a new folder of lessons.

#include "RecordingImporter.h"

#include <csignal>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace
{

const char* const kUsage =
    "Usage: quillaby-import AUDIO [--transcript TEXT] [--translation TEXT]\n"
    "                       [--translation-lines] [--out FOLDER]\n"
    "\n"
    "Makes a folder of Quillaby lessons from a recording in any format libsndfile\n"
    "reads (WAV, FLAC, Ogg Vorbis, Opus, MP3, ...): 001.wav, 002.wav, ... (44.1 kHz,\n"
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
    "Exit status: 0 done, 1 the input could not be imported (the reason on\n"
    "stderr; nothing is left behind), 2 bad usage, 3 the transcript does not fit\n"
    "the recording (more than a tenth of its words not found; nothing written).\n";

// Set by SIGINT and SIGTERM: the import stops and cleans up after itself.
volatile std::sig_atomic_t g_stopRequested = 0;

void OnStopSignal(int)
{
    g_stopRequested = 1;
}

// Shows the stage and the percentage on one terminal line.
class TerminalProgress : public ImportObserver
{
public:
    explicit TerminalProgress(bool shown) : m_shown(shown) {}
    ~TerminalProgress() override { Clear(); }

    void Progress(const std::string& stage, double fraction) override
    {
        const int percent = static_cast<int>(fraction * 100.0);
        if (!m_shown || (percent == m_percent && stage == m_stage))
            return;
        m_percent = percent;
        m_stage = stage;
        std::fprintf(stderr, "\r\033[K%s %3d%%", stage.c_str(), percent);
        std::fflush(stderr);
        m_dirty = true;
    }
    bool Cancelled() override { return g_stopRequested != 0; }

    void Clear()
    {
        if (m_dirty)
            std::fputs("\r\033[K", stderr);
        m_dirty = false;
    }

private:
    bool m_shown;
    bool m_dirty = false;
    int m_percent = -1;
    std::string m_stage;
};

// Parses the command line; returns -1 to go on, else the exit status.
int Parse(int argc, char** argv, ImportRequest& request)
{
    bool lines = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string* value = nullptr;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--translation-lines" && !lines) {
            lines = true;
            continue;
        }
        if (arg == "--transcript")
            value = &request.transcript;
        else if (arg == "--translation")
            value = &request.translation;
        else if (arg == "--out")
            value = &request.output;
        if (value != nullptr && i + 1 < argc && value->empty()) {
            *value = argv[++i];
        } else if (value == nullptr && !arg.empty() && arg[0] != '-' && request.audio.empty()) {
            request.audio = arg;
        } else {
            std::fprintf(stderr, "quillaby-import: unexpected argument '%s'\n\n%s", arg.c_str(),
                         kUsage);
            return 2;
        }
    }
    if (lines)
        request.translationLayout = TranslationLayout::Lines;
    if (request.audio.empty() || (!request.translation.empty() && request.transcript.empty()) ||
        (lines && request.translation.empty())) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    ImportRequest request;
    const int parsed = Parse(argc, argv, request);
    if (parsed >= 0)
        return parsed;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    TerminalProgress progress(::isatty(STDERR_FILENO) != 0);
    const ImportResult result = ImportRecording(request, progress);
    progress.Clear();
    if (!result.ok) {
        std::fprintf(stderr, "quillaby-import: %s\n", result.error.c_str());
        return result.misfit ? 3 : 1;
    }
    for (const std::string& note : result.notes)
        std::printf("%s\n", note.c_str());
    std::printf("%s\n", ImportSummary(result).c_str());
    return 0;
}
