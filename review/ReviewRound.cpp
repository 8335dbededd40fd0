/*
 * Builds the day's review list and steps through it. Lessons the learner has dropped are kept as
 * text, one tab-separated folder and lesson per line. ReadTodaysReview reads every attempt from
 * the store, replays them, keeps only those dropped entries whose lesson is still missing, and
 * hides exactly those lessons from the due list. A ReviewRound walks its due list with a 1-based
 * position, where 0 means before the first lesson.
 */
#include "ReviewRound.h"

#include <cstdlib>
#include <sstream>

std::string DroppedLessonsText(const std::set<ReviewKey>& dropped)
{
    std::string text;
    for (const ReviewKey& key : dropped) {
        // A name with a tab or a line break could not be read back.
        if (key.first.find_first_of("\t\n") != std::string::npos ||
            key.second.find_first_of("\t\n") != std::string::npos)
            continue;
        text += key.first + '\t' + key.second + '\n';
    }
    return text;
}

std::set<ReviewKey> ParseDroppedLessons(const std::string& text)
{
    std::set<ReviewKey> dropped;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Strips the carriage return so that files with CRLF line endings read the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t tab = line.find('\t');
        // A line counts only if it has exactly one tab with text on both sides; anything else is
        // skipped.
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size() ||
            line.find('\t', tab + 1) != std::string::npos)
            continue;
        dropped.emplace(line.substr(0, tab), line.substr(tab + 1));
    }
    return dropped;
}

std::optional<double> ParseRetention(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod skips leading whitespace; after the number, only spaces may follow.
    const double value = std::strtod(begin, &end);
    if (end == begin)
        return std::nullopt;
    while (*end == ' ')
        ++end;
    // The range test is exclusive, so 0 and 1 are refused, and NaN fails the comparison.
    if (*end != '\0' || !(value > 0 && value < 1))
        return std::nullopt;
    return value;
}

std::vector<LessonReview> ShownDueLessons(const std::vector<LessonReview>& due,
                                          const std::set<ReviewKey>& dropped)
{
    std::vector<LessonReview> shown;
    for (const LessonReview& lesson : due)
        if (!lesson.missing || dropped.count({lesson.folder, lesson.lesson}) == 0)
            shown.push_back(lesson);
    return shown;
}

std::set<ReviewKey> KeptDroppedLessons(const std::set<ReviewKey>& dropped,
                                       const std::vector<LessonReview>& lessons)
{
    std::set<ReviewKey> kept;
    for (const LessonReview& lesson : lessons) {
        const ReviewKey key{lesson.folder, lesson.lesson};
        // Once a lesson's files are back, its drop is forgotten, so it returns to the due list.
        if (lesson.missing && dropped.count(key) != 0)
            kept.insert(key);
    }
    return kept;
}

TodaysReview ReadTodaysReview(HistoryStore& store, const Fsrs& fsrs,
                              const std::set<ReviewKey>& dropped, long long today)
{
    TodaysReview review;
    std::optional<std::vector<Attempt>> attempts = store.AllAttempts();
    // Any problem the store reports is taken whether or not the read succeeded.
    const std::string problem = store.TakeProblem();
    if (!problem.empty())
        review.problems.push_back(problem);
    // If the read fails, the dropped list is kept unchanged, `read` stays false and `due` stays
    // empty.
    if (!attempts) {
        review.dropped = dropped;
        return review;
    }
    review.read = true;
    ReviewReplay replay = ReplayReviews(*attempts, fsrs);
    for (std::string& line : replay.problems)
        review.problems.push_back(std::move(line));
    review.dropped = KeptDroppedLessons(dropped, replay.lessons);
    review.due = ShownDueLessons(DueLessons(replay.lessons, today), review.dropped);
    return review;
}

const LessonReview* ReviewRound::Current() const
{
    // The positions are 1-based, so 0 (before the start) and Count() + 1 (past the end) both give
    // null.
    if (m_next < 1 || m_next > Count())
        return nullptr;
    return &m_due[m_next - 1];
}

const LessonReview* ReviewRound::Step()
{
    // The position stops at Count() + 1, so calling Step again after the end keeps returning null.
    if (m_next <= Count())
        ++m_next;
    return Current();
}
