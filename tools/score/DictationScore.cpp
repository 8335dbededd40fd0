// quillaby-score dictation: the graded dictation check of one answer or of a
// file of them, one JSON line an answer.

#include "ScoreCommands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "GradedCheck.h"

namespace
{

const char kUsage[] = "Usage: quillaby-score dictation --script TEXT --typed TEXT\n"
                      "       quillaby-score dictation --batch FILE\n";

// Prints the problem and the dictation usage, and gives status 2.
int BadUsage(const char* problem)
{
    std::fprintf(stderr, "quillaby-score dictation: %s\n%s", problem, kUsage);
    return 2;
}

void PrintGrade(const std::string& script, const std::string& typed)
{
    // One JSON object per answer, each ending in a newline.
    const std::string line = GradedResultJson(GradeDictation(script, typed)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// Grades each "script<TAB>answer" line of `path` ("-": standard input). Lines
// without a tab are told on standard error by number and make the status 1;
// the other lines are graded all the same.
int GradeBatch(const std::string& path)
{
    // in points at std::cin for "-" and at the file otherwise. The file is opened in binary mode,
    // so carriage returns are removed explicitly below.
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "quillaby-score dictation: cannot read %s: %s\n", path.c_str(),
                         std::strerror(errno));
            return 1;
        }
        in = &file;
    }
    int status = 0;
    std::string line;
    for (long number = 1; std::getline(*in, line); ++number) {
        // A UTF-8 byte order mark at the start of the first line is dropped, so the first script
        // does not begin with it.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        // Removes the carriage return that CRLF line endings leave behind.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines are skipped but still counted, so reported line numbers match the file.
        if (line.empty())
            continue;
        // Only the first tab splits the line, and later tabs stay in the answer. For example,
        // "a\tb\tc" grades the script "a" against the answer "b\tc".
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            std::fprintf(stderr,
                         "quillaby-score dictation: %s line %ld: no tab between script and "
                         "answer; not graded\n",
                         path.c_str(), number);
            status = 1;
            continue;
        }
        PrintGrade(line.substr(0, tab), line.substr(tab + 1));
    }
    // bad() reports a real read error; reaching the end of the file does not set it.
    if (in->bad()) {
        std::fprintf(stderr, "quillaby-score dictation: reading %s failed\n", path.c_str());
        return 1;
    }
    std::fflush(stdout);
    return status;
}

} // namespace

int RunDictationScore(const std::vector<std::string>& args)
{
    const std::string* script = nullptr;
    const std::string* typed = nullptr;
    const std::string* batch = nullptr;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Points target at the pointer that the option's value will fill; an unknown option gives
        // nullptr.
        const std::string** target = option == "--script"  ? &script
                                     : option == "--typed" ? &typed
                                     : option == "--batch" ? &batch
                                                           : nullptr;
        if (target == nullptr)
            return BadUsage(("unknown argument \"" + option + "\"").c_str());
        if (i + 1 >= args.size())
            return BadUsage((option + " needs a value").c_str());
        // Each option may appear only once.
        if (*target != nullptr)
            return BadUsage((option + " given twice").c_str());
        *target = &args[++i];
    }
    if (batch != nullptr) {
        if (script != nullptr || typed != nullptr)
            return BadUsage("--batch takes no --script or --typed");
        return GradeBatch(*batch);
    }
    if (script == nullptr || typed == nullptr)
        return BadUsage("give --script and --typed, or --batch");
    PrintGrade(*script, *typed);
    // A failed flush, for example on a full disk, turns into status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
