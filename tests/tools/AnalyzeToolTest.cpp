// The headless export tool, run as a user runs it.

#include "AnalysisParameters.h"
#include "FrameAnalysis.h"
#include "SpanAnalysis.h"
#include "TestAudio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Only the exit status and standard error are kept; RunTool discards standard output.
struct ToolRun {
    int status;
    std::string errors;
};

ToolRun RunTool(const std::string& arguments, const fs::path& dir)
{
    const fs::path errors = dir / "stderr.txt";
    // The command goes through the shell, so arguments are split on spaces as typed; standard
    // output goes to /dev/null and errors to a file in dir.
    const std::string command =
        std::string(QUILLABY_ANALYZE) + " " + arguments + " 2>" + errors.string() + " >/dev/null";
    const int raw = std::system(command.c_str());
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    // std::system returns a wait status; a tool that did not exit normally gives -1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

// Reads the file as little-endian doubles; trailing bytes short of a full 8 are ignored.
WorkArray ReadFloat64(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    WorkArray values(bytes.size() / 8);
    for (size_t i = 0; i < values.size(); ++i) {
        uint64_t bits = 0;
        for (int b = 7; b >= 0; --b) {
            // Bytes are taken from the last of each group down, so byte 8i ends lowest and the
            // result does not depend on host byte order.
            bits = bits << 8 | bytes[8 * i + b];
        }
        std::memcpy(&values[i], &bits, 8);
    }
    return values;
}

class AnalyzeTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the name keeps test programs run at the same time from sharing a
        // folder.
        m_dir = fs::temp_directory_path() / ("quillaby-analyze-test-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(AnalyzeTool, WritesTheMapsFrameAndTracksOfARecording)
{
    const std::string input = testaudio::FixturePath("speech-22050-1-16.wav");
    const fs::path out = m_dir / "out";
    const ToolRun run = RunTool(input + " --out " + out.string(), m_dir);
    ASSERT_EQ(run.status, 0) << run.errors;

    // The same fixture is analysed in-process, and the tool's files must match those results
    // exactly, element for element.
    CWavPara wave;
    CWorkMemory memory;
    ASSERT_TRUE(testaudio::LoadForAnalysis(input, wave, memory));
    ASSERT_TRUE(AnalyseFrameAt(memory, 0, wave.m_noiseParameter));
    // The first half of m_ssftSize values, taken before span analysis overwrites m_restoredDb, is
    // what frame0_restored_db.f64 must hold.
    const WorkArray frame0(memory.m_restoredDb.begin(),
                           memory.m_restoredDb.begin() + memory.m_ssftSize / 2);
    AnalyseSpan(memory, wave.m_noiseParameter, nullptr, nullptr, 1);
    FinishSpanAnalysis(memory, 1);

    EXPECT_EQ(ReadFloat64(out / "power_db_map.f64"), memory.m_powerDbMap);
    EXPECT_EQ(ReadFloat64(out / "restored_db_map.f64"), memory.m_restoredDbMap);
    EXPECT_EQ(ReadFloat64(out / "frame0_restored_db.f64"), frame0);

    std::ifstream csv(out / "pitch.csv");
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "frame,time_s,pitch_hz,pitch_level,power,harmonic");
    int rows = 0;
    while (std::getline(csv, line)) {
        ++rows;
    }
    // After its header, the CSV has one row per repetition counted by m_repeatTimes.
    EXPECT_EQ(rows, memory.m_repeatTimes);

    std::ifstream json(out / "params.json");
    std::stringstream params;
    params << json.rdbuf();
    for (const char* field : {"\"sample_rate\": 22050", "\"frame_size\": 4096", "\"frames\": 99",
                              "\"span\": 54272", "\"high_freq_hz\": 8000", "\"db_low\": -160"}) {
        EXPECT_NE(params.str().find(field), std::string::npos) << field << "\n" << params.str();
    }
}

TEST_F(AnalyzeTool, RefusesWhatCannotBeAnalysedWithTheProgramsMessage)
{
    testaudio::WavHeader eightBit;
    eightBit.bits = 8;
    testaudio::WavHeader tooShort;
    struct Case {
        std::vector<unsigned char> bytes;
        const char* message;
    };
    // An 8-bit header, a header with 4608 zero samples and a bare 4-byte RIFF tag must each end
    // with status 1 and the program's own message on standard error.
    const Case cases[] = {
        {testaudio::WavBytes(eightBit, std::vector<int16_t>(9000, 0)),
         "wavファイルの量子化数は16になるようにしてください。"},
        {testaudio::WavBytes(tooShort, std::vector<int16_t>(4608, 0)),
         "記憶領域の確保に失敗しました。"},
        {{'R', 'I', 'F', 'F'}, "ファイルの読み込みに失敗しました。"},
    };
    for (const Case& c : cases) {
        const testaudio::TempFile file(c.bytes);
        const ToolRun run = RunTool(file.Path() + " --out " + (m_dir / "x").string(), m_dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
}

TEST_F(AnalyzeTool, HelpAndBadUsage)
{
    // Help succeeds; no input, a missing --out, or --out with no value is a usage error with
    // status 2.
    EXPECT_EQ(RunTool("--help", m_dir).status, 0);
    EXPECT_EQ(RunTool("", m_dir).status, 2);
    EXPECT_EQ(RunTool("a.wav", m_dir).status, 2);
    EXPECT_EQ(RunTool("a.wav --out", m_dir).status, 2);
}

} // namespace
