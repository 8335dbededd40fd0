/*
 * Stores a learner's recorded attempts as WAV files and builds the practice-record entry for a
 * shadowing attempt. Save finds a lesson's folder from a hash of the lesson-folder path and a
 * sanitized lesson name, then picks a free time-stamped file name. It writes the file through
 * WriteWhole's ".part" file and rename, and only after that write succeeds does RemoveOld trim the
 * folder to the newest m_kept files. AttemptFiles sorts files by the time and suffix that
 * TimeAndSuffix reads back from each name, so pruning depends on AttemptFileName's fixed-width
 * format.
 */
#include "AttemptStore.h"

#include "JsonText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

namespace
{

// The byte length SafeComponent cuts a long name to, before stepping back to the start of a UTF-8
// character.
constexpr std::size_t kLongestComponent = 200;

// Why an operation failed, in words for the learner.
std::string Reason(int error)
{
    // Some errno values share a message: both disk-full codes, both permission codes, and the two
    // that mean a step of the path is a file that is not a folder. Any other errno is shown by its
    // number.
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "ディスクがいっぱいです";
    case EACCES:
    case EPERM:
        return "権限がありません";
    case EROFS:
        return "読み取り専用の場所です";
    case ENOTDIR:
    case EEXIST:
        return "途中にフォルダでないファイルがあります";
    case ENAMETOOLONG:
        return "名前が長すぎます";
    default:
        return "エラー番号 " + std::to_string(error);
    }
}

// Writes `bytes` to `path` whole or not at all; 0, or the errno that stopped it.
int WriteWhole(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path partial = path;
    partial += ".part";
    // The bytes go to a ".part" file beside the target first, so the target name only ever appears
    // through the rename, holding the whole content.
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (out == nullptr)
        return errno;
    int error = 0;
    // A short write or a failed flush counts as a failure; EIO is reported when the library left
    // errno at 0.
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0)
        error = errno != 0 ? errno : EIO;
    // fclose can still fail while writing out buffered data, so its result counts unless an
    // earlier error is already kept.
    if (std::fclose(out) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    std::error_code renamed;
    if (error == 0) {
        std::filesystem::rename(partial, path, renamed);
        error = renamed.value();
    }
    // On any failure the partial file is removed, ignoring errors from the removal, and the target
    // is left as it was.
    if (error != 0) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
    }
    return error;
}

// The time in an attempt file's name and its same-millisecond suffix:
// "20240501T093000.250Z-2.wav" gives ("20240501T093000.250Z", 2).
std::pair<std::string, long> TimeAndSuffix(const std::string& name)
{
    // Drops the four characters of ".wav"; AttemptFiles only passes names longer than four
    // characters that end in it.
    const std::string stem = name.substr(0, name.size() - 4);
    // The time part holds no '-', so the last dash starts the suffix. A name without one counts as
    // suffix 0, so a millisecond's first attempt sorts before its "-1" file.
    const std::size_t dash = stem.rfind('-');
    if (dash == std::string::npos)
        return {stem, 0};
    return {stem.substr(0, dash), std::strtol(stem.c_str() + dash + 1, nullptr, 10)};
}

} // namespace

// Every lesson's attempts live under an "attempts" folder inside the data folder.
AttemptStore::AttemptStore(std::filesystem::path dataFolder, int kept)
    : m_root(std::move(dataFolder) / "attempts"), m_kept(kept)
{
}

std::filesystem::path AttemptStore::LessonFolder(const std::string& lessonFolder,
                                                 const std::string& lessonName) const
{
    // The hash keeps the lesson folder's path out of the folder name; u8path reads the sanitized
    // lesson name as UTF-8.
    return m_root / FolderHash(lessonFolder) / std::filesystem::u8path(SafeComponent(lessonName));
}

Outcome<std::filesystem::path> AttemptStore::Save(const std::string& lessonFolder,
                                                  const std::string& lessonName,
                                                  const std::vector<int16_t>& samples,
                                                  int sampleRate, long long millisecondsSinceEpoch)
{
    using Saved = Outcome<std::filesystem::path>;
    const std::filesystem::path folder = LessonFolder(lessonFolder, lessonName);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return Saved::Failed("フォルダ " + folder.u8string() + " を作れません (" +
                             Reason(error.value()) + ")。");
    }
    const std::string name = AttemptFileName(millisecondsSinceEpoch);
    const std::string stem = name.substr(0, name.size() - 4);
    std::filesystem::path path = folder / name;
    // A name already taken gets "-1", "-2" and so on before ".wav", tried up to "-999". For
    // example, a second attempt in the same millisecond becomes "<time>-1.wav".
    for (int suffix = 1; std::filesystem::exists(path, error) && suffix < 1000; ++suffix)
        path = folder / (stem + "-" + std::to_string(suffix) + ".wav");
    const int written = WriteWhole(path, CanonicalWav(samples, sampleRate));
    // A full disk is reported with the folder rather than the file.
    if (written == ENOSPC || written == EDQUOT) {
        return Saved::Failed("ディスクがいっぱいです (フォルダ " + folder.u8string() + ")。");
    }
    if (written != 0) {
        return Saved::Failed(path.u8string() + " に書き込めません (" + Reason(written) + ")。");
    }
    // RemoveOld runs only after a successful write, so a failed save never removes older attempts.
    RemoveOld(folder);
    return path;
}

std::vector<std::filesystem::path> AttemptStore::AttemptFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // A folder that cannot be listed, such as a missing one, gives an empty list. An error partway
    // through ends the listing with what was collected.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // Only regular files named "something.wav" count, so leftover ".part" files and subfolders
        // are skipped.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0 &&
            entry->is_regular_file(error))
            files.push_back(entry->path());
    }
    // The sort compares (time, suffix) pairs rather than whole names. As text "-10" would come
    // before "-9", but as numbers suffix 9 comes before 10.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return TimeAndSuffix(a.filename().string()) < TimeAndSuffix(b.filename().string());
    });
    return files;
}

void AttemptStore::RemoveOld(const std::filesystem::path& folder)
{
    if (m_kept < 1)
        return;
    const std::vector<std::filesystem::path> files = AttemptFiles(folder);
    const std::size_t kept = static_cast<std::size_t>(m_kept);
    // Written as "i + kept < size" so it cannot wrap below zero when there are fewer files than
    // kept. With 23 files and 20 kept, indexes 0 to 2, the three oldest, are removed.
    for (std::size_t i = 0; i + kept < files.size(); ++i) {
        std::error_code ignored; // one left behind goes at the next save
        std::filesystem::remove(files[i], ignored);
    }
}

std::string FolderHash(const std::string& folder)
{
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : folder) {
        // Each byte is taken as unsigned char, so bytes above 0x7f in UTF-8 text are hashed the
        // same whatever the sign of char.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    char text[17];
    // "%016llx" pads to 16 hex digits, which with the terminator fill the 17-byte buffer.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string SafeComponent(const std::string& name)
{
    std::string safe;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool refused = byte < 0x20 || byte == 0x7f || c == '/' || c == '\\' || c == ':' ||
                             c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
        safe += refused ? '_' : c;
    }
    if (safe.size() > kLongestComponent) {
        std::size_t cut = kLongestComponent;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If the byte at the cut is one of
        // these, the cut moves back to that character's first byte and drops the whole character:
        // a three-byte character at 199 to 201 gives a cut of 199.
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xc0) == 0x80)
            --cut; // not inside a UTF-8 character
        safe.resize(cut);
    }
    // An empty name becomes "_" and ".." becomes "_..", so the component never names the folder
    // itself or its parent.
    if (safe.find_first_not_of('.') == std::string::npos)
        safe.insert(0, "_");
    return safe;
}

std::string AttemptFileName(long long millisecondsSinceEpoch)
{
    // The seconds come from whole-second division and the remainder becomes the three-digit
    // fraction: 1234 ms gives second 1 and ".234Z.wav".
    const auto seconds = static_cast<std::time_t>(millisecondsSinceEpoch / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%03dZ.wav", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millisecondsSinceEpoch % 1000));
    return text;
}

std::string ShadowingDetailJson(const ShadowingResult& result)
{
    // The keys are always written in this order. "verdict" and "coverage" are added only when the
    // verdict is non-empty, so coverage is never written on its own.
    return "{\"intonation\":" + JsonNumber(result.intonation) +
           ",\"rhythm\":" + JsonNumber(result.rhythm) +
           ",\"speed_ratio\":" + JsonNumber(result.speedRatio) +
           ",\"pitch_offset_semitones\":" + JsonNumber(result.pitchOffsetSemitones) +
           ",\"attempt\":" + JsonString(result.attemptPath) +
           (result.verdict.empty() ? std::string()
                                   : ",\"verdict\":" + JsonString(result.verdict) +
                                         ",\"coverage\":" + JsonNumber(result.coverage)) +
           "}";
}

std::optional<Attempt> ShadowingAttempt(const std::string& lessonFolder,
                                        const std::string& lessonName, const std::string& checkedAt,
                                        const ShadowingResult& result)
{
    // Uses overall when it holds a value, otherwise rhythm; when both are empty there is no score.
    const std::optional<double> score = result.overall ? result.overall : result.rhythm;
    if (!score)
        return std::nullopt;
    Attempt attempt;
    attempt.lessonFolder = lessonFolder;
    attempt.lessonName = lessonName;
    attempt.checkedAt = checkedAt;
    attempt.kind = "shadowing";
    attempt.score = *score;
    // typed is left empty for this kind; the detail JSON carries the separate scores and the
    // attempt's path.
    attempt.detail = ShadowingDetailJson(result);
    return attempt;
}
