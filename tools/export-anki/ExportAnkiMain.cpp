// quillaby-export-anki: a lesson folder as an Anki deck package.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "AnkiPackage.h"
#include "LessonDeck.h"

namespace
{

const char* const kUsage =
    "Usage: quillaby-export-anki FOLDER --out FILE.apkg [LESSON...]\n"
    "\n"
    "Writes the lessons of FOLDER (or only the LESSONs named, file names without extension)\n"
    "as an Anki deck named after the folder: one note per lesson with its recording,\n"
    "script and translation, and a card that plays the recording and asks for the script.\n"
    "Exit status: 0 done, 1 the deck could not be written or had no lesson, 2 bad usage.\n";

int Usage(const std::string& problem)
{
    std::fprintf(stderr, "quillaby-export-anki: %s\n\n%s", problem.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder, out;
    std::vector<std::string> lessons;
    // Every argument except --out and its value is positional: the first one is FOLDER and each
    // later one is a lesson name. --help anywhere in the list exits 0 at once, unless an error has
    // already ended the loop.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--out") {
            // A second --out, or --out as the last argument, is bad usage, so the first file name
            // is never silently replaced.
            if (i + 1 >= argc || !out.empty())
                return Usage("--out needs one file");
            out = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage("unexpected argument '" + arg + "'");
        } else if (folder.empty()) {
            folder = arg;
        } else {
            lessons.push_back(arg);
        }
    }
    if (folder.empty() || out.empty())
        return Usage(folder.empty() ? "no FOLDER given" : "no --out FILE.apkg given");

    const LessonDeckResult made = MakeLessonDeck(folder, lessons);
    // Notes from building the deck are only reported here and do not change the exit status.
    for (const std::string& note : made.notes)
        std::fprintf(stderr, "quillaby-export-anki: %s\n", note.c_str());
    // An empty deck ends with status 1, and no package file is written.
    if (made.deck.notes.empty()) {
        std::fprintf(stderr, "quillaby-export-anki: %s has no lesson to export\n", folder.c_str());
        return 1;
    }
    using namespace std::chrono;
    // Milliseconds since the Unix epoch from the system clock, handed to WriteAnkiPackage as the
    // package's time.
    const long long now =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // On failure the Outcome carries the message printed here, and the status is 1.
    if (const Outcome<void> written = WriteAnkiPackage(made.deck, out, now); !written) {
        std::fprintf(stderr, "quillaby-export-anki: %s\n", written.Problem().c_str());
        return 1;
    }
    std::printf("%zu lessons -> %s (deck \"%s\")\n", made.deck.notes.size(), out.c_str(),
                made.deck.name.c_str());
    return 0;
}
