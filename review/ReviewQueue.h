#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Fsrs.h"
#include "HistoryStore.h"

// The review queue over the practice record: every graded dictation and every
// shadowing attempt with a score is a review of its lesson, and a lesson's
// memory is what replaying its reviews in time order through FSRS gives. The
// attempts are the only source; nothing is kept besides them.
//
// Days are the learner's local calendar days (the time zone of the process,
// TZ): two attempts on one local day are same-day reviews, and intervals are
// whole days counted from the local day of the last review.

// The rating an attempt's score (0 ... 100) gives: below 60 again, 60 to
// below 85 hard, 85 to below 100 good, 100 easy. Nothing for a score that is
// not a number.
std::optional<Rating> RatingOfScore(double score);

// The rating of an attempt that counts as a review: kinds "dictation" (the
// graded dictation) and "shadowing" (its overall score). Nothing for other
// kinds and unusable scores.
std::optional<Rating> ReviewRating(const Attempt& attempt);

// Milliseconds since the epoch (UTC) of an ISO 8601 time: "2024-05-01",
// "2024-05-01T09:30", "2024-05-01T09:30:00", with optional fractions of a
// second and a zone ("Z", "+09:00", "-0500"). A time without a zone, and a
// date alone (its start), are local time. Nothing when the text is not such
// a time.
std::optional<long long> ParseIsoTime(const std::string& text);

// The local day of a time as a day number (days since 1970-01-01 of the same
// calendar), and back to "YYYY-MM-DD".
long long LocalDay(long long millisecondsSinceEpoch);
std::string DayText(long long day);

// One lesson's memory after replaying its reviews.
struct LessonReview {
    std::string folder; // as the practice record names it (absolute path)
    std::string lesson; // the lesson's file name without extension
    MemoryState memory; // after the last review
    Rating lastRating = Rating::Again;
    int reviews = 0;       // attempts that counted
    long long lastDay = 0; // local day of the last review
    long long dueDay = 0;  // lastDay + the interval in whole days
    bool missing = false;  // the lesson's .ScrTrn or .wav is gone from its folder
};

struct ReviewReplay {
    // Every lesson with at least one review, in the order of its first review.
    std::vector<LessonReview> lessons;
    // Attempts that could not be used (an unreadable time), one line each.
    std::vector<std::string> problems;
};

// Replays `attempts` (any order; sorted here by time, ties kept in the given
// order) lesson by lesson. `filesPresent(folder, lesson)` says whether a
// lesson's files are still there; by default LessonFilesPresent.
ReviewReplay ReplayReviews(
    const std::vector<Attempt>& attempts, const Fsrs& fsrs,
    const std::function<bool(const std::string&, const std::string&)>& filesPresent = nullptr);

// The lessons due on local day `today` or before it: earliest due day first,
// then by folder and lesson.
std::vector<LessonReview> DueLessons(const std::vector<LessonReview>& lessons, long long today);

// Both files of a lesson (stem + ".ScrTrn" and stem + ".wav") are in `folder`.
bool LessonFilesPresent(const std::string& folder, const std::string& lesson);

// The due lessons as a JSON array of objects with the keys folder, lesson,
// due ("YYYY-MM-DD"), stability, difficulty, last_rating (1 ... 4), missing.
std::string DueLessonsJson(const std::vector<LessonReview>& due);
