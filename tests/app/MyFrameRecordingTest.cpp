/*
 * Tests loading a recording into the main frame through RecordingFixture. Each case writes sound
 * files into the fixture's folder with Recording and hands a path to Load. It then checks the log
 * lines, the path the frame chose, whether the recording is ready, and what the work memory and
 * both canvases hold. The table case maps lesson paths to the sound file actually read and lists
 * the messages for each bad header or length. The other cases cover a stereo file's analysis, a
 * low-rate file's frame size, clearing after a failed load, and painting each canvas once on
 * moving to the next lesson.
 */
#include <gtest/gtest.h>

#include "CWavPara.h"
#include "CWorkMemory.h"
#include "FrameProbe.h"
#include "RecordingFixture.h"
#include "myCanvasPanel.h"

namespace
{

using LoadingRecording = RecordingFixture;

// Interleaves two channels sample by sample, so {1,2} and {3,4} give {1,3,2,4}; right must have at
// least as many samples as left.
std::vector<int16_t> Stereo(const std::vector<int16_t>& left, const std::vector<int16_t>& right)
{
    std::vector<int16_t> frames;
    for (std::size_t i = 0; i < left.size(); ++i) {
        frames.push_back(left[i]);
        frames.push_back(right[i]);
    }
    return frames;
}

} // namespace

TEST_F(LoadingRecording, MessagesOfEachCase)
{
    const std::vector<int16_t> tone = Sine(440, 16000, 16000);
    Recording("x.wav", tone, 16000);
    Recording("a.txt.wav", tone, 16000);
    Recording("plain.raw", tone, 16000);
    Recording("100% %s%d.wav", tone, 16000);
    Recording("eight.wav", tone, 16000, 1, 8);
    Recording("three.wav", Stereo(tone, tone), 16000, 3); // header says 3 channels
    Recording("low.wav", Sine(440, 11025, 3 * 11025), 11025);
    Recording("short.wav", Sine(440, 16000, 1000), 16000);
    // The header declares a second of sound; the file ends after 1000 samples.
    Recording("cut.wav", tone, 16000);
    // 2044 bytes keep the 44-byte header and 1000 16-bit mono samples, while the header still
    // declares 16000 samples.
    std::filesystem::resize_file(PathOf("cut.wav"), 44 + 2 * 1000);
    // Endings of other files elsewhere in the path are not the file's own.
    std::filesystem::create_directories(m_folder / "notes.txt-lessons");
    Recording("notes.wav", tone, 16000);
    Recording("notes.txt-lessons/lesson.wav", tone, 16000);
    Recording("chapter.wav", tone, 16000);
    Recording("chapter.trn.part2.wav", tone, 16000);
    Recording("long.wav", Sine(440, 44100, 12 * 44100), 44100);

    const wxString read = U8(" を読み込みます。");
    const wxString shown = U8("パラメータを表示します。");
    const wxString failed = U8("ファイルの読み込みに失敗しました。");
    const wxString importable =
        U8("このファイルは「ファイル」>「取り込み…」でレッスンに変換できます。");
    // noWavFirst expects the line about a non-.wav extension before the path line.
    struct Case {
        std::string lesson;             // the path handed to the loader
        std::string opened;             // the path it reads
        std::vector<wxString> messages; // after the path line, which is checked apart
        bool noWavFirst;
        bool ready;
    };
    // Lessons ending in .wmo, .trn or .txt open the .wav beside them, and only the last ending is
    // swapped (a.txt.wmo reads a.txt.wav). A directory named notes.txt-lessons or a middle .trn
    // leaves the path as given.
    const std::vector<Case> cases = {
        {"x.wmo", "x.wav", {shown}, false, true},
        {"x.trn", "x.wav", {shown}, false, true},
        {"x.txt", "x.wav", {shown}, false, true},
        {"a.txt.wmo", "a.txt.wav", {shown}, false, true},
        {"notes.txt-lessons/lesson.wav", "notes.txt-lessons/lesson.wav", {shown}, false, true},
        {"chapter.trn.part2.wav", "chapter.trn.part2.wav", {shown}, false, true},
        {"plain.raw", "plain.raw", {shown}, true, true},
        {"100% %s%d.wav", "100% %s%d.wav", {shown}, false, true},
        {"eight.wav",
         "eight.wav",
         {failed, U8("wavファイルの量子化数は16になるようにしてください。"), importable},
         false,
         false},
        {"three.wav",
         "three.wav",
         {failed, U8("wavファイルのチャンネル数は1か2になるようにしてください。"), importable},
         false,
         false},
        {"missing.wav", "missing.wav", {failed}, false, false},
        {"low.wav", "low.wav", {"too low SamplFreq to play sound.", shown}, false, true},
        {"short.wav",
         "short.wav",
         {U8("録音が短すぎます（1000サンプル、少なくとも2561サンプル必要です）。"),
          U8("記憶領域の確保に失敗しました。")},
         false,
         false},
        {"cut.wav",
         "cut.wav",
         {U8("ファイルが途中で終わっています（ヘッダーでは16000サンプル、実際は1000サンプル）。"),
          U8("記憶領域の確保に失敗しました。")},
         false,
         false},
        {"long.wav",
         "long.wav",
         {shown, U8("録音は 12.0 秒ありますが、使うのは最初の 10.0 "
                    "秒です。「ファイル」>「取り込み…」で 9.9 秒までのレッスンに分割できます。")},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lesson);
        // Discards earlier lines, so the next call returns only what this load logs.
        NewLogLines();
        Load(PathOf(c.lesson));
        std::vector<wxString> expected;
        if (c.noWavFirst)
            expected.push_back(U8("wavデータの拡張子が.wavではありません。"));
        // The path line names the file read, not the lesson path handed in, and it is expected
        // even for missing.wav.
        expected.push_back(wxString::FromUTF8(PathOf(c.opened).c_str()) + read);
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(NewLogLines(), expected);
        // m_wavePath takes the opened path even when the load fails.
        EXPECT_EQ(m_frame->m_wavePath, wxString::FromUTF8(PathOf(c.opened).c_str()));
        EXPECT_EQ(FrameProbe::IsRecordingReady(*m_frame), c.ready);
    }
}

TEST_F(LoadingRecording, StereoFileFillsBothCanvases)
{
    const int rate = 44100;
    const std::vector<int16_t> left = Sine(300, rate, 3 * rate);
    const std::vector<int16_t> right = Sine(5000, rate, 3 * rate);
    Load(Recording("stereo.wav", Stereo(left, right), rate, 2));
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));

    const CWorkMemory& memory = *m_frame->m_workPara;
    // At 44100 Hz the analysis frame is 4096 samples, with 250 frames advancing 512 samples each,
    // so 4096 + 512 * 249 = 131584 samples are used, within the 132300 written.
    EXPECT_EQ(memory.m_ssftSize, 4096);
    EXPECT_EQ(memory.m_repeatTimes, 250);
    EXPECT_EQ(memory.m_executionSize, 4096 + 512 * 249);
    // Only the left channel reaches m_spanSamples; the 5000 Hz right channel would differ at these
    // indexes.
    for (int i : {0, 1, 777, memory.m_executionSize - 1})
        EXPECT_EQ(memory.m_spanSamples[i], left[i]) << "channel 1 at " << i;

    const myCanvasPanel& upper = *m_frame->m_canvasPanelUp;
    EXPECT_TRUE(upper.m_mouseEnabled);
    EXPECT_EQ(upper.m_waveCount, memory.m_executionSize);
    EXPECT_EQ(upper.m_playStart, 0);
    EXPECT_EQ(upper.m_playLength, memory.m_executionSize);
    EXPECT_EQ(upper.m_waveTop, *std::max_element(left.begin(), left.end()));
    EXPECT_EQ(upper.m_waveBottom, *std::min_element(left.begin(), left.end()));

    const myCanvasPanel& lower = *m_frame->m_canvasPanel;
    EXPECT_TRUE(lower.m_mouseEnabled);
    EXPECT_EQ(lower.m_displayMode, 1);
    EXPECT_EQ(lower.m_spectrum, memory.m_restoredDb.data());
    // Half the 4096-sample frame, one value per frequency bin.
    EXPECT_EQ(lower.m_spectrumCount, 2048);
    EXPECT_EQ(lower.m_levelBottom, -160.0);
    EXPECT_EQ(lower.m_levelTop, 0.0);
    // The first frame's spectrum peaks at the left channel's 300 Hz.
    const auto peak =
        std::max_element(memory.m_restoredDb.begin(), memory.m_restoredDb.begin() + 2048) -
        memory.m_restoredDb.begin();
    // A bin's frequency is index * 44100 / 4096, about 10.77 Hz per bin, so 300 Hz falls near bin
    // 28 (301.5 Hz), well within the 30 Hz tolerance.
    EXPECT_NEAR(peak * rate / 4096.0, 300.0, 30.0);
}

TEST_F(LoadingRecording, LowRateFileIsAnalysedWithSmallFrames)
{
    Load(Recording("low.wav", Sine(440, 11025, 3 * 11025), 11025));
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    // At 11025 Hz the frame halves to 2048 samples, yet the spectrum display mode stays 1.
    EXPECT_EQ(m_frame->m_workPara->m_ssftSize, 2048);
    EXPECT_EQ(m_frame->m_canvasPanel->m_displayMode, 1);
}

TEST_F(LoadingRecording, FailedLoadLeavesNothingOfThePreviousLesson)
{
    Load(Recording("good.wav", Sine(440, 16000, 32000), 16000));
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    // Written after the good load so that the failing load replaces a ready lesson.
    Recording("eight.wav", Sine(440, 16000, 32000), 16000, 1, 8);

    Load(PathOf("eight.wav"));
    EXPECT_FALSE(FrameProbe::IsRecordingReady(*m_frame));
    for (const myCanvasPanel* canvas : {m_frame->m_canvasPanelUp, m_frame->m_canvasPanel}) {
        EXPECT_FALSE(canvas->m_mouseEnabled);
        EXPECT_EQ(canvas->m_waveCount, 0);
        EXPECT_EQ(canvas->m_spectrumCount, 0);
        EXPECT_EQ(canvas->m_tfData, nullptr);
        EXPECT_EQ(canvas->m_playLength, 0);
    }
    // Blank: no waveform pixel is left in the middle row of the upper canvas.
    const wxImage picture = m_frame->m_canvasPanelUp->m_camvasBitmap->ConvertToImage();
    const int row = picture.GetHeight() / 2;
    // Three pixels at each edge are left out; only the red channel of the middle row is checked.
    for (int x = 3; x < picture.GetWidth() - 3; ++x)
        ASSERT_EQ(picture.GetRed(x, row), 255) << "at " << x;

    // Play is refused silently: no timer, no sound, no message.
    NewLogLines();
    // OnPlay reads nothing from the event, so a default one is enough.
    wxCommandEvent none;
    m_frame->OnPlay(none);
    PumpEvents(100);
    EXPECT_FALSE(m_frame->m_refreshTimer->IsRunning());
    EXPECT_FALSE(m_frame->m_refreshTimerStreamPlay->IsRunning());
    // DeviceBytes of 0 shows no sound reached the output device.
    EXPECT_EQ(DeviceBytes(), 0u);
    EXPECT_TRUE(NewLogLines().empty());

    // The next good load brings everything back.
    Load(PathOf("good.wav"));
    EXPECT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    EXPECT_TRUE(m_frame->m_canvasPanelUp->m_mouseEnabled);
    EXPECT_GT(m_frame->m_canvasPanelUp->m_playLength, 0);
}

// Moving to the next lesson stops the playback, loads the recording, draws
// both pictures and starts playing; the screen gets all of it in one paint
// of each canvas, not one for each of those steps.
TEST_F(LoadingRecording, NextLessonPaintsEachCanvasOnce)
{
    // Two lessons, each with a script file and a one-second recording at its own pitch.
    for (const std::string stem : {"lesson01", "lesson02"}) {
        std::ofstream(PathOf(stem + ".ScrTrn")) << "A line.\n" << U8("訳") << "\n";
        Recording(stem + ".wav", Sine(stem == "lesson01" ? 200 : 300, 44100, 44100), 44100);
    }
    FrameProbe::OpenLessonFolder(*m_frame, wxString::FromUTF8(m_folder.c_str()));
    // Opening the folder loads the first lesson asynchronously, so events are pumped for up to
    // 3000 ms until it is ready.
    ASSERT_TRUE(PumpUntil([&] { return FrameProbe::IsRecordingReady(*m_frame); }, 3000));
    // Lets the first lesson's own paints finish before the counters are bound, so they count only
    // the change.
    PumpEvents(100);

    int paintsUp = 0;
    int paintsDown = 0;
    m_frame->m_canvasPanelUp->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paintsUp;
        // Skip keeps the canvas's own paint handler running after the count.
        event.Skip();
    });
    m_frame->m_canvasPanel->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paintsDown;
        event.Skip();
    });
    wxCommandEvent none;
    m_frame->OnNextLesson(none);
    // Index 1 is the second lesson, lesson02.
    ASSERT_EQ(m_frame->m_lessonIndex, 1);
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    // The play cursor's steps paint again later; they are not the change's.
    m_frame->m_refreshTimer->Stop();
    // Gives any pending repaint 100 ms to arrive, so an extra paint from the change would raise
    // the count above one.
    PumpEvents(100);
    EXPECT_EQ(paintsUp, 1);
    EXPECT_EQ(paintsDown, 1);
}
