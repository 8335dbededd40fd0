#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CanonicalWav.h" // the attempts' file layout, CanonicalWav()
#include "HistoryStore.h"
#include "Outcome.h"

// The learner's recorded attempts, kept as canonical WAV files (44-byte
// header, 16-bit PCM mono) under the learner's data folder:
//   <data>/attempts/<folder hash>/<lesson>/<UTC time>.wav
// The folder hash names the lesson folder without its path (FolderHash); the
// lesson's name comes from outside (a file name), so it is made into one
// plain path component (SafeComponent) and can never leave its folder. A file
// appears whole or not at all (written beside, then renamed). Each lesson
// keeps its newest `kept` attempts: older files are removed after a save
// (their scores stay in the practice record).
class AttemptStore
{
public:
    // The attempts kept per lesson unless the settings say otherwise.
    static constexpr int kDefaultKept = 20;

    // `kept` < 1 keeps every attempt.
    explicit AttemptStore(std::filesystem::path dataFolder, int kept = kDefaultKept);

    // The folder of one lesson's attempts; `lessonFolder` as the practice
    // record names it (an absolute path, UTF-8).
    std::filesystem::path LessonFolder(const std::string& lessonFolder,
                                       const std::string& lessonName) const;

    // Writes `samples` at `sampleRate` as the attempt made at
    // `millisecondsSinceEpoch` (UTC); an attempt of the same millisecond gets
    // a suffix. Gives the file's path, or, when it cannot be written, the
    // problem in one line, in Japanese, to follow "録音を保存できません: ".
    // The lesson's attempts beyond the newest `kept` are then removed.
    Outcome<std::filesystem::path> Save(const std::string& lessonFolder,
                                        const std::string& lessonName,
                                        const std::vector<int16_t>& samples, int sampleRate,
                                        long long millisecondsSinceEpoch);

    // The attempt files in `folder` (one lesson's), oldest first.
    static std::vector<std::filesystem::path> AttemptFiles(const std::filesystem::path& folder);

private:
    void RemoveOld(const std::filesystem::path& folder);

    std::filesystem::path m_root;
    int m_kept;
};

// 16 hex digits of the 64-bit FNV-1a hash of the folder's path: the same on
// every run and machine.
std::string FolderHash(const std::string& folder);

// `name` as one path component that stays inside its folder: separators,
// control characters and characters file systems refuse become "_", a name
// of dots only (".", "..") or an empty one gets a leading "_", and it is cut
// to at most 200 bytes at a UTF-8 character boundary.
std::string SafeComponent(const std::string& name);

// The file name of an attempt made at a time: "20240501T093000.250Z.wav".
std::string AttemptFileName(long long millisecondsSinceEpoch);

// The scores of a shadowing attempt as the practice record keeps them.
struct ShadowingResult {
    std::optional<double> overall;
    std::optional<double> intonation;
    std::optional<double> rhythm;
    std::optional<double> speedRatio;
    std::optional<double> pitchOffsetSemitones;
    std::string attemptPath; // UTF-8
    // What was said: "sentence", "partial", "other" or "no_voice"; empty when
    // the comparison did not decide it.
    std::string verdict;
    std::optional<double> coverage; // 0 .. 100 % of the model's speech
};

// {"intonation":…, "rhythm":…, "speed_ratio":…, "pitch_offset_semitones":…,
// "attempt":"…"}: numbers as JSON numbers, null where a value is missing,
// the path as a JSON string; with a verdict, "verdict":"…","coverage":…
// follow the path.
std::string ShadowingDetailJson(const ShadowingResult& result);

// The attempt of kind "shadowing" for the practice record: its score is the
// overall score, or the rhythm score when the intonation could not be
// compared. Nothing when the attempt has no score at all (no voice).
std::optional<Attempt> ShadowingAttempt(const std::string& lessonFolder,
                                        const std::string& lessonName, const std::string& checkedAt,
                                        const ShadowingResult& result);
