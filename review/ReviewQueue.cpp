/*
 * Turns the practice record into a review queue. Each attempt's ISO time is parsed into
 * milliseconds since the epoch and mapped to a local day number; the two civil-date helpers
 * convert between day numbers and dates and are exact inverses. ReplayReviews sorts the scored
 * attempts by time, folds each lesson's reviews through Fsrs, and then sets each lesson's due day
 * and whether its files are present. DueLessons filters and orders that result, and DueLessonsJson
 * writes it out.
 */
#include "ReviewQueue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <utility>

#include "JsonText.h"

namespace
{

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, unsigned month, unsigned day)
{
    // Years are counted from March, so that 29 February is the last day of its year. January and
    // February belong to the previous year.
    year -= month <= 2;
    // This is floor division, so negative years fall into the right 400-year era; an era has
    // 146097 days.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // March is month 0 here. For May, m = 2 gives (306 + 2) / 5 = 61, the 31 days of March plus
    // the 30 of April.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Trace for 1970-01-01: the year becomes 1969, era = 4, yearOfEra = 369, dayOfYear = 306 and
    // dayOfEra = 135080. Then 4·146097 + 135080 = 719468, so the result is 0.
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

void CivilFromDays(long long days, long long& year, unsigned& month, unsigned& day)
{
    days += 719468;
    // Shifts the count to start at 0000-03-01 and takes the floor of the era, so that negative day
    // numbers work too.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, 0 to 11; values 10 and 11 are January and February.
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the following civil year, which undoes the shift in
    // DaysFromCivil.
    year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2);
}

// Reads exactly `count` digits at `pos`.
bool Digits(const std::string& text, size_t& pos, size_t count, int& value)
{
    // On failure, pos is left unchanged, although value may already hold partly read digits.
    if (pos + count > text.size())
        return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

bool Expect(const std::string& text, size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

long long FloorDiv(long long a, long long b)
{
    // C++ division truncates towards zero, which this corrects. For example, -1500 / 1000 gives -1
    // and then -2, so a time 1.5 s before the epoch falls in second -2.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

std::optional<Rating> RatingOfScore(double score)
{
    if (std::isnan(score))
        return std::nullopt;
    if (score < 60)
        return Rating::Again;
    if (score < 85)
        return Rating::Hard;
    if (score < 100)
        return Rating::Good;
    return Rating::Easy;
}

std::optional<Rating> ReviewRating(const Attempt& attempt)
{
    if (attempt.kind != "dictation" && attempt.kind != "shadowing")
        return std::nullopt;
    return RatingOfScore(attempt.score);
}

std::optional<long long> ParseIsoTime(const std::string& text)
{
    size_t pos = 0;
    int year, month, day;
    if (!Digits(text, pos, 4, year) || !Expect(text, pos, '-') || !Digits(text, pos, 2, month) ||
        !Expect(text, pos, '-') || !Digits(text, pos, 2, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    {
        // No 31 April or 29 February of a common year.
        long long y;
        unsigned m, d;
        // The round trip rejects days the month lacks. 31 April becomes the day number of 1 May,
        // which gives back day 1 instead of 31.
        CivilFromDays(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)),
                      y, m, d);
        if (static_cast<int>(d) != day)
            return std::nullopt;
    }
    int hour = 0, minute = 0, second = 0;
    double fraction = 0;
    // A date alone skips this block and keeps 00:00:00. Either 'T' or a space may separate the
    // date from the time.
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) {
        ++pos;
        if (!Digits(text, pos, 2, hour) || !Expect(text, pos, ':') || !Digits(text, pos, 2, minute))
            return std::nullopt;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!Digits(text, pos, 2, second))
                return std::nullopt;
            // The fraction may have any number of digits after '.' or ',' but must have at least
            // one.
            if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
                ++pos;
                double scale = 0.1;
                const size_t start = pos;
                while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
                    fraction += (text[pos] - '0') * scale;
                    scale /= 10;
                    ++pos;
                }
                if (pos == start)
                    return std::nullopt;
            }
        }
        // A second of 60 passes this check and counts as the first second of the next minute.
        if (hour > 23 || minute > 59 || second > 60)
            return std::nullopt;
    }
    // The fraction is truncated to whole milliseconds, so ".1239" gives 123.
    const long long milliseconds = static_cast<long long>(std::floor(fraction * 1000));
    // With no zone, the time is local. tm_isdst = -1 lets mktime decide daylight saving, and a
    // result of -1 is treated as failure.
    if (pos == text.size()) {
        // Local time: the C library knows the zone's rules.
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        local.tm_isdst = -1;
        const std::time_t seconds = std::mktime(&local);
        if (seconds == static_cast<std::time_t>(-1))
            return std::nullopt;
        return static_cast<long long>(seconds) * 1000 + milliseconds;
    }
    long long offsetMinutes = 0;
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int offsetHours = 0, offsetMins = 0;
        if (!Digits(text, pos, 2, offsetHours))
            return std::nullopt;
        if (pos < text.size() && text[pos] == ':')
            ++pos;
        // The minutes of the offset are read only if text remains, so "+09", "+0900" and "+09:00"
        // are all accepted.
        if (pos < text.size() && !Digits(text, pos, 2, offsetMins))
            return std::nullopt;
        if (offsetHours > 23 || offsetMins > 59)
            return std::nullopt;
        offsetMinutes = sign * (offsetHours * 60 + offsetMins);
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;
    const long long seconds =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400LL +
        hour * 3600LL + minute * 60LL + second - offsetMinutes * 60;
    return seconds * 1000 + milliseconds;
}

long long LocalDay(long long millisecondsSinceEpoch)
{
    // Floor division makes a time just before a second's boundary, even a negative one, belong to
    // the earlier second.
    const std::time_t seconds = static_cast<std::time_t>(FloorDiv(millisecondsSinceEpoch, 1000));
    std::tm local{};
    localtime_r(&seconds, &local);
    return DaysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday));
}

std::string DayText(long long day)
{
    long long year;
    unsigned month, dayOfMonth;
    CivilFromDays(day, year, month, dayOfMonth);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", year, month, dayOfMonth);
    return text;
}

bool LessonFilesPresent(const std::string& folder, const std::string& lesson)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // u8path treats the names as UTF-8. The error_code overloads make an unreadable path count as
    // absent instead of throwing.
    const fs::path stem = fs::u8path(folder) / fs::u8path(lesson);
    fs::path script = stem, sound = stem;
    script += ".ScrTrn";
    sound += ".wav";
    return fs::is_regular_file(script, error) && fs::is_regular_file(sound, error);
}

ReviewReplay
ReplayReviews(const std::vector<Attempt>& attempts, const Fsrs& fsrs,
              const std::function<bool(const std::string&, const std::string&)>& filesPresent)
{
    ReviewReplay replay;
    struct Timed {
        long long at;
        Rating rating;
        // Points into `attempts`, which outlives the whole replay.
        const Attempt* attempt;
    };
    std::vector<Timed> reviews;
    reviews.reserve(attempts.size());
    for (const Attempt& attempt : attempts) {
        const std::optional<Rating> rating = ReviewRating(attempt);
        if (!rating)
            continue;
        const std::optional<long long> at = ParseIsoTime(attempt.checkedAt);
        // An attempt with an unreadable time is reported once and then left out of the replay.
        if (!at) {
            replay.problems.push_back("練習の記録の " + attempt.lessonFolder + " / " +
                                      attempt.lessonName + " の試行は時刻 \"" + attempt.checkedAt +
                                      "\" が読めないので数えません。");
            continue;
        }
        reviews.push_back({*at, *rating, &attempt});
    }
    // The stable sort keeps attempts with equal times in their given order, so the replay does not
    // depend on how the sort breaks ties.
    std::stable_sort(reviews.begin(), reviews.end(),
                     [](const Timed& a, const Timed& b) { return a.at < b.at; });

    // Maps (folder, lesson) to the lesson's position in replay.lessons. Lessons are therefore
    // appended in the order of each one's earliest review.
    std::map<std::pair<std::string, std::string>, size_t> index;
    for (const Timed& review : reviews) {
        const long long day = LocalDay(review.at);
        const auto key = std::make_pair(review.attempt->lessonFolder, review.attempt->lessonName);
        const auto found = index.find(key);
        if (found == index.end()) {
            LessonReview lesson;
            lesson.folder = key.first;
            lesson.lesson = key.second;
            lesson.memory = fsrs.First(review.rating);
            lesson.lastRating = review.rating;
            lesson.reviews = 1;
            lesson.lastDay = day;
            index.emplace(key, replay.lessons.size());
            replay.lessons.push_back(std::move(lesson));
            continue;
        }
        LessonReview& lesson = replay.lessons[found->second];
        // A difference of 0 selects the same-day formula in Fsrs::Next. The clamp keeps negative
        // differences at 0 and keeps large ones within int.
        const long long elapsed = day - lesson.lastDay;
        lesson.memory = fsrs.Next(
            lesson.memory,
            static_cast<int>(std::clamp<long long>(elapsed, 0, Fsrs::kMaxIntervalDays * 2LL)),
            review.rating);
        lesson.lastRating = review.rating;
        ++lesson.reviews;
        lesson.lastDay = day;
    }
    for (LessonReview& lesson : replay.lessons) {
        // The due day comes only from the stability left after the last review, counted from the
        // day of that review.
        lesson.dueDay = lesson.lastDay + fsrs.IntervalDays(lesson.memory.stability);
        // An empty function falls back to checking the disk.
        lesson.missing = filesPresent ? !filesPresent(lesson.folder, lesson.lesson)
                                      : !LessonFilesPresent(lesson.folder, lesson.lesson);
    }
    return replay;
}

std::vector<LessonReview> DueLessons(const std::vector<LessonReview>& lessons, long long today)
{
    std::vector<LessonReview> due;
    for (const LessonReview& lesson : lessons)
        if (lesson.dueDay <= today)
            due.push_back(lesson);
    // The ties on folder and then lesson make the order independent of the input order.
    std::sort(due.begin(), due.end(), [](const LessonReview& a, const LessonReview& b) {
        if (a.dueDay != b.dueDay)
            return a.dueDay < b.dueDay;
        if (a.folder != b.folder)
            return a.folder < b.folder;
        return a.lesson < b.lesson;
    });
    return due;
}

std::string DueLessonsJson(const std::vector<LessonReview>& due)
{
    std::string json = "[";
    for (size_t i = 0; i < due.size(); ++i) {
        const LessonReview& lesson = due[i];
        // Each object goes on its own line, with a comma before every object except the first.
        json += i == 0 ? "\n" : ",\n";
        json += "  {\"folder\": " + JsonString(lesson.folder) +
                ", \"lesson\": " + JsonString(lesson.lesson) +
                ", \"due\": " + JsonString(DayText(lesson.dueDay)) +
                ", \"stability\": " + JsonNumber(lesson.memory.stability) +
                ", \"difficulty\": " + JsonNumber(lesson.memory.difficulty) +
                ", \"last_rating\": " + std::to_string(static_cast<int>(lesson.lastRating)) +
                ", \"missing\": " + (lesson.missing ? "true" : "false") + "}";
    }
    // An empty list is written as "[]".
    json += due.empty() ? "]\n" : "\n]\n";
    return json;
}
