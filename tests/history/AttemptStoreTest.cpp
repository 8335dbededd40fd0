/*
 * Tests AttemptStore and ShadowingAttempt. Save takes a lesson folder, a lesson name, 16-bit
 * samples, a rate and a time in milliseconds. It writes a mono PCM WAV under
 * <root>/attempts/<FolderHash(folder)>/<lesson name>/<UTC time>.wav. Save returns a result that
 * tests true on success, dereferences to the file's path and carries Problem() on failure.
 * ReadFile and Le read the written bytes back, so the header can be checked field by field.
 * Pruning is checked by saving attempts out of time order and comparing AttemptFiles with the
 * newest names.
 */
#include "AttemptStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HistoryFolder.h"

namespace
{

// 2024-05-01T09:30:00.250Z
constexpr long long kMay1st = 1714555800250LL;

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Builds a little-endian value by walking from the last byte down to the first and shifting each
// in. For the rate 22050 (0x5622), stored as 0x22 0x56, i=1 gives 0x56 and i=0 gives 0x5622. There
// is no bounds check, so callers assert the file's size before reading.
uint32_t Le(const std::vector<uint8_t>& bytes, std::size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return value;
}

TEST(AttemptStore, WritesACanonicalWavNamedByTheTime)
{
    const HistoryFolder data;
    AttemptStore store(data.Root());
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
    // The file name is the given time in UTC with milliseconds, and the lesson name is a folder
    // under the hashed lesson folder.
    const auto path = store.Save("/lessons/unit 1", "lesson 01", samples, 22050, kMay1st);
    ASSERT_TRUE(path) << path.Problem();
    EXPECT_EQ(*path, data.Root() / "attempts" / FolderHash("/lessons/unit 1") / "lesson 01" /
                         "20240501T093000.250Z.wav");

    const std::vector<uint8_t> bytes = ReadFile(*path);
    // 44 header bytes plus two bytes per 16-bit sample: 6 samples give 56 bytes. This is asserted
    // before any Le call reads into the data.
    ASSERT_EQ(bytes.size(), 44u + 2 * samples.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size counts everything after its own first eight bytes: 36 + 2 × 6 = 48.
    EXPECT_EQ(Le(bytes, 4, 4), 36u + 2 * samples.size());
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le(bytes, 16, 4), 16u);    // format chunk size
    EXPECT_EQ(Le(bytes, 20, 2), 1u);     // PCM
    EXPECT_EQ(Le(bytes, 22, 2), 1u);     // mono
    EXPECT_EQ(Le(bytes, 24, 4), 22050u); // rate
    // Bytes per second are rate × block size: 22050 × 2 = 44100.
    EXPECT_EQ(Le(bytes, 28, 4), 44100u); // bytes per second
    EXPECT_EQ(Le(bytes, 32, 2), 2u);     // block
    EXPECT_EQ(Le(bytes, 34, 2), 16u);    // bits
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(Le(bytes, 40, 4), 2u * samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(static_cast<int16_t>(Le(bytes, 44 + 2 * i, 2)), samples[i]);

    // A second attempt in the same millisecond keeps the first.
    const auto second = store.Save("/lessons/unit 1", "lesson 01", {7}, 22050, kMay1st);
    ASSERT_TRUE(second);
    // A clash on the time gives the second save another name, and the first file's bytes stay as
    // they were.
    EXPECT_NE(*second, *path);
    EXPECT_EQ(ReadFile(*path), bytes);
    // One sample: 44 + 2 = 46 bytes.
    EXPECT_EQ(ReadFile(*second).size(), 46u);
    // Nothing half-written is left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path->parent_path()), {}), 2);
}

TEST(AttemptStore, ALessonNameNeverLeavesItsFolder)
{
    const HistoryFolder data;
    AttemptStore store(data.Root());
    const std::filesystem::path hashed = data.Root() / "attempts" / FolderHash("/lessons");
    // Each name tries to climb out, is empty or a dot name, holds a separator or a newline, or is
    // over long. 300 x's, and 199 x's plus three more bytes (202 in all), both pass the 200-byte
    // bound checked below.
    const std::string names[] = {"../../escaped",
                                 "..",
                                 ".",
                                 "",
                                 "a/b",
                                 "a\\b",
                                 "/etc/passwd",
                                 "line\nbreak",
                                 std::string(300, 'x'),
                                 std::string(199, 'x') + "\xe3\x81\x82"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto path = store.Save("/lessons", name, {1, 2}, 16000, kMay1st);
        ASSERT_TRUE(path) << path.Problem();
        // Two parents up must be the hashed folder, so the lesson name became exactly one path
        // component, whatever it held.
        EXPECT_EQ(path->parent_path().parent_path(), hashed);
        EXPECT_TRUE(std::filesystem::is_regular_file(*path));
        const std::string component = path->parent_path().filename().u8string();
        EXPECT_LE(component.size(), 200u);
        // No separator or newline may survive into the component.
        EXPECT_EQ(component.find_first_of("/\\\n"), std::string::npos);
    }
    // Only the hash folder was made under the attempts folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.Root() / "attempts"), {}), 1);
}

TEST(AttemptStore, AnUnwritableFolderIsAProblemNotAFile)
{
    const HistoryFolder data;
    // A regular file named "attempts" stands where the store needs a folder, so making the folder
    // must fail and Save must report it.
    std::ofstream(data.Root() / "attempts") << "a file where the folder should be";
    AttemptStore store(data.Root());
    const auto saved = store.Save("/lessons", "one", {1}, 16000, kMay1st);
    EXPECT_FALSE(saved);
    EXPECT_NE(saved.Problem().find("attempts"), std::string::npos);
    // The problem must both name the attempts path and carry the expected message text.
    EXPECT_NE(saved.Problem().find("フォルダでないファイル"), std::string::npos) << saved.Problem();
}

TEST(AttemptStore, AFullDiskIsNamedWithTheFolderAndLeavesNoPartialFile)
{
    const HistoryFolder data;
    // Mounting needs a private mount namespace, so the work runs in a forked child. The string it
    // returns is the verdict, and empty means it passed.
    const std::string said = InChild([&]() -> std::string {
        if (std::string cannot = MountSmallFileSystem(data.Root()); !cannot.empty())
            return cannot;
        AttemptStore store(data.Root());
        // The lesson folder is made before the disk is filled, so only Save's own file can run out
        // of room.
        const std::filesystem::path folder = store.LessonFolder("/lessons", "one");
        std::filesystem::create_directories(folder);
        FillUp(data.Root());
        const auto saved =
            store.Save("/lessons", "one", std::vector<int16_t>(8000, 5), 16000, kMay1st);
        if (saved)
            return "saved on a full disk";
        // The message must match exactly, with the lesson folder's full path inside it.
        if (saved.Problem() != "ディスクがいっぱいです (フォルダ " + folder.u8string() + ")。")
            return "not named: " + saved.Problem();
        // An empty folder shows the failed write removed its partial file.
        if (!std::filesystem::is_empty(folder))
            return "a partial file was left";
        return std::string();
    });
    // A "skip:" verdict means the machine could not mount, which skips the test rather than
    // failing it.
    if (said.rfind("skip:", 0) == 0)
        GTEST_SKIP() << said;
    EXPECT_EQ(said, "");
}

TEST(AttemptStore, KeepsTheNewestAttemptsOfEachLesson)
{
    // kept is the limit given to the store, and left is how many of the seven attempts remain.
    // Both 0 and 20 leave all seven.
    const struct Case {
        int kept;
        std::size_t left;
    } cases[] = {{3, 3}, {1, 1}, {0, 7}, {20, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        const HistoryFolder data;
        AttemptStore store(data.Root(), c.kept);
        // Another lesson's attempt and a file of the learner's own stay.
        ASSERT_TRUE(store.Save("/lessons", "other", {1}, 16000, kMay1st - 60000));
        const std::filesystem::path folder = store.LessonFolder("/lessons", "one");
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "notes.txt") << "mine";
        // Seven attempts, three of them in one millisecond (suffixes -1, -2),
        // saved out of order: the file names say which are newest.
        std::vector<std::string> saved;
        // Three of the times are equal, so their files take the suffixes -1 and -2 shown in the
        // expected list.
        for (const long long at : {kMay1st + 9000, kMay1st, kMay1st + 5000, kMay1st + 5000,
                                   kMay1st + 5000, kMay1st + 7000, kMay1st + 1000}) {
            const auto path = store.Save("/lessons", "one", {2}, 16000, at);
            ASSERT_TRUE(path) << path.Problem();
            saved.push_back(path->filename().string());
        }
        std::vector<std::string> left;
        for (const auto& file : AttemptStore::AttemptFiles(folder))
            left.push_back(file.filename().string());
        const std::vector<std::string> newest = {
            "20240501T093000.250Z.wav",   "20240501T093001.250Z.wav",   "20240501T093005.250Z.wav",
            "20240501T093005.250Z-1.wav", "20240501T093005.250Z-2.wav", "20240501T093007.250Z.wav",
            "20240501T093009.250Z.wav"};
        // newest is in ascending order, so its last c.left names are the ones kept. For example,
        // kept 3 leaves ...05.250Z-2, ...07.250Z and ...09.250Z, and AttemptFiles must list them
        // in that order.
        EXPECT_EQ(left, std::vector<std::string>(newest.end() - c.left, newest.end()));
        // Files that are not attempts are neither counted nor removed by pruning.
        EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
        EXPECT_EQ(AttemptStore::AttemptFiles(store.LessonFolder("/lessons", "other")).size(), 1u);
    }
}

// Each case gives a result, the expected detail JSON and the expected record score. The score is
// the overall score when set, else rhythm, as in "no intonation" giving 70. Missing values are
// written as null, and whole numbers lose their fraction, so 95.0 becomes 95. Quotes and
// backslashes in the path are escaped. The verdict and coverage appear only in the "partial" case.
// Cases with no expected score expect no attempt at all.
TEST(ShadowingRecord, DetailIsJsonWithNullsAndTheScoreIsOverallOrRhythm)
{
    struct Case {
        const char* name;
        ShadowingResult result;
        std::string json;
        std::optional<double> score;
    };
    const Case cases[] = {
        {"all scores",
         {87.5, 90.25, 84.75, 1.25, -2.5, "/data/a.wav", "", std::nullopt},
         R"({"intonation":90.25,"rhythm":84.75,"speed_ratio":1.25,"pitch_offset_semitones":-2.5,"attempt":"/data/a.wav"})",
         87.5},
        {"no intonation",
         {std::nullopt, std::nullopt, 70.0, 0.9, std::nullopt, "/d/\"q\"\\b.wav", "", std::nullopt},
         R"({"intonation":null,"rhythm":70,"speed_ratio":0.9,"pitch_offset_semitones":null,"attempt":"/d/\"q\"\\b.wav"})",
         70.0},
        {"part of the sentence",
         {40.5, 95.0, 90.0, 1.0, 0.5, "/a.wav", "partial", 45.0},
         R"({"intonation":95,"rhythm":90,"speed_ratio":1,"pitch_offset_semitones":0.5,"attempt":"/a.wav","verdict":"partial","coverage":45})",
         40.5},
        {"no voice", {}, "", std::nullopt},
        {"another sentence",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "/b.wav", "other",
          0.0},
         "",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto attempt =
            ShadowingAttempt("/lessons", "one", "2024-05-01T09:30:00.250Z", c.result);
        // An attempt is made exactly when the case expects a score.
        ASSERT_EQ(attempt.has_value(), c.score.has_value());
        if (!attempt)
            continue;
        EXPECT_EQ(attempt->kind, "shadowing");
        EXPECT_EQ(attempt->score, *c.score);
        EXPECT_EQ(attempt->detail, c.json);
    }
}

} // namespace
