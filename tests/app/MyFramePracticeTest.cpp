/*
 * Tests phrase navigation and the practice playback choices of speed, repeats and pause on a
 * synthetic lesson of four voiced bursts. Commands go in as menu events through
 * ProcessWindowEvent, keys through wxUIActionSimulator; playback is watched through the frame's
 * two timers and through AudioDevice's record of what it played and wrote. The choices are kept in
 * a settings file shared by these tests, so SetUp starts each test from the defaults and the test
 * that saves them sets them back. Further tests check the status bar, the length of slowed
 * playback, stopping within one device buffer in every mode, even during a resize, and closing the
 * device once the sound has ended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "AudioDevice.h"
#include "CWavPara.h"
#include "CWorkMemory.h"
#include "CommandIds.h"
#include "DeviceOutput.h"
#include "FrameProbe.h"
#include "RecordingFixture.h"
#include "myCanvasPanel.h"

namespace
{

constexpr int kRate = 16000;

// A lesson of four voiced bursts (a 150 Hz tone with harmonics) with three
// pauses between them, and short silences before and after.
struct Lesson {
    std::vector<int16_t> samples;
    // Half-open ranges: the first burst runs from sample 2400 to 12000.
    std::vector<std::pair<int, int>> bursts; // [start, end) in samples
};

Lesson FourBursts()
{
    // Seconds of alternating silence and sound: 0.15 s of lead-in, bursts of 0.6, 0.8, 0.5 and 0.7
    // s, pauses of 0.5, 0.6 and 0.45 s, and 0.2 s at the end, 72000 samples in all.
    const double pieces[] = {0.15, 0.6, 0.5, 0.8, 0.6, 0.5, 0.45, 0.7, 0.2};
    Lesson lesson;
    int at = 0;
    for (std::size_t k = 0; k < std::size(pieces); ++k) {
        const int n = static_cast<int>(std::lround(pieces[k] * kRate));
        // Odd pieces are the bursts.
        const bool sound = k % 2 == 1;
        for (int i = 0; i < n; ++i) {
            double value = 0.0;
            if (sound) {
                const double t = static_cast<double>(i) / kRate;
                for (int h = 1; h <= 4; ++h)
                    value += std::sin(2 * M_PI * 150.0 * h * t) / h;
                // A 20 ms linear ramp at both ends of each burst; the peak stays below 6000 * (1 +
                // 1/2 + 1/3 + 1/4), about 12500, well inside int16_t.
                value *= 6000.0 * std::min(1.0, std::min(t, pieces[k] - t) / 0.02);
            }
            lesson.samples.push_back(static_cast<int16_t>(std::lround(value)));
        }
        if (sound)
            lesson.bursts.push_back({at, at + n});
        at += n;
    }
    return lesson;
}

// How a play command plays the range.
struct PlayMode {
    const char* what;
    // Slower steps from 100 %: 3 steps play at 70 %.
    int slower;  // steps of 10 %
    // A command id such as ID_REPEAT_3, not a count.
    int repeats; // the repeat command
    int pauses;  // presses of the pause command
};

class Practice : public RecordingFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp creates m_frame, which the reset below needs.
        RecordingFixture::SetUp();
        // The settings file is shared by the tests of this program.
        FrameProbe::PlayChoices(*m_frame) = PlaybackChoices{};
    }

    void LoadLesson()
    {
        m_lesson = FourBursts();
        Load(Recording("bursts.wav", m_lesson.samples, kRate));
        ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    }
    void Command(int id)
    {
        // Sent as a menu event, the way the menu items and their shortcuts reach the frame.
        wxCommandEvent command(wxEVT_MENU, id);
        m_frame->ProcessWindowEvent(command);
    }
    bool Playing() const
    {
        return m_frame->m_refreshTimer->IsRunning() ||
               m_frame->m_refreshTimerStreamPlay->IsRunning();
    }
    int RangeStart() const { return m_frame->m_canvasPanelUp->m_playStart; }
    int RangeEnd() const { return RangeStart() + m_frame->m_canvasPanelUp->m_playLength; }
    std::vector<int16_t> RangeSamples() const
    {
        return {m_lesson.samples.begin() + RangeStart(), m_lesson.samples.begin() + RangeEnd()};
    }
    // Field 0 of the status bar holds the segments read below.
    wxString StatusText() const { return m_frame->GetStatusBar()->GetStatusText(0); }
    // Chooses how the range plays, from the default choices, and plays it.
    void PlayWith(const PlayMode& mode)
    {
        // Starting from the defaults every time makes each mode independent of the one played
        // before.
        FrameProbe::PlayChoices(*m_frame) = PlaybackChoices{};
        for (int i = 0; i < mode.slower; ++i)
            Command(ID_SLOWER);
        // Two pause presses select Pause::AsLongAsTheRange, as ChoicesAreKeptBetweenRuns shows.
        Command(mode.repeats);
        for (int i = 0; i < mode.pauses; ++i)
            Command(ID_REPEAT_PAUSE);
        Command(ID_PLAY_AGAIN);
    }

    Lesson m_lesson;
};

} // namespace

TEST_F(Practice, NextPhrasePlaysEachPhraseInTurnAndStaysAtTheEnds)
{
    LoadLesson();
    NewLogLines();
    // 800 samples; 320 samples of slack.
    const int keep = kRate / 20;  // 50 ms of the pause on each side
    const int slack = kRate / 50; // 20 ms
    for (std::size_t k = 0; k < m_lesson.bursts.size(); ++k) {
        SCOPED_TRACE(k);
        Command(ID_NEXT_PHRASE);
        // The first range starts at 2400 - 800 = 1600, within 320 samples; the start is never
        // below 0.
        EXPECT_NEAR(RangeStart(), std::max(m_lesson.bursts[k].first - keep, 0), slack);
        EXPECT_NEAR(RangeEnd(), m_lesson.bursts[k].second + keep, slack);
        EXPECT_GT(m_frame->m_canvasPanelUp->m_shadeWidth, 0) << "the phrase is shaded";
        // The phrase command plays at once.
        EXPECT_TRUE(Playing());
        ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 5000));
        EXPECT_TRUE(IsSoundThenSilence(DeviceOutput(), RangeSamples()));
    }
    // Moving through the four phrases logs nothing.
    EXPECT_TRUE(NewLogLines().empty());

    // At the last phrase the command stays, says so once and plays nothing.
    const int lastStart = RangeStart();
    Command(ID_NEXT_PHRASE);
    EXPECT_EQ(RangeStart(), lastStart);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(NewLogLines().size(), 1u);

    // Three steps back from the fourth phrase reach the first.
    for (int k = 2; k >= 0; --k)
        Command(ID_PREV_PHRASE);
    EXPECT_NEAR(RangeStart(), m_lesson.bursts[0].first - keep, slack);
    NewLogLines();
    Command(ID_PREV_PHRASE);
    EXPECT_NEAR(RangeStart(), m_lesson.bursts[0].first - keep, slack);
    // Going back from the first phrase stays there with one line, just as going on from the last
    // does.
    EXPECT_EQ(NewLogLines().size(), 1u);
}

TEST_F(Practice, FirstCommandAfterALoadTakesPhraseOne)
{
    LoadLesson();
    Command(ID_NEXT_PHRASE);
    Command(ID_NEXT_PHRASE);
    const int second = RangeStart();
    // Loading a recording again starts the phrase count over.
    Load(Recording("again.wav", m_lesson.samples, kRate));
    // The first command after the load gives the first phrase, not the one before the second.
    Command(ID_PREV_PHRASE);
    EXPECT_LT(RangeStart(), second);
    EXPECT_NEAR(RangeStart(), m_lesson.bursts[0].first - kRate / 20, kRate / 50);
}

TEST_F(Practice, WithoutRecordingEachCommandLogsOneLine)
{
    const int ids[] = {ID_PREV_PHRASE,          ID_NEXT_PHRASE,  ID_PLAY_AGAIN, ID_REPEAT_3,
                       ID_REPEAT_UNTIL_STOPPED, ID_REPEAT_PAUSE, ID_SLOWER,     ID_FASTER};
    const PlaybackChoices before = FrameProbe::PlayChoices(*m_frame);
    for (const int id : ids) {
        SCOPED_TRACE(id);
        NewLogLines();
        // Without a recording, each command logs exactly one line and plays nothing.
        Command(id);
        EXPECT_EQ(NewLogLines().size(), 1u);
        EXPECT_FALSE(Playing());
    }
    // Not even the speed commands change the choices.
    EXPECT_EQ(FrameProbe::PlayChoices(*m_frame).StatusText(), before.StatusText());
    EXPECT_EQ(DeviceBytes(), 0u);
}

TEST_F(Practice, KeysReachTheFrameWhileTypingInTheDictationBox)
{
    LoadLesson();
    m_frame->Raise();
    m_frame->m_decttext->SetFocus();
    m_frame->m_decttext->ChangeValue("typed");
    PumpEvents(100);
    // The dictation box really has the focus, so the keys must still reach the frame's commands.
    ASSERT_EQ(wxWindow::FindFocus(), m_frame->m_decttext);
    wxUIActionSimulator keys;

    // Alt+Right goes to the next phrase, the first after a load, and plays it.
    keys.Char(WXK_RIGHT, wxMOD_ALT);
    ASSERT_TRUE(PumpUntil([&] { return Playing(); }, 2000)) << "Alt+Right";
    EXPECT_NEAR(RangeStart(), m_lesson.bursts[0].first - kRate / 20, kRate / 50);

    struct Case {
        const char* what;
        int key;
        int modifiers;
        const char* status; // the playback piece afterwards
    };
    const Case cases[] = {
        {"Alt+Down", WXK_DOWN, wxMOD_ALT, "速さ 90 %  繰り返し 1 回  間 なし"},
        {"Ctrl+3", '3', wxMOD_CONTROL, "速さ 90 %  繰り返し 3 回  間 なし"},
        {"Ctrl+P", 'P', wxMOD_CONTROL, "速さ 90 %  繰り返し 3 回  間 1 秒"},
        {"Ctrl+0", '0', wxMOD_CONTROL, "速さ 90 %  繰り返し 停止まで  間 1 秒"},
        {"Alt+Up", WXK_UP, wxMOD_ALT, "速さ 100 %  繰り返し 停止まで  間 1 秒"},
        {"Ctrl+1", '1', wxMOD_CONTROL, "速さ 100 %  繰り返し 1 回  間 1 秒"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys.Char(c.key, c.modifiers);
        // The status segment can update after the key, so it is polled instead of read once.
        EXPECT_TRUE(PumpUntil(
            [&] {
                return FrameProbe::Status(*m_frame).Get(StatusSegments::Playback) == U8(c.status);
            },
            2000))
            << FrameProbe::Status(*m_frame).Get(StatusSegments::Playback);
    }
    // Ctrl+1 also checks the menu item for one repeat.
    EXPECT_TRUE(m_frame->GetMenuBar()->IsChecked(ID_REPEAT_1));

    // F2 plays the range again from its start.
    keys.Char(WXK_F10);
    ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 2000));
    keys.Char(WXK_F2);
    EXPECT_TRUE(PumpUntil([&] { return Playing(); }, 2000)) << "F2";
    keys.Char(WXK_F10);
    ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 2000));

    // None of the keys typed into the dictation box.
    EXPECT_EQ(m_frame->m_decttext->GetValue(), "typed") << "no key went into the text";
}

TEST_F(Practice, ChoicesAreKeptBetweenRuns)
{
    LoadLesson();
    Command(ID_SLOWER);
    Command(ID_SLOWER);
    Command(ID_REPEAT_5);
    Command(ID_REPEAT_PAUSE);
    Command(ID_REPEAT_PAUSE);
    const wxString shown = FrameProbe::Status(*m_frame).Get(StatusSegments::Playback);
    // Two slower steps give 80 %; ID_REPEAT_5 gives 5 repeats; two pause presses select the pause
    // as long as the range.
    EXPECT_EQ(shown, U8("速さ 80 %  繰り返し 5 回  間 範囲と同じ"));

    // A new frame must read the saved choices back; the old one is destroyed first.
    m_frame->Destroy();
    PumpEvents(50);
    m_frame = MyApp::StartMainFrame();
    PumpEvents(50);
    Load(Recording("bursts.wav", m_lesson.samples, kRate));
    EXPECT_EQ(FrameProbe::PlayChoices(*m_frame).SpeedPercent(), 80);
    EXPECT_EQ(FrameProbe::PlayChoices(*m_frame).Repeats(), 5);
    EXPECT_EQ(FrameProbe::PlayChoices(*m_frame).PauseKind(),
              PlaybackChoices::Pause::AsLongAsTheRange);
    EXPECT_TRUE(m_frame->GetMenuBar()->IsChecked(ID_REPEAT_5));
    // The same playback segment appears in the new frame's status bar.
    EXPECT_NE(StatusText().Find(shown), wxNOT_FOUND) << StatusText();

    // Back to the defaults for the other tests.
    FrameProbe::PlayChoices(*m_frame) = PlaybackChoices{};
    FrameProbe::PlaybackChoicesChanged(*m_frame);
}

TEST_F(Practice, StatusShowsWhereThePlaybackIs)
{
    LoadLesson();
    Command(ID_NEXT_PHRASE);
    // The range start in seconds with two decimals; for the first phrase 1600 / 16000 gives
    // "[0.10".
    const wxString range = wxString::Format("[%.2f", RangeStart() / double(kRate));
    EXPECT_NE(StatusText().Find(range), wxNOT_FOUND) << StatusText();
    // The lesson's length: 72000 / 16000 gives "/ 4.50 s".
    const wxString length = wxString::Format("/ %.2f s", m_lesson.samples.size() / double(kRate));
    EXPECT_NE(StatusText().Find(length), wxNOT_FOUND) << StatusText();
    // While playing, the cursor time moves on.
    const wxString atStart = FrameProbe::Status(*m_frame).Get(StatusSegments::Position);
    // The cursor time changes while the phrase plays.
    EXPECT_TRUE(PumpUntil(
        [&] { return FrameProbe::Status(*m_frame).Get(StatusSegments::Position) != atStart; },
        2000));
    // Waits for the end so the device is quiet for the next test.
    ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 5000));
}

TEST_F(Practice, SlowedRangeEndsWithItsLastSample)
{
    LoadLesson();
    Command(ID_NEXT_PHRASE);
    // The first phrase plays once at full speed before the choices change.
    ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 5000));
    const int length = RangeEnd() - RangeStart();
    for (int i = 0; i < 5; ++i)
        Command(ID_SLOWER); // 50 %
    const auto start = std::chrono::steady_clock::now();
    Command(ID_PLAY_AGAIN);
    // The cursor moves over the range's samples, never past its end.
    int furthest = RangeStart();
    ASSERT_TRUE(PumpUntil(
        [&] {
            // A cursor position of 0 means no position has been set, so it is left out.
            if (m_frame->m_playCursorPos > 0)
                furthest = std::max(furthest, m_frame->m_playCursorPos);
            return !Playing();
        },
        10000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // At 50 % the range takes at least twice its length.
    EXPECT_GE(seconds, 2.0 * length / kRate);
    // The cursor never passes the range's last sample.
    EXPECT_LE(furthest, RangeEnd());
    // The cursor got beyond the middle, so it ran over the whole slowed range.
    EXPECT_GT(furthest, RangeStart() + length / 2);

    const std::vector<int16_t> written = DeviceOutput();
    // The threshold of 200 leaves out the quiet edges of the 20 ms ramps.
    const auto loud = [](int16_t s) { return std::abs(s) > 200; };
    const auto first = std::find_if(written.begin(), written.end(), loud);
    const auto last = std::find_if(written.rbegin(), written.rend(), loud).base();
    ASSERT_LT(first, last);
    // The phrase's own sound (without its kept pauses) at half speed.
    const double sounding = static_cast<double>(last - first) / kRate;
    const double burst =
        static_cast<double>(m_lesson.bursts[0].second - m_lesson.bursts[0].first) / kRate;
    // The first burst of 0.6 s sounds for about 1.2 s at half speed, within 60 ms.
    EXPECT_NEAR(sounding, 2.0 * burst, 0.06);
}

// Stop silences the device within the buffer it is filling, whatever the play
// command does, even when both pictures must be drawn again first because the
// window was resized while the range played.
TEST_F(Practice, StopSilencesWithinOneDeviceBufferInEveryMode)
{
    const PlayMode modes[] = {
        {"one copy", 0, ID_REPEAT_1, 0},
        {"repeats with pauses", 0, ID_REPEAT_3, 1},
        {"until stopped", 0, ID_REPEAT_UNTIL_STOPPED, 0},
        {"slowed", 3, ID_REPEAT_2, 0},
    };
    Load(Recording("tone.wav", Sine(440, kRate, 3 * kRate), kRate));
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    const AudioDevice& device = AudioDevice::Instance();
    // The sign flips every mode, so the window grows and shrinks by turns.
    int grow = 40;
    for (const PlayMode& mode : modes) {
        SCOPED_TRACE(mode.what);
        PlayWith(mode);
        // Waits until half a second has been played.
        ASSERT_TRUE(PumpUntil([&] { return device.PlayedFrames() > kRate / 2; }, 5000));

        const wxSize target = m_frame->GetSize() + wxSize(grow, 0);
        grow = -grow;
        m_frame->SetSize(target);
        // Waits until the resize has been applied, so the pictures are being drawn again when Stop
        // arrives.
        ASSERT_TRUE(PumpUntil([&] { return m_frame->GetSize() == target; }, 2000));
        // The device buffer in frames; frames and samples are the same for mono.
        const int64_t buffer = std::lround(device.BufferSeconds() * kRate);
        ASSERT_GT(buffer, 0);
        // What the device may still play after Stop: everything played so far plus one buffer it
        // is filling.
        const int64_t handed = device.PlayedFrames() + buffer;
        Command(ID_STOP_MENU);
        // The device is closed at once, not at the end of the range.
        EXPECT_FALSE(device.IsOpen());
        EXPECT_FALSE(Playing());

        // The device wrote whole buffers of silence before the sound began.
        const std::vector<int16_t> written = DeviceOutput();
        const auto sounding = [](int16_t s) { return s != 0; };
        const auto first = std::find_if(written.begin(), written.end(), sounding);
        ASSERT_NE(first, written.end());
        // Rounding the first sound down to a whole buffer finds where the played frames began:
        // with a buffer of 1024 and the first sound at 3000, start is 2048.
        const int64_t start = (first - written.begin()) / buffer * buffer;
        const int64_t last =
            std::find_if(written.rbegin(), written.rend(), sounding).base() - written.begin();
        // At most one more buffer than was handed may hold sound after that start.
        EXPECT_LE(last, start + handed + buffer)
            << (last - start - handed) << " samples of sound after the stop";
    }
}

// Once the sound of a play command has been heard, the device is closed
// within a second, however the command played it.
TEST_F(Practice, DeviceClosesOnceTheSoundHasEndedInEveryMode)
{
    const PlayMode modes[] = {
        {"repeats with pauses", 0, ID_REPEAT_2, 1},
        {"slowed", 3, ID_REPEAT_1, 0},
    };
    // A half-second tone, so every mode ends soon.
    Load(Recording("tone.wav", Sine(440, kRate, kRate / 2), kRate));
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    const AudioDevice& device = AudioDevice::Instance();
    for (const PlayMode& mode : modes) {
        SCOPED_TRACE(mode.what);
        PlayWith(mode);
        // The device is open right after the play command.
        ASSERT_TRUE(device.IsOpen());
        ASSERT_TRUE(PumpUntil([&] { return device.SoundFinished(); }, 10000));
        // Once the sound has finished, the device must close within a second.
        EXPECT_TRUE(PumpUntil([&] { return !device.IsOpen(); }, 1000));
    }
}
