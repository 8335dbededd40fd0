// quillaby-review: the lessons due for review, from the practice record.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "HistoryStore.h"
#include "ReviewQueue.h"

namespace
{

const char* const kUsage =
    "Usage: quillaby-review [--at ISO-TIME] [--json] [--retention R] [--record FILE]\n"
    "\n"
    "Lists the lessons due for review at ISO-TIME (default now), earliest due date first.\n"
    "  --at ISO-TIME   e.g. 2026-12-18, 2026-12-18T09:30 (local) or 2026-12-18T00:30:00Z\n"
    "  --json          a JSON array of {folder, lesson, due, stability, difficulty,\n"
    "                  last_rating, missing}\n"
    "  --retention R   the desired retention, 0 < R < 1 (default 0.9)\n"
    "  --record FILE   the practice record (default $XDG_DATA_HOME/quillaby/history.sqlite)\n"
    "Exit status: 0 done, 1 the record could not be read, 2 bad usage.\n";

int Usage(const std::string& problem)
{
    std::fprintf(stderr, "quillaby-review: %s\n\n%s", problem.c_str(), kUsage);
    return 2;
}

// The practice record the program writes: $XDG_DATA_HOME/quillaby/history.sqlite,
// ~/.local/share/quillaby/history.sqlite when XDG_DATA_HOME is unset or relative.
std::string DefaultRecordPath()
{
    namespace fs = std::filesystem;
    // A relative XDG_DATA_HOME is ignored in favour of HOME. If HOME is unset too, the path
    // becomes the relative .local/share/quillaby/history.sqlite, under the current directory.
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path folder;
    if (data != nullptr && fs::path(data).is_absolute()) {
        folder = data;
    } else {
        const char* home = std::getenv("HOME");
        folder = fs::path(home != nullptr ? home : "") / ".local" / "share";
    }
    return (folder / "quillaby" / "history.sqlite").string();
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    bool json = false;
    std::string at;
    std::string record;
    FsrsParameters parameters;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // When a value option is the last argument, it skips its own branch and reaches the "needs
        // a value" one. Repeated options are allowed, and the last value wins.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--at" && hasValue) {
            at = args[++i];
        } else if (arg == "--record" && hasValue) {
            record = args[++i];
        } else if (arg == "--retention" && hasValue) {
            const std::string value = args[++i];
            char* end = nullptr;
            const double retention = std::strtod(value.c_str(), &end);
            // strtod must consume the whole text and give a value strictly between 0 and 1.
            // "0.9x", "", "1" and "nan" are all refused; NaN fails both comparisons.
            if (end == value.c_str() || *end != '\0' || !(retention > 0 && retention < 1))
                return Usage("the retention must be a number between 0 and 1, not '" + value + "'");
            parameters.desiredRetention = retention;
        } else if (arg == "--at" || arg == "--record" || arg == "--retention") {
            return Usage(arg + " needs a value");
        } else {
            return Usage("unexpected argument '" + arg + "'");
        }
    }

    // Milliseconds since the Unix epoch, taken from the clock or from ParseIsoTime.
    long long now;
    if (at.empty()) {
        using namespace std::chrono;
        now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    } else if (const auto parsed = ParseIsoTime(at)) {
        now = *parsed;
    } else {
        return Usage("'" + at + "' is not an ISO 8601 time");
    }
    if (record.empty())
        record = DefaultRecordPath();

    std::vector<Attempt> attempts;
    std::error_code error;
    // Uses the error_code overload, so a path whose existence cannot be checked counts as absent
    // instead of throwing.
    if (std::filesystem::exists(record, error)) {
        HistoryStore store(record);
        auto read = store.AllAttempts();
        // The store's message is printed even when the read succeeds. Only a failed read gives
        // status 1.
        const std::string problem = store.TakeProblem();
        if (!problem.empty())
            std::fprintf(stderr, "quillaby-review: %s\n", problem.c_str());
        if (!read) {
            std::fprintf(stderr, "quillaby-review: cannot read the practice record %s\n",
                         record.c_str());
            return 1;
        }
        attempts = std::move(*read);
    } else {
        // No record yet: nothing has been practised, so nothing is due.
        std::fprintf(stderr, "quillaby-review: no practice record at %s yet\n", record.c_str());
    }

    // All attempts are replayed through Fsrs using the chosen retention. Problems found while
    // replaying are printed as warnings and do not change the status.
    const ReviewReplay replay = ReplayReviews(attempts, Fsrs(parameters));
    for (const std::string& problem : replay.problems)
        std::fprintf(stderr, "quillaby-review: %s\n", problem.c_str());
    // A lesson's due date is compared with the local day containing now, not with the exact
    // millisecond.
    const std::vector<LessonReview> due = DueLessons(replay.lessons, LocalDay(now));
    // --json replaces the text listing entirely.
    if (json) {
        std::fputs(DueLessonsJson(due).c_str(), stdout);
        return 0;
    }
    for (const LessonReview& lesson : due) {
        // u8path treats folder and lesson names as UTF-8 whatever the platform's narrow encoding,
        // and u8string gives the joined path back as UTF-8.
        const std::string path =
            (std::filesystem::u8path(lesson.folder) / std::filesystem::u8path(lesson.lesson))
                .u8string();
        // One line per due lesson: the due day, the joined path, and a marker when the lesson is
        // missing.
        std::printf("%s  %s%s\n", DayText(lesson.dueDay).c_str(), path.c_str(),
                    lesson.missing ? "  (missing)" : "");
    }
    return 0;
}
