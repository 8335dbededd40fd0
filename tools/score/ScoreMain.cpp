// quillaby-score: the program's judgments on the command line, computed by the
// same code as the window.

#include "ScoreCommands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const char* const kUsage =
    "Usage: quillaby-score dictation --script TEXT --typed TEXT\n"
    "       quillaby-score dictation --batch FILE\n"
    "       quillaby-score shadowing MODEL.wav ATTEMPT.wav [--script TEXT] [--contours]\n"
    "\n"
    "Prints the judgment as JSON (see quillaby-score(1)).\n"
    "Exit status: 0 done, 1 an input could not be read, 2 bad usage.\n";

} // namespace

int main(int argc, char** argv)
{
    // --help is recognised only as the first argument; anywhere later it is passed on to the
    // judgment.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // With no judgment named, the usage goes to standard error and the status is 2.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string judgment = argv[1];
    // Everything after the judgment's name is passed on unchanged to that judgment's function.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (judgment == "dictation")
        return RunDictationScore(args);
    if (judgment == "shadowing")
        return RunShadowingScore(args);
    std::fprintf(stderr, "quillaby-score: unknown judgment \"%s\"\n\n%s", judgment.c_str(), kUsage);
    return 2;
}
