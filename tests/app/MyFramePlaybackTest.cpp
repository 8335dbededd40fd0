/*
 * Checks how the frame plays a chosen sample range through the shared AudioDevice, using
 * RecordingFixture to load generated WAV recordings and to read back what the device was handed.
 * Play and Stop are called as handlers; playback counts as running while either the cursor ticker
 * m_refreshTimer or the end timer m_refreshTimerStreamPlay runs. The tests cover the timer
 * bookkeeping, the samples written, latency, late and stalled devices, silent refusals, range
 * limits, stereo input, a closed file, a missing audio driver, the spectrum following the cursor,
 * listening mode, and play and stop by button, menu and key.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "AudioDevice.h"
#include "CWavPara.h"
#include "CWorkMemory.h"
#include "CommandIds.h"
#include "DeviceOutput.h"
#include "FrameProbe.h"
#include "RecordingFixture.h"
#include "WaveImage.h"
#include "myCanvasPanel.h"

namespace
{

class Playback : public RecordingFixture
{
protected:
    // A 16 kHz mono recording: 2 s of 500 Hz, then 2 s of 3000 Hz.
    void LoadTwoTones()
    {
        // Two seconds of 500 Hz at 16 kHz; the high tone is appended after it.
        m_samples = Sine(500, 16000, 32000);
        const std::vector<int16_t> high = Sine(3000, 16000, 32000, 32000);
        m_samples.insert(m_samples.end(), high.begin(), high.end());
        Load(Recording("tones.wav", m_samples, 16000));
        // An ASSERT inside a helper returns only from the helper; the test body goes on unless it
        // checks for a fatal failure.
        ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    }
    void SetRange(int start, int length)
    {
        // The upper canvas's range fields are written directly; Play reads them from there.
        m_frame->m_canvasPanelUp->m_playStart = start;
        m_frame->m_canvasPanelUp->m_playLength = length;
    }
    void Play()
    {
        wxCommandEvent none;
        m_frame->OnPlay(none);
    }
    void Stop()
    {
        wxCommandEvent none;
        m_frame->OnStop(none);
    }
    bool Playing() const
    {
        // Playback is over only once both timers have stopped.
        return m_frame->m_refreshTimer->IsRunning() ||
               m_frame->m_refreshTimerStreamPlay->IsRunning();
    }
    // start and length must lie within m_samples.
    std::vector<int16_t> Samples(int start, int length) const
    {
        return std::vector<int16_t>(m_samples.begin() + start, m_samples.begin() + start + length);
    }
    int PeakHz() const
    {
        // The bins up to half the frame size cover 0 Hz up to half the sample rate.
        const CWorkMemory& memory = *m_frame->m_workPara;
        const int bins = memory.m_ssftSize / 2;
        const auto peak =
            std::max_element(memory.m_restoredDb.begin(), memory.m_restoredDb.begin() + bins) -
            memory.m_restoredDb.begin();
        // The loudest bin is converted to Hz with the 16 kHz rate of LoadTwoTones: if m_ssftSize
        // were 4096, bin 128 would give 128 * 16000 / 4096 = 500 Hz.
        return static_cast<int>(peak * 16000.0 / memory.m_ssftSize);
    }

    std::vector<int16_t> m_samples;
};

int64_t NowNs()
{
    // Steady-clock nanoseconds, used as the start time of the latency and duration measurements.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TEST_F(Playback, PlaysTheRangeThenStopsByItself)
{
    LoadTwoTones();
    // 8000 samples at 16 kHz are 500 ms.
    SetRange(1000, 8000); // 0.5 s, not starting at a zero sample
    const int64_t command = NowNs();
    Play();
    EXPECT_TRUE(m_frame->m_refreshTimer->IsRunning());
    // The cursor ticker runs every 47 ms; the end timer is set to the range's 500 ms plus 100 ms.
    EXPECT_EQ(m_frame->m_refreshTimer->GetInterval(), 47);
    EXPECT_EQ(m_frame->m_refreshTimerStreamPlay->GetInterval(), 600);
    EXPECT_EQ(m_frame->m_playRemainMs, 500);
    // The cursor moves in 11 steps: 8000 / 11 = 727 samples each.
    EXPECT_EQ(m_frame->m_playCursorStep, 8000 / 11);

    // The range ends by itself, with no Stop call.
    ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 5000));
    EXPECT_EQ(m_frame->m_playRemainMs, 0);
    EXPECT_EQ(m_frame->m_playCursorPos, 0);
    // The ticker's bookkeeping is reset and the canvas cursor column is back at 0.
    EXPECT_EQ(m_frame->m_canvasPanelUp->m_cursorX, 0) << "cursor column restored";

    // Ended by the end timer, the device was closed: all of it was written.
    EXPECT_TRUE(IsSoundThenSilence(DeviceOutput(), Samples(1000, 8000)));

    // Play command to the first sample handed to the device: the first play
    // also starts SDL's audio, later ones find it started.
    const double firstMs = (AudioDevice::Instance().FirstSampleNs() - command) / 1.0e6;
    const int64_t again = NowNs();
    Play();
    // Waits until the device records a first sample newer than the second command.
    ASSERT_TRUE(PumpUntil([&] { return AudioDevice::Instance().FirstSampleNs() > again; }, 2000));
    const double laterMs = (AudioDevice::Instance().FirstSampleNs() - again) / 1.0e6;
    // The two latencies are recorded in the test results and printed.
    RecordProperty("first_play_to_first_sample_ms", std::to_string(firstMs));
    RecordProperty("play_to_first_sample_ms", std::to_string(laterMs));
    std::printf("play command to first sample: %.2f ms (first play), %.2f ms (later)\n", firstMs,
                laterMs);
    // The second play is still running and is stopped here.
    Stop();
}

TEST_F(Playback, DeviceThatStartsLateStillPlaysTheWholeRange)
{
    LoadTwoTones();
    SetRange(1000, 8000); // 0.5 s; the end timer fires after 0.6 s
    // The device's first fill is held back 300 ms, longer than the 100 ms margin of the end timer.
    AudioDevice::Instance().DelayFirstFillForTesting(300);
    const int64_t command = NowNs();
    Play();
    ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 5000));
    // Playback lasts at least the delay plus the range's 500 ms, so the late start does not cut
    // the range short.
    EXPECT_GE((NowNs() - command) / 1.0e6, 300.0 + 500.0);
    EXPECT_TRUE(IsSoundThenSilence(DeviceOutput(), Samples(1000, 8000)));
    EXPECT_EQ(m_frame->m_canvasPanelUp->m_cursorX, 0) << "cursor column restored";
}

TEST_F(Playback, DeviceThatStallsEndsPlaybackWithOneMessage)
{
    LoadTwoTones();
    SetRange(0, 1600);
    AudioDevice::Instance().DelayFirstFillForTesting(3000);
    // Discards the earlier log lines so only this play's lines are counted below.
    NewLogLines();
    Play();
    // Not forever: about 2 s without any progress of the device.
    ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 5000));
    // The stall is reported with exactly one log line.
    EXPECT_EQ(NewLogLines().size(), 1u);
}

TEST_F(Playback, TimerBookkeepingOfWorkedCases)
{
    LoadTwoTones();
    struct Case {
        int length, remainMs, step, endTimerMs;
    };
    // One sample gives 0 ms remaining, a step of one sample and an end timer of 100 ms; 16000
    // samples give 1000 ms, 16000 / 21 = 761 samples a step and 1100 ms.
    const Case cases[] = {{1, 0, 1, 100}, {16000, 1000, 761, 1100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        SetRange(0, c.length);
        Play();
        EXPECT_EQ(m_frame->m_playRemainMs, c.remainMs);
        EXPECT_EQ(m_frame->m_playCursorStep, c.step);
        EXPECT_EQ(m_frame->m_refreshTimerStreamPlay->GetInterval(), c.endTimerMs);
        Stop();
    }
    // One sample: the ticker stops on its first tick, the end timer 100 ms later.
    SetRange(0, 1);
    Play();
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->m_refreshTimer->IsRunning(); }, 1000));
    EXPECT_TRUE(PumpUntil([&] { return !Playing(); }, 1000));
}

TEST_F(Playback, SilentRefusals)
{
    wxCommandEvent none;
    // Playing with no recording loaded starts no timer.
    Play(); // nothing loaded yet
    EXPECT_FALSE(Playing());

    LoadTwoTones();
    // An empty range does not play.
    SetRange(0, 0);
    Play();
    EXPECT_FALSE(Playing());

    // A recording at 15999 Hz loads but does not play, and nothing is logged or written to the
    // device.
    Load(Recording("low.wav", Sine(440, 15999, 3 * 15999), 15999));
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    NewLogLines();
    Play();
    PumpEvents(50);
    EXPECT_FALSE(Playing());
    EXPECT_TRUE(NewLogLines().empty());
    EXPECT_EQ(DeviceBytes(), 0u);
}

TEST_F(Playback, RangeIsLimitedToTheAnalysedSpan)
{
    LoadTwoTones();
    const int span = m_frame->m_workPara->m_executionSize;
    // Starts 100 samples before the end of the analysed span and asks for 5000.
    SetRange(span - 100, 5000);
    Play();
    // The length is cut to the 100 samples left in the span.
    EXPECT_EQ(m_frame->m_canvasPanelUp->m_playLength, 100);
    CSound sound;
    ASSERT_TRUE(m_frame->MakeWaveImage(sound));
    // A 44-byte WAV header plus 100 mono 16-bit samples of 2 bytes each.
    EXPECT_EQ(sound.Image().size(), 44u + 200u);
    Stop();
}

TEST_F(Playback, StopSilencesAtOnce)
{
    LoadTwoTones();
    // With no range set, the whole span plays.
    Play(); // the whole span, almost 2 s
    // 6400 bytes are 3200 samples, 0.2 s at 16 kHz.
    ASSERT_TRUE(PumpUntil([&] { return DeviceBytes() >= 2 * 3200; }, 3000));
    Stop();
    EXPECT_FALSE(Playing());
    EXPECT_EQ(m_frame->m_playRemainMs, 0);
    EXPECT_EQ(m_frame->m_playCursorPos, 0);
    EXPECT_EQ(m_frame->m_playCursorStep, 0);
    const std::size_t atStop = DeviceBytes();
    PumpEvents(300);
    // Nothing more is written in the 300 ms after Stop.
    EXPECT_EQ(DeviceBytes(), atStop);
    // Less than one second of 16-bit samples, 32000 bytes, was written in all.
    EXPECT_LT(atStop, 2u * 16000u);
}

TEST_F(Playback, PlayingAgainRestartsFromTheRangeStart)
{
    LoadTwoTones();
    SetRange(2000, 16000);
    Play();
    ASSERT_TRUE(PumpUntil([&] { return DeviceBytes() >= 2 * 3200; }, 3000));
    Play();
    // The second play must have written 2000 samples plus 2048 bytes more before the output is
    // compared.
    ASSERT_TRUE(PumpUntil([&] { return DeviceBytes() >= 2 * 2000 + 2048; }, 3000));
    Stop();
    // The second play starts over on a fresh device: the range's first
    // samples come first, nothing of the first play is left.
    EXPECT_TRUE(IsBeginningOf(DeviceOutput(), Samples(2000, 16000)));
}

TEST_F(Playback, StereoRecordingPlaysItsFirstChannel)
{
    std::vector<int16_t> frames;
    const std::vector<int16_t> left = Sine(400, 22050, 3 * 22050);
    const std::vector<int16_t> right = Sine(2500, 22050, 3 * 22050);
    // The channels are interleaved left, right.
    for (std::size_t i = 0; i < left.size(); ++i) {
        frames.push_back(left[i]);
        frames.push_back(right[i]);
    }
    Load(Recording("stereo.wav", frames, 22050, 2));
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    SetRange(300, 1000);
    CSound sound;
    ASSERT_TRUE(m_frame->MakeWaveImage(sound));
    const std::vector<int16_t> range(left.begin() + 300, left.begin() + 1300);
    // The image of the range holds the left channel's samples as a mono 16-bit recording.
    EXPECT_EQ(sound.Image(), BuildWaveImage(range.data(), 1000, 22050, 16));
    // Byte 22 of a WAV header is the channel count, here 1.
    EXPECT_EQ(sound.Image()[22], 1);
}

TEST_F(Playback, ClosedFileIsReportedAndTheCursorStillRuns)
{
    LoadTwoTones();
    SetRange(0, 1600);
    // Closing the recording's file makes the read for playback fail.
    m_frame->m_wavePara->Close();
    NewLogLines();
    Play();
    EXPECT_EQ(NewLogLines(),
              std::vector<wxString>{
                  "Something Wrong, not found file descriptor. please restart this app."});
    // The failure is logged, but the timers start and the cursor still runs.
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(PumpUntil([&] { return !Playing(); }, 2000));
    // No sample reaches the device.
    EXPECT_EQ(DeviceBytes(), 0u);
}

TEST_F(Playback, WithoutAudioDeviceOneMessageAndTheCursorStillRuns)
{
    // Shuts the sound system down first, so SDL reads SDL_AUDIODRIVER when it next starts its
    // audio.
    CSound::Shutdown();
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LoadTwoTones();
    SetRange(0, 1600);
    NewLogLines();
    Play();
    EXPECT_TRUE(Playing());
    ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 2000));
    Play();
    ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 2000));
    // Two plays without a device give only one log line between them.
    const std::vector<wxString> lines = NewLogLines();
    ASSERT_EQ(lines.size(), 1u);
    // The logged line names the requested driver.
    EXPECT_NE(lines[0].find("no-such-driver"), wxString::npos) << lines[0];
}

TEST_F(Playback, SpectrumFollowsTheCursor)
{
    LoadTwoTones();
    // After loading, the spectrum shows the 500 Hz half.
    EXPECT_NEAR(PeakHz(), 500, 20);
    const int span = m_frame->m_workPara->m_executionSize;
    // Both ranges lie inside the 3000 Hz half. With 6400 samples the last
    // tick still draws the cursor inside the range (8 steps of 711), and the
    // last analysed frame must stay on the canvas.
    for (const int length : {6000, 6400}) {
        SCOPED_TRACE(length);
        // The first 4000 samples lie in the 500 Hz half.
        SetRange(0, 4000);
        Play();
        ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 3000));
        ASSERT_NEAR(PeakHz(), 500, 20);
        SetRange(span - length, length);
        Play();
        ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 3000));
        EXPECT_NEAR(PeakHz(), 3000, 20);
        // Display mode 1 stays shown while the spectrum follows.
        EXPECT_EQ(m_frame->m_canvasPanel->m_displayMode, 1);
    }
}

TEST_F(Playback, SpectrumStaysWhenItCannotFollow)
{
    LoadTwoTones();
    // A copy of the spectrum, compared after each case.
    const WorkArray before = m_frame->m_workPara->m_restoredDb;
    const int span = m_frame->m_workPara->m_executionSize;
    struct Case {
        const char* what;
        int start, length, displayMode;
    };
    const Case cases[] = {
        {"range not longer than one frame", span - 2049, 2049, 1},
        {"time-frequency display shown", span - 6000, 6000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Mode 2 is the time-frequency display; the spectrum does not follow while it is shown.
        m_frame->m_canvasPanel->m_displayMode = c.displayMode;
        SetRange(c.start, c.length);
        Play();
        ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 3000));
        EXPECT_EQ(m_frame->m_workPara->m_restoredDb, before);
    }
}

TEST_F(Playback, ListeningModeHidesTheScriptWhilePlaying)
{
    LoadTwoTones();
    m_frame->m_scriptText = "I heard it.";
    // Selection 1 is the listening mode.
    m_frame->m_hearingOrDictChoice->SetSelection(1);
    m_frame->m_scriptShown = true;
    m_frame->m_postext->SetValue("I heard it.");
    SetRange(0, 4000);
    Play();
    // Playing in listening mode empties the script line and clears the shown flag.
    EXPECT_EQ(m_frame->m_postext->GetValue(), "");
    EXPECT_FALSE(m_frame->m_scriptShown);
    ASSERT_TRUE(PumpUntil([&] { return !Playing(); }, 3000));
    // When the range ends, the script line and flag come back.
    EXPECT_EQ(m_frame->m_postext->GetValue(), "I heard it.");
    EXPECT_TRUE(m_frame->m_scriptShown);

    // Stopped by hand, the script comes back too.
    Play();
    EXPECT_EQ(m_frame->m_postext->GetValue(), "");
    Stop();
    EXPECT_EQ(m_frame->m_postext->GetValue(), "I heard it.");
}

TEST_F(Playback, ButtonsAndMenuItemsPlayAndStop)
{
    LoadTwoTones();
    struct Case {
        wxEventType type;
        int id;
        bool playing;
    };
    const Case cases[] = {
        {wxEVT_BUTTON, ID_PLAY_BUTTON, true},
        {wxEVT_BUTTON, ID_STOP_BUTTON, false},
        {wxEVT_MENU, ID_PLAY_MENU, true},
        {wxEVT_MENU, ID_STOP_MENU, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        wxCommandEvent command(c.type, c.id);
        // ProcessWindowEvent dispatches by event type and id, as a click on the button or the menu
        // item would.
        m_frame->ProcessWindowEvent(command);
        EXPECT_EQ(Playing(), c.playing);
    }
}

TEST_F(Playback, KeysF9AndF10PlayAndStop)
{
    LoadTwoTones();
    // The simulated keys go to the focused window, so the frame is raised and focused and events
    // pumped first.
    m_frame->Raise();
    m_frame->SetFocus();
    PumpEvents(100);
    wxUIActionSimulator keys;
    keys.Char(WXK_F9);
    ASSERT_TRUE(PumpUntil([&] { return Playing(); }, 2000));
    keys.Char(WXK_F10);
    EXPECT_TRUE(PumpUntil([&] { return !Playing(); }, 2000));
}
