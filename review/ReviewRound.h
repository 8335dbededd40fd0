#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ReviewQueue.h"

// Today's review as the learner walks it: the due lessons one after the
// other, and the lessons the learner has dropped from the queue because their
// files are gone. Dropping only hides a lesson while its files are missing:
// its attempts stay in the practice record, and once its files are back it is
// reviewed again.

// A lesson as the queue names it: the folder (as the practice record names
// it) and the lesson's file name without extension.
using ReviewKey = std::pair<std::string, std::string>;

// The dropped lessons as one text for the settings, one "folder<TAB>lesson"
// a line, and back. Lines that are not such a pair are skipped.
std::string DroppedLessonsText(const std::set<ReviewKey>& dropped);
std::set<ReviewKey> ParseDroppedLessons(const std::string& text);

// The desired retention written in the settings ("0.9"); nothing unless it is
// a number strictly between 0 and 1.
std::optional<double> ParseRetention(const std::string& text);

// `due` without the lessons that were dropped and are still missing.
std::vector<LessonReview> ShownDueLessons(const std::vector<LessonReview>& due,
                                          const std::set<ReviewKey>& dropped);

// The dropped lessons that are still worth keeping: those of `lessons` (the
// whole replay) that are still missing. A lesson whose files came back, or
// that no attempt names any longer, is forgotten.
std::set<ReviewKey> KeptDroppedLessons(const std::set<ReviewKey>& dropped,
                                       const std::vector<LessonReview>& lessons);

// Today's review read from the practice record: the lessons due on `today`
// (a local day) that are shown, and the dropped lessons still worth keeping.
struct TodaysReview {
    bool read = false; // false: the record could not be read (problems says why)
    std::vector<LessonReview> due;
    std::set<ReviewKey> dropped;
    std::vector<std::string> problems;
};
TodaysReview ReadTodaysReview(HistoryStore& store, const Fsrs& fsrs,
                              const std::set<ReviewKey>& dropped, long long today);

// One walk through the due lessons, in the order given (most overdue first).
class ReviewRound
{
public:
    ReviewRound() = default;
    explicit ReviewRound(std::vector<LessonReview> due) : m_due(std::move(due)) {}

    int Count() const { return static_cast<int>(m_due.size()); }
    // 1 for the first lesson ... Count(); 0 before the first step.
    int Position() const { return m_next; }
    // The lesson the last step reached; nothing before the first step or
    // after the last.
    const LessonReview* Current() const;
    // Steps to the next lesson and returns it; nothing once all were walked.
    const LessonReview* Step();
    bool Finished() const { return m_next > Count(); }
    const std::vector<LessonReview>& Lessons() const { return m_due; }

private:
    std::vector<LessonReview> m_due;
    int m_next = 0;
};
