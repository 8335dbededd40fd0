#include "AttemptStore.h"

#include "JsonText.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

namespace
{

constexpr std::size_t kLongestComponent = 200;

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, const char* text)
{
    out.insert(out.end(), text, text + 4);
}

bool WriteWhole(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path partial = path;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error)
        std::filesystem::remove(partial, error);
    return !error;
}

} // namespace

AttemptStore::AttemptStore(std::filesystem::path dataFolder)
    : m_root(std::move(dataFolder) / "attempts")
{
}

std::filesystem::path AttemptStore::LessonFolder(const std::string& lessonFolder,
                                                 const std::string& lessonName) const
{
    return m_root / FolderHash(lessonFolder) / std::filesystem::u8path(SafeComponent(lessonName));
}

std::optional<std::filesystem::path> AttemptStore::Save(const std::string& lessonFolder,
                                                        const std::string& lessonName,
                                                        const std::vector<int16_t>& samples,
                                                        int sampleRate,
                                                        long long millisecondsSinceEpoch)
{
    m_problem.clear();
    const std::filesystem::path folder = LessonFolder(lessonFolder, lessonName);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        m_problem = "cannot create " + folder.u8string() + ": " + error.message();
        return std::nullopt;
    }
    const std::string name = AttemptFileName(millisecondsSinceEpoch);
    const std::string stem = name.substr(0, name.size() - 4);
    std::filesystem::path path = folder / name;
    for (int suffix = 1; std::filesystem::exists(path, error) && suffix < 1000; ++suffix)
        path = folder / (stem + "-" + std::to_string(suffix) + ".wav");
    if (!WriteWhole(path, CanonicalWav(samples, sampleRate))) {
        m_problem = "cannot write " + path.u8string();
        return std::nullopt;
    }
    return path;
}

std::string FolderHash(const std::string& folder)
{
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : folder) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    char text[17];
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
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xc0) == 0x80)
            --cut; // not inside a UTF-8 character
        safe.resize(cut);
    }
    if (safe.find_first_not_of('.') == std::string::npos)
        safe.insert(0, "_");
    return safe;
}

std::string AttemptFileName(long long millisecondsSinceEpoch)
{
    const auto seconds = static_cast<std::time_t>(millisecondsSinceEpoch / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%03dZ.wav", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millisecondsSinceEpoch % 1000));
    return text;
}

std::vector<uint8_t> CanonicalWav(const std::vector<int16_t>& samples, int sampleRate)
{
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutText(out, "RIFF");
    PutLe(out, 36 + dataBytes, 4);
    PutText(out, "WAVE");
    PutText(out, "fmt ");
    PutLe(out, 16, 4);
    PutLe(out, 1, 2); // PCM
    PutLe(out, 1, 2); // mono
    PutLe(out, static_cast<uint32_t>(sampleRate), 4);
    PutLe(out, static_cast<uint32_t>(sampleRate) * 2, 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    PutText(out, "data");
    PutLe(out, dataBytes, 4);
    for (const int16_t s : samples)
        PutLe(out, static_cast<uint16_t>(s), 2);
    return out;
}

std::string ShadowingDetailJson(const ShadowingResult& result)
{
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
    const std::optional<double> score = result.overall ? result.overall : result.rhythm;
    if (!score)
        return std::nullopt;
    Attempt attempt;
    attempt.lessonFolder = lessonFolder;
    attempt.lessonName = lessonName;
    attempt.checkedAt = checkedAt;
    attempt.kind = "shadowing";
    attempt.score = *score;
    attempt.detail = ShadowingDetailJson(result);
    return attempt;
}
