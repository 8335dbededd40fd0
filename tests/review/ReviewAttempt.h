#pragma once

#include <string>

#include "HistoryStore.h"

// An attempt as the practice record keeps it, with the fields a review reads.
inline Attempt At(const std::string& folder, const std::string& lesson,
                  const std::string& checkedAt, double score, const std::string& kind = "dictation")
{
    Attempt attempt;
    attempt.lessonFolder = folder;
    attempt.lessonName = lesson;
    attempt.checkedAt = checkedAt;
    attempt.kind = kind;
    attempt.score = score;
    return attempt;
}
