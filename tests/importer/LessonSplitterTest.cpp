/*
 * Tests LessonSplitter on recordings synthesized at 8000 Hz from 200 Hz tones, 20 ms dips and a
 * fixed-seed noise floor. Each recording is fed to a LevelEnvelope, which is finished before
 * PassagesBetweenPauses and PlanLessons run. The lessons that come back are checked for which
 * tones they hold (by tone midpoints), for the 9.9 s limit and their order, and for where their
 * cuts fall: in pauses, in dips, or before a clause. In those sentence cases the lesson scripts
 * are split at the matching word. HoldsSpeech is checked separately on full-scale signals of
 * silence, noise, hum and bursts.
 */
#include "LessonSplitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

// All sample positions here are at this rate; for example sample 55200 is 6.9 s.
constexpr int kRate = 8000;

// A recording made of tones and quiet stretches (a faint noise floor).
struct Piece {
    double seconds;
    bool tone;
};

// `samples` are in int16 units. `tones` holds the start and end second of each tone piece, in
// order, and these indices are what TonesIn reports.
struct Recording {
    std::vector<double> samples;
    std::vector<std::pair<double, double>> tones; // seconds
    // The envelope is built at kRate and holds the whole recording once Build has finished.
    LevelEnvelope envelope{kRate};
};

// `dips` are 20 ms silences cut into the tones (start times in seconds).
void Build(Recording& r, const std::vector<Piece>& pieces, const std::vector<double>& dips = {})
{
    // A fixed seed makes the noise, and so the planned lessons, the same on every run.
    std::mt19937 random(5);
    // A standard deviation of 4 is about 1.2e-4 of full scale, some 63 dB below the tones' 6000
    // peak.
    std::normal_distribution<double> noise(0.0, 4.0);
    for (const Piece& piece : pieces) {
        // Pieces follow one another, so each piece starts where the samples so far end.
        const double start = r.samples.size() / double(kRate);
        for (int i = 0; i < std::lround(piece.seconds * kRate); ++i) {
            const double t = r.samples.size() / double(kRate);
            bool dipped = false;
            // A dip silences the tone for t in [d, d + 0.020), i.e. 160 samples; the noise goes on
            // underneath.
            for (double d : dips)
                dipped = dipped || (t >= d && t < d + 0.020);
            const double tone = piece.tone && !dipped ? 6000 * std::sin(2 * M_PI * 200 * t) : 0.0;
            r.samples.push_back(tone + noise(random));
        }
        // A tone piece counts as one tone even when dips cut into it.
        if (piece.tone)
            r.tones.push_back({start, r.samples.size() / double(kRate)});
    }
    // The envelope gets every sample in one call and is then finished, which the planning below
    // relies on.
    r.envelope.Add(r.samples.data(), r.samples.size());
    r.envelope.Finish();
}

double Seconds(long long sample)
{
    return sample / double(kRate);
}

// Which tones a lesson holds (by their middles), as "first..last".
std::string TonesIn(const Recording& r, const PlannedLesson& lesson)
{
    std::string held;
    for (std::size_t k = 0; k < r.tones.size(); ++k) {
        const double middle = (r.tones[k].first + r.tones[k].second) / 2;
        if (middle > Seconds(lesson.start) && middle < Seconds(lesson.end))
            held += (held.empty() ? "" : ",") + std::to_string(k);
    }
    return held;
}

void ExpectWithinLimits(const std::vector<PlannedLesson>& lessons)
{
    // Each lesson must be non-empty and at most 9.9 s long (1e-9 covers rounding), and must start
    // no earlier than the previous one ends.
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        EXPECT_LT(lessons[i].start, lessons[i].end) << i;
        EXPECT_LE(Seconds(lessons[i].end - lessons[i].start), 9.9 + 1e-9) << i;
        if (i > 0) {
            EXPECT_LE(lessons[i - 1].end, lessons[i].start) << i;
        }
    }
}

} // namespace

TEST(LessonSplitter, CutsInPausesAndJoinsShortPhrases)
{
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::vector<std::string> lessons; // the tones each lesson holds
    };
    // In the last case tones 0 and 1 with their pause span 0.3 to 9.8 s, i.e. 9.5 s, against the
    // 9.9 s limit. That case is expected to stay as two lessons.
    const Case cases[] = {
        {"one phrase a lesson",
         {{0.5, false},
          {2.0, true},
          {0.6, false},
          {3.0, true},
          {0.8, false},
          {2.5, true},
          {0.5, false}},
         {"0", "1", "2"}},
        {"short phrases join until the lesson is long enough",
         {{0.3, false},
          {0.6, true},
          {0.4, false},
          {0.6, true},
          {0.4, false},
          {0.6, true},
          {0.4, false},
          {2.0, true},
          {0.3, false}},
         {"0,1", "2,3"}},
        {"many short phrases make lessons just long enough",
         {{0.3, false},
          {0.5, true},
          {0.3, false},
          {0.5, true},
          {0.3, false},
          {0.5, true},
          {0.3, false},
          {0.5, true},
          {0.3, false},
          {0.5, true},
          {0.3, false},
          {0.5, true},
          {0.3, false}},
         {"0,1", "2,3", "4,5"}},
        {"a short phrase stays alone rather than overrun the limit",
         {{0.3, false}, {0.8, true}, {0.5, false}, {8.2, true}, {0.3, false}},
         {"0", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording r;
        Build(r, c.pieces);
        const long long total = static_cast<long long>(r.samples.size());
        // Pauses found in the envelope first give passages, which PlanLessons then joins or cuts.
        // Both calls take the same total length in samples.
        const std::vector<PlannedLesson> lessons =
            PlanLessons(PassagesBetweenPauses(r.envelope, total), r.envelope, total);
        ExpectWithinLimits(lessons);
        std::vector<std::string> held;
        for (const PlannedLesson& lesson : lessons)
            held.push_back(TonesIn(r, lesson));
        EXPECT_EQ(held, c.lessons);
        // Each lesson keeps at most the margin of pause around its sound,
        // and every cut lies in a pause.
        for (const PlannedLesson& lesson : lessons) {
            bool startsInPause = false;
            bool endsInPause = false;
            // Pause k runs from the end of tone k-1 (or 0) to the start of tone k (or the end), so
            // there are tones + 1 pauses. A start must sit within 0.26 s before the next tone and
            // an end within 0.26 s after the previous one. The leading and trailing silences are
            // free for ends and starts respectively.
            for (std::size_t k = 0; k <= r.tones.size(); ++k) {
                const double from = k == 0 ? 0.0 : r.tones[k - 1].second;
                const double to = k == r.tones.size() ? Seconds(total) : r.tones[k].first;
                startsInPause |= Seconds(lesson.start) >= from && Seconds(lesson.start) <= to &&
                                 (k == r.tones.size() || Seconds(lesson.start) >= to - 0.26);
                endsInPause |= Seconds(lesson.end) >= from && Seconds(lesson.end) <= to &&
                               (k == 0 || Seconds(lesson.end) <= from + 0.26);
            }
            EXPECT_TRUE(startsInPause) << Seconds(lesson.start);
            EXPECT_TRUE(endsInPause) << Seconds(lesson.end);
        }
    }
}

TEST(LessonSplitter, DigitalSilenceHasNoLessons)
{
    LevelEnvelope envelope(kRate);
    // Three seconds of exact zeros, with no noise floor at all.
    const std::vector<double> silence(3 * kRate, 0.0);
    envelope.Add(silence.data(), silence.size());
    envelope.Finish();
    const long long total = static_cast<long long>(silence.size());
    EXPECT_TRUE(PlanLessons(PassagesBetweenPauses(envelope, total), envelope, total).empty());
}

TEST(LessonSplitter, CutsAStretchWithoutPausesAtItsQuietestMoments)
{
    Recording r;
    // One 22 s tone from 0.3 s with no pause, so every cut has to come at one of the two dips.
    Build(r, {{0.3, false}, {22.0, true}, {0.3, false}}, {7.30, 15.10});
    const long long total = static_cast<long long>(r.samples.size());
    const std::vector<PlannedLesson> lessons =
        PlanLessons(PassagesBetweenPauses(r.envelope, total), r.envelope, total);
    ExpectWithinLimits(lessons);
    ASSERT_EQ(lessons.size(), 3u);
    // 7.31 ± 0.011 lies within the 20 ms dip from 7.30 s. The lessons abut because there is no
    // pause to leave between them.
    EXPECT_NEAR(Seconds(lessons[0].end), 7.31, 0.011);
    EXPECT_EQ(lessons[1].start, lessons[0].end);
    EXPECT_NEAR(Seconds(lessons[1].end), 15.11, 0.011);
    EXPECT_EQ(lessons[2].start, lessons[1].end);
}

TEST(LessonSplitter, ALongSentenceIsCutAtItsPauseAndItsScriptAtTheNearestWord)
{
    Recording r;
    // The pause between the two tones runs from 6.3 to 6.8 s, so the planned cut has to fall
    // inside it.
    Build(r, {{0.3, false}, {6.0, true}, {0.5, false}, {6.0, true}, {0.3, false}});
    const long long total = static_cast<long long>(r.samples.size());
    // One passage covering the whole recording, with its script, the translation "訳" and word
    // timings added below.
    Passage sentence{0, total, "one two three four five six", "訳", {}};
    const double wordTimes[] = {0.3, 2.3, 4.3, 6.9, 8.8, 10.8};
    const std::size_t offsets[] = {0, 4, 8, 14, 19, 24};
    for (int w = 0; w < 6; ++w)
        sentence.words.push_back({offsets[w], std::llround(wordTimes[w] * kRate)});

    const std::vector<PlannedLesson> lessons = PlanLessons({sentence}, r.envelope, total);
    ExpectWithinLimits(lessons);
    ASSERT_EQ(lessons.size(), 2u);
    // The script is split between "three" (4.3 s) and "four" (6.9 s), the words on either side of
    // the pause, and both lessons get the whole translation.
    EXPECT_EQ(lessons[0].script, "one two three");
    EXPECT_EQ(lessons[1].script, "four five six");
    EXPECT_EQ(lessons[0].translation, "訳");
    EXPECT_EQ(lessons[1].translation, "訳");
    EXPECT_GT(Seconds(lessons[0].end), 6.3);
    EXPECT_LT(Seconds(lessons[1].start), 6.8);
    EXPECT_LE(lessons[0].end, lessons[1].start);
}

// A sentence of 12 s spoken without a pause: it is cut at the quietest moment
// just before a clause (after a comma first, else at a conjunction), and its
// script at that same word, so each piece has words and speech.
TEST(LessonSplitter, ALongSentenceWithoutPausesIsCutBeforeAClause)
{
    struct Case {
        const char* name;
        std::string script;
        std::vector<double> dips;
        std::string first; // the first lesson's script
        double cut;        // where the first lesson ends (s)
    };
    // Word w begins at 0.3 + 1.1 w s; the dips lie 100 ms before "four" and "and".
    const Case cases[] = {
        {"after a comma",
         "one two three, four five six and seven eight nine",
         {3.50, 6.80},
         "one two three,",
         3.51},
        {"before a conjunction",
         "one two three four five six and seven eight nine",
         {3.50, 6.80},
         "one two three four five six",
         6.81},
        {"no clause: the quietest moment, the nearest word",
         "one two three four five six seven eight nine",
         {4.27},
         "one two three four",
         4.28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording r;
        // The tone runs 0.3 to 12.3 s in a 12.6 s recording, beyond the 9.9 s limit, so it must be
        // cut once.
        Build(r, {{0.3, false}, {12.0, true}, {0.3, false}}, c.dips);
        const long long total = static_cast<long long>(r.samples.size());
        Passage sentence{0, total, c.script, "訳", {}};
        // Nine words, 1.1 s apart from 0.3 s.
        std::size_t offset = 0;
        for (int w = 0; w < 9; ++w) {
            sentence.words.push_back({offset, std::llround((0.3 + 1.1 * w) * kRate)});
            // Moves to the character after the next space. After the ninth word find gives npos
            // and the offset wraps to 0, a value the loop no longer uses.
            offset = c.script.find(' ', offset) + 1;
        }
        const std::vector<PlannedLesson> lessons = PlanLessons({sentence}, r.envelope, total);
        ExpectWithinLimits(lessons);
        ASSERT_EQ(lessons.size(), 2u);
        EXPECT_EQ(lessons[0].script, c.first);
        // Rejoining both scripts with one space must give back the whole script, so no word is
        // lost or repeated.
        EXPECT_EQ(lessons[0].script + " " + lessons[1].script, c.script);
        // The expected cut is 10 ms into the chosen dip, the middle of its 20 ms.
        EXPECT_NEAR(Seconds(lessons[0].end), c.cut, 0.011);
    }
}

TEST(LessonSplitter, TellsSpeechFromSilenceHumAndNoise)
{
    // Levels here are fractions of full scale, unlike Recording's int16 units.
    struct Case {
        const char* name;
        double toneLevel;  // peak of tone bursts (full scale), 0 for none
        double noiseLevel; // standard deviation of white noise (full scale)
        double humLevel;   // a steady 50 Hz hum (full scale)
        bool speech;
    };
    // 3e-5 is about -90 dBFS and 0.0005 about -66 dBFS. In the 17 dB case the noise is the sine's
    // RMS, 0.3/√2, divided by 7.08, since 20·log10(7.08) ≈ 17.
    const Case cases[] = {
        {"digital silence", 0.0, 0.0, 0.0, false},
        {"near-silence at -90 dBFS", 0.0, 3e-5, 0.0, false},
        {"loud white noise", 0.0, 0.3, 0.0, false},
        {"hum", 0.0, 1e-4, 0.5, false},
        {"bursts", 0.3, 1e-4, 0.0, true},
        {"bursts at 17 dB above the noise", 0.3, 0.3 / std::sqrt(2.0) / 7.08, 0.0, true},
        {"quiet bursts below -60 dBFS", 0.0005, 1e-6, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(9);
        std::normal_distribution<double> noise(0.0, 1.0);
        LevelEnvelope envelope(kRate);
        std::vector<double> samples;
        for (int i = 0; i < 6 * kRate; ++i) {
            const double t = i / double(kRate);
            // Syllables: 0.2 s bursts every 0.35 s.
            const bool on = std::fmod(t, 0.35) < 0.2;
            // `on` converts to 0 or 1, so between bursts only the noise and hum remain.
            samples.push_back(c.toneLevel * on * std::sin(2 * M_PI * 180 * t) +
                              c.noiseLevel * noise(random) +
                              c.humLevel * std::sin(2 * M_PI * 50 * t));
        }
        envelope.Add(samples.data(), samples.size());
        envelope.Finish();
        EXPECT_EQ(HoldsSpeech(envelope), c.speech);
    }
}
