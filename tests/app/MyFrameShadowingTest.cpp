/*
 * Runs the main frame through shadowing attempts from start to finish. SDL's disk audio driver is
 * fed a raw capture file made from synthesized speech, and what the frame plays is read back from
 * an output file. Before each test the fixture synthesizes the lesson and writes it as a wav and
 * script pair in a lesson folder. It then points the SDL environment variables at the raw files,
 * starts the frame and opens the folder. Tests send menu commands as events and pump the event
 * loop until the frame's state changes, then check the attempt files, log, status bar, pitch
 * arrays, drawn contour and history database.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "AudioDevice.h"
#include "CSound.h"
#include "CommandIds.h"
#include "DeviceOutput.h"
#include "FrameProbe.h"
#include "FrameTestSupport.h"
#include "GuiTest.h"
#include "HistoryStore.h"
#include "LessonFiles.h"
#include "MyApp.h"
#include "MyFrame.h"
#include "SettingsFile.h"
#include "SpokenAudio.h"
#include "myCanvasPanel.h"

namespace
{

const char kScript[] = "Really? You went to the museum without me?";

std::filesystem::path DataFolder()
{
    // Goes through UTF-8 so that a folder name with non-ASCII characters keeps its exact bytes in
    // the std::filesystem path.
    return std::filesystem::u8path(SettingsFile::DataFolder().utf8_string());
}

// The attempt files under the data folder.
std::vector<std::filesystem::path> AttemptFiles()
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path root = DataFolder() / "attempts";
    // An absent folder gives an empty list, because the directory iterator would throw on a path
    // that does not exist.
    if (!std::filesystem::exists(root))
        return files;
    // The search recurses, so attempt files in subfolders count too. Directories and other
    // non-regular entries are left out.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    return files;
}

// A lesson spoken by espeak-ng (22,050 Hz); the capture device is fed the
// same speech from a raw file, a little faster than real time.
class FrameShadowing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_speech = spoken::Speak(kScript, "en-us+f3");
        // Empty samples mean synthesis produced nothing, so the test is skipped rather than
        // failed, and m_frame stays null.
        if (m_speech.samples.empty())
            GTEST_SKIP() << "espeak-ng is missing";
        // Clears attempts left by earlier runs, because the tests expect exactly one attempt file
        // afterwards.
        std::filesystem::remove_all(DataFolder() / "attempts");
        spoken::WriteWav(m_files.Path("museum.wav").utf8_string(), m_speech);
        // The script file holds the spoken line, then the translation line, each ending in a
        // newline.
        m_files.Write("museum.ScrTrn", std::string(kScript) + "\n" +
                                           Utf8Bytes(U8("美術館に私抜きで行ったの？")) + "\n");
        m_input = m_files.Path("capture.raw").utf8_string();
        m_output = m_files.Path("output.raw").utf8_string();
        std::ofstream raw(m_input, std::ios::binary);
        for (const int16_t s : m_speech.samples) {
            // Writes little-endian 16-bit samples: the low byte first, then the high byte. The
            // cast to uint16_t keeps the two's-complement bits, so -2 becomes 0xfffe and is
            // written as fe ff.
            const auto u = static_cast<uint16_t>(s);
            raw.put(static_cast<char>(u & 0xff)).put(static_cast<char>(u >> 8));
        }
        // Closing the file flushes every byte before the audio device is pointed at it.
        raw.close();
        ::setenv("SDL_DISKAUDIOFILEIN", m_input.c_str(), 1);
        ::setenv("SDL_DISKAUDIOFILE", m_output.c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "2", 1);

        m_frame = MyApp::StartMainFrame();
        FrameProbe::OpenLessonFolder(*m_frame, m_files.Folder());
        // SetUp fails unless the frame reports itself ready to record within the limit.
        ASSERT_TRUE(PumpUntil([this] { return FrameProbe::IsRecordingReady(*m_frame); }, 20000));
    }
    void TearDown() override
    {
        // The guard covers a skipped SetUp, where the frame was never started.
        if (m_frame != nullptr)
            m_frame->Destroy();
        // Pumps events so that the deferred deletion of the destroyed top-level window actually
        // happens before the next test.
        PumpEvents(20);
        ::unsetenv("SDL_DISKAUDIODELAY");
    }

    bool Send(int id) const
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_frame);
        event.SetInt(1); // a check item's new state
        // Returns whether any handler in the frame's chain processed the event. Because of
        // SetInt(1), a check item always sees itself being turned on.
        return m_frame->ProcessWindowEvent(event);
    }
    int Logged(const wxString& part) const
    {
        // Counts substring matches, so a line that merely contains part also counts.
        const std::vector<wxString> lines = LogTexts(*m_frame);
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const wxString& l) { return l.Contains(part); }));
    }
    wxString LastLog() const { return LogTexts(*m_frame).back(); }
    void Analyse()
    {
        m_frame->ProcStartTimeFreq();
        // Starts the time-frequency analysis and waits for it to finish. The pitch track and the
        // upper canvas's play length are only read after this has run.
        ASSERT_TRUE(PumpUntil([this] { return !FrameProbe::IsAnalysisRunning(*m_frame); }, 60000));
        ASSERT_NE(m_frame->m_canvasPanel->m_pitchTrack, nullptr);
    }
    int MagentaPixels() const
    {
        // Counts pure magenta pixels (255, 0, 255) on the lower canvas. The tests take this count
        // as the visibility of the learner's own contour.
        const wxImage image = m_frame->m_canvasPanel->m_camvasBitmap->ConvertToImage();
        int found = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                found += image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 0 &&
                         image.GetBlue(x, y) == 255;
        return found;
    }

    LessonFiles m_files;
    spoken::Audio m_speech;
    std::string m_input;
    std::string m_output;
    MyFrame* m_frame = nullptr;
};

TEST_F(FrameShadowing, RecordingKeepsWhatTheDeviceGaveComparesDrawsAndRecords)
{
    Analyse();
    const int range = m_frame->m_canvasPanelUp->m_playLength;
    // m_playLength is in samples, so this asserts that the range is longer than one second of
    // speech.
    ASSERT_GT(range, m_speech.sampleRate);
    ASSERT_TRUE(Send(ID_RECORD_ATTEMPT));
    ASSERT_TRUE(FrameProbe::IsRecordingAttempt(*m_frame));
    // It stops by itself at 1.5 times the range and a second.
    ASSERT_TRUE(PumpUntil(
        [this] {
            return !FrameProbe::IsRecordingAttempt(*m_frame) &&
                   !FrameProbe::IsFinishingAttempt(*m_frame);
        },
        30000));

    const std::vector<std::filesystem::path> files = AttemptFiles();
    ASSERT_EQ(files.size(), 1u);
    const spoken::Audio attempt = spoken::ReadWav(files[0].string());
    EXPECT_EQ(attempt.sampleRate, m_speech.sampleRate);
    ASSERT_EQ(attempt.samples.size(),
              static_cast<std::size_t>(1.5 * range + 1.0 * m_speech.sampleRate));
    EXPECT_TRUE(
        std::equal(m_speech.samples.begin(), m_speech.samples.end(), attempt.samples.begin()));
    EXPECT_TRUE(std::all_of(attempt.samples.begin() + m_speech.samples.size(),
                            attempt.samples.end(), [](int16_t s) { return s == 0; }));

    // The lesson's own speech: full marks, in the log and the status bar.
    const wxString summary =
        U8("シャドーイング: 総合 100  イントネーション 100  リズム 100  速さ 1.00 倍");
    // Exactly once, so the score is not logged twice for one attempt.
    EXPECT_EQ(Logged(summary), 1);
    EXPECT_TRUE(FrameProbe::Status(*m_frame).Get(StatusSegments::Recording).StartsWith(summary));
    EXPECT_NE(m_frame->m_canvasPanel->m_ownPitch, nullptr);
    EXPECT_GT(MagentaPixels(), 0);
    // The model's line from the same tracker lies under the learner's: the
    // lesson's own speech gives the same pitch frame by frame.
    ASSERT_NE(m_frame->m_canvasPanel->m_modelPitch, nullptr);
    // Equal counts let one index walk both arrays.
    ASSERT_EQ(m_frame->m_canvasPanel->m_modelPitchCount, m_frame->m_canvasPanel->m_ownPitchCount);
    int voiced = 0, same = 0;
    for (int i = 0; i < m_frame->m_canvasPanel->m_ownPitchCount; ++i) {
        const double model = m_frame->m_canvasPanel->m_modelPitch[i];
        const double own = m_frame->m_canvasPanel->m_ownPitch[i];
        // Frames whose model pitch is below 5.0 are treated as unvoiced and skipped. Voiced frames
        // must agree within a relative 1e-6.
        voiced += model >= 5.0;
        same += model >= 5.0 && std::abs(own - model) < 1e-6 * model;
    }
    EXPECT_GT(voiced, 0);
    EXPECT_EQ(same, voiced);

    // The toggle takes the contour away and brings it back.
    wxCommandEvent off(wxEVT_MENU, ID_SHOW_OWN_CONTOUR);
    // SetInt(0) is the unchecked state, which Send cannot produce because it always sets 1.
    off.SetInt(0);
    m_frame->ProcessWindowEvent(off);
    EXPECT_EQ(MagentaPixels(), 0);
    Send(ID_SHOW_OWN_CONTOUR);
    EXPECT_GT(MagentaPixels(), 0);

    HistoryStore record((DataFolder() / "history.sqlite").string());
    std::optional<std::vector<Attempt>> attempts;
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Attempts are looked up by the lesson folder's path without a trailing separator. The
            // loop polls because the row may be written after the recording ends, and an empty
            // optional or empty list just means not yet.
            attempts =
                record.Attempts(wxFileName::DirName(m_files.Folder()).GetPath().utf8_string());
            return attempts && !attempts->empty();
        },
        10000));
    const Attempt& row = attempts->front();
    EXPECT_EQ(row.kind, "shadowing");
    EXPECT_EQ(row.lessonName, "museum");
    EXPECT_NEAR(row.score, 100.0, 1e-6);
    // The detail text must name the attempt file's path under the "attempt" key.
    EXPECT_NE(row.detail.find("\"attempt\":\"" + files[0].u8string() + "\""), std::string::npos)
        << row.detail;

    // "交互に再生": the range, a short gap, then the attempt.
    Send(ID_PLAY_MODEL_THEN_ATTEMPT);
    ASSERT_NE(m_frame->m_sound, nullptr);
    // Gap in samples: at 22050 Hz, 0.3 s gives 6615.
    const std::size_t gap = static_cast<std::size_t>(0.3 * m_speech.sampleRate);
    // 44 is the WAV header size, and each mono 16-bit sample takes 2 bytes.
    EXPECT_EQ(m_frame->m_sound->Image().size(), 44 + 2 * (range + gap + attempt.samples.size()));
    Send(ID_PLAY_ATTEMPT);
    EXPECT_EQ(m_frame->m_sound->Image().size(), 44 + 2 * attempt.samples.size());
    // Once it has been heard the device is closed, as after plain playback.
    const AudioDevice& device = AudioDevice::Instance();
    EXPECT_TRUE(PumpUntil([&] { return device.SoundFinished(); }, 20000));
    // The device must close shortly after the sound finishes, not stay open.
    EXPECT_TRUE(PumpUntil([&] { return !device.IsOpen(); }, 1000));
}

TEST_F(FrameShadowing, ShadowingPlaysTheRangeWhileRecording)
{
    // Shadowing plays the range on the output device while the capture runs.
    ASSERT_TRUE(Send(ID_SHADOW_ATTEMPT));
    ASSERT_TRUE(FrameProbe::IsRecordingAttempt(*m_frame));
    ASSERT_TRUE(PumpUntil(
        [this] {
            return !FrameProbe::IsRecordingAttempt(*m_frame) &&
                   !FrameProbe::IsFinishingAttempt(*m_frame);
        },
        30000));
    EXPECT_EQ(AttemptFiles().size(), 1u);
    // The range (the analysed span, the start of the speech) went to the device.
    const std::vector<int16_t> range(m_speech.samples.begin(),
                                     m_speech.samples.begin() +
                                         m_frame->m_canvasPanelUp->m_playLength);
    // The device may still be writing the end of it.
    EXPECT_TRUE(
        PumpUntil([&] { return ReadDeviceOutput(m_output).size() >= range.size() + 1024; }, 10000));
    // The output file must hold the range followed by silence.
    EXPECT_TRUE(IsSoundThenSilence(ReadDeviceOutput(m_output), range));
    const wxString scored = U8("シャドーイング: 総合 ");
    ASSERT_EQ(Logged(scored), 1);
    // No log line may contain the dash, so exactly one score line with a full result is expected.
    EXPECT_EQ(Logged(U8("—")), 0);
    // Recorded before the time-frequency display: the contour comes with it.
    EXPECT_EQ(Logged(U8("時間-周波数表示を計算すると")), 1);
    Analyse();
    EXPECT_GT(MagentaPixels(), 0);
}

TEST_F(FrameShadowing, NoCaptureDeviceGivesOneMessageAndTheRestWorks)
{
    ::setenv("SDL_DISKAUDIOFILEIN", "/nonexistent/quillaby/capture.raw", 1);
    // The log size is taken first so the test can demand exactly one new line.
    const std::size_t before = LogTexts(*m_frame).size();
    Send(ID_RECORD_ATTEMPT);
    EXPECT_FALSE(FrameProbe::IsRecordingAttempt(*m_frame));
    ASSERT_EQ(LogTexts(*m_frame).size(), before + 1);
    EXPECT_TRUE(LastLog().StartsWith(U8("録音できません"))) << LastLog();
    EXPECT_TRUE(AttemptFiles().empty());

    Send(ID_PLAY_ATTEMPT);
    EXPECT_TRUE(LastLog().StartsWith(U8("まだ録音がありません"))) << LastLog();
    Send(ID_PLAY_MENU);
    // Plain playback of the lesson must still produce a valid sound after the failed recording.
    EXPECT_TRUE(m_frame->m_sound && m_frame->m_sound->IsOk());
}

} // namespace
