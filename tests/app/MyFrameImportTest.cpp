/*
 * Drives importing a recording into lessons through the main frame. An import can be started
 * through FrameProbe, by dropping a file on the frame, from the command line, or from a dropped
 * video with subtitle files beside it. Other tests stop it by cancelling or by closing the window.
 * The ImportCommand fixture, built on RecordingFixture, makes speech with espeak-ng and a long
 * tone with sox in the test folder. Tests then wait for the import to finish and check the opened
 * lesson folder, the log lines, the dialogs answered by ModalDialogRecorder and the folder's
 * contents.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include <wx/dnd.h>
#include <wx/panel.h>
#include <wx/progdlg.h>

#include "CommandLine.h"
#include "FrameProbe.h"
#include "FrameTestSupport.h"
#include "ImportRun.h"
#include "RecordingFixture.h"
#include "RecordingImporter.h"
#include "SpokenAudio.h"
#include "myCanvasPanel.h"

namespace
{

class ImportCommand : public RecordingFixture
{
protected:
    void SetUp() override
    {
        RecordingFixture::SetUp();
        // Two phrases at 8 kHz in stereo: as it is, the program cannot play it.
        const spoken::Talk talk = spoken::MakeTalk({"Where is the station?", "It is over there."},
                                                   {0.4, 0.6, 0.4}, "en-us", 150, 10.0);
        // An empty result means espeak-ng produced no speech, so nothing after this could be
        // imported.
        ASSERT_FALSE(talk.audio.samples.empty()) << "espeak-ng did not speak";
        ASSERT_TRUE(spoken::WriteWav(PathOf("talk-22k.wav"), talk.audio));
        ASSERT_TRUE(
            spoken::Convert(PathOf("talk-22k.wav"), PathOf("talk.wav"), {"-r", "8000", "-c", "2"}));
        // Ten minutes of a steady tone: long enough to be stopped half-way.
        ASSERT_TRUE(spoken::Run(
            {"sox", "-n", "-r", "8000", PathOf("long.wav"), "synth", "600", "sine", "300"}));
    }

    bool WaitForImport() const
    {
        // Imports run in the background, so this pumps events for up to 60 s until the frame
        // reports none running.
        return PumpUntil([this] { return !FrameProbe::IsImportRunning(*m_frame); }, 60000);
    }

    // What the folder holds, but the sound device's output file.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            names.insert(entry.path().filename().string());
        // Playback writes the sound device's output here, so it is left out of before-and-after
        // comparisons.
        names.erase("device.raw");
        return names;
    }

    bool Logged(const wxString& text) const
    {
        for (const wxString& line : LogTexts(*m_frame))
            if (line.Contains(text))
                return true;
        return false;
    }
};

} // namespace

TEST_F(ImportCommand, ImportsARecordingAndOpensItsLessons)
{
    FrameProbe::StartImport(*m_frame, {PathOf("talk.wav"), "", "", ""});
    ASSERT_TRUE(WaitForImport());
    // The import writes its lessons to a folder named after the recording, beside it.
    const wxString folder = wxString::FromUTF8(PathOf("talk").c_str());
    // The end of the run reaches the frame as an event; it opens the lessons.
    PumpUntil(
        [&] { return m_frame->m_lessonFolder == folder && FrameProbe::IsRecordingReady(*m_frame); },
        10000);

    EXPECT_EQ(m_frame->m_lessonFolder, folder);
    // Two spoken phrases give two lessons, and the first is current.
    EXPECT_EQ(m_frame->m_lessonList.size(), 2u);
    EXPECT_EQ(m_frame->m_lessonIndex, 0);
    EXPECT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    EXPECT_EQ(FrameProbe::ImportProgress(*m_frame), nullptr);
    EXPECT_TRUE(Logged(U8("スクリプトがないので")));
    EXPECT_TRUE(Logged(U8("2 個のレッスン（合計 ")));
    EXPECT_TRUE(Logged("Selected path: " + folder));
    // The first lesson plays at once.
    EXPECT_TRUE(PumpUntil([this] { return DeviceBytes() > 0; }, 5000));
}

TEST_F(ImportCommand, ADroppedFileAsksForItsTranscriptThenImports)
{
    auto* target = dynamic_cast<wxFileDropTarget*>(m_frame->m_panel->GetDropTarget());
    ASSERT_NE(target, nullptr);
    // The canvases and the log list take drops too, so a file dropped on them is not lost.
    for (wxWindow* window : {static_cast<wxWindow*>(m_frame->m_canvasPanel),
                             static_cast<wxWindow*>(m_frame->m_canvasPanelUp),
                             static_cast<wxWindow*>(m_frame->m_lboxLog)})
        EXPECT_NE(dynamic_cast<wxFileDropTarget*>(window->GetDropTarget()), nullptr);

    // Cancel declines the transcript question; the import goes on without a script.
    ModalDialogRecorder dialogs(wxID_CANCEL); // no transcript
    wxArrayString files;
    files.Add(wxString::FromUTF8(PathOf("talk.wav").c_str()));
    EXPECT_TRUE(target->OnDropFiles(10, 10, files));
    const wxString folder = wxString::FromUTF8(PathOf("talk").c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_lessonFolder == folder; }, 30000))
        << testing::PrintToString(LogTexts(*m_frame));
    ASSERT_EQ(dialogs.m_shown.size(), 1u);
    EXPECT_TRUE(dialogs.m_shown[0].message.Contains(U8("スクリプト")));
}

// `quillaby talk.wav` (or the desktop file's %f) for a recording that is not
// a lesson's: the same questions and import as a drop.
TEST_F(ImportCommand, ARecordingOnTheCommandLineIsImported)
{
    ModalDialogRecorder dialogs(wxID_CANCEL);
    // CommandLine::TargetOf turns the path into the start-up target, and OpenAtStart treats a
    // recording that is not a lesson's as a drop.
    m_frame->OpenAtStart(CommandLine::TargetOf(wxString::FromUTF8(PathOf("talk.wav").c_str())));
    const wxString folder = wxString::FromUTF8(PathOf("talk").c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_lessonFolder == folder; }, 30000))
        << testing::PrintToString(LogTexts(*m_frame));
    ASSERT_EQ(dialogs.m_shown.size(), 1u);
    EXPECT_TRUE(dialogs.m_shown[0].message.Contains(U8("スクリプト")));
}

TEST_F(ImportCommand, CancelInTheProgressDialogLeavesNothing)
{
    const auto before = Names();
    FrameProbe::StartImport(*m_frame, {PathOf("long.wav"), "", "", ""});
    ASSERT_NE(FrameProbe::ImportProgress(*m_frame), nullptr);
    wxWindow* cancel = FrameProbe::ImportProgress(*m_frame)->FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(cancel);
    // A button event processed by the cancel button's own handler acts as a click.
    cancel->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(WaitForImport());
    PumpUntil([&] { return Logged(U8("取り込みを中止しました。")); }, 10000);

    EXPECT_TRUE(Logged(U8("取り込みを中止しました。")));
    EXPECT_EQ(FrameProbe::ImportProgress(*m_frame), nullptr);
    EXPECT_TRUE(m_frame->m_lessonFolder.empty());
    // A cancelled import leaves the folder as it was before.
    EXPECT_EQ(Names(), before);
}

TEST_F(ImportCommand, ClosingTheWindowStopsTheImport)
{
    const auto before = Names();
    MyFrame* other = MyApp::StartMainFrame();
    FrameProbe::StartImport(*other, {PathOf("long.wav"), "", "", ""});
    EXPECT_TRUE(FrameProbe::IsImportRunning(*other));
    PumpEvents(100);
    other->Destroy();
    // Pumping lets the destroyed window's import stop and clean up before the folder is compared.
    PumpEvents(200);
    EXPECT_EQ(Names(), before);
}

// A dropped video with English and Japanese subtitles beside it: the streams
// and files are offered, and the ones taken by default become the lessons'
// script and translation.
TEST_F(ImportCommand, ADroppedVideoOffersItsSubtitlesThenImports)
{
    const spoken::Talk talk = spoken::MakeTalk({"Where is the station?", "It is over there."},
                                               {0.4, 0.6, 0.4}, "en-us", 150, 10.0);
    ASSERT_FALSE(talk.audio.samples.empty()) << "espeak-ng did not speak";
    ASSERT_TRUE(spoken::WriteWav(PathOf("show.wav"), talk.audio));
    ASSERT_TRUE(spoken::MakeVideo(PathOf("show.wav"), {},
                                  talk.audio.samples.size() / double(talk.audio.sampleRate),
                                  PathOf("show.mp4")));
    const auto srt = [&](const std::string& path, const std::vector<std::string>& lines) {
        std::ofstream out(path);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            char stamp[64];
            // Rounds seconds to milliseconds: 1.2345 s becomes 1235 ms, written as "00:00:01,235".
            const auto ms = [](double t) { return static_cast<int>(t * 1000 + 0.5); };
            const int from = ms(talk.sentences[i].start);
            const int to = ms(talk.sentences[i].end);
            std::snprintf(stamp, sizeof stamp, "00:00:%02d,%03d --> 00:00:%02d,%03d", from / 1000,
                          from % 1000, to / 1000, to % 1000);
            out << i + 1 << "\n" << stamp << "\n" << lines[i] << "\n\n";
        }
    };
    // The "(sighs)" cue is absent from the expected script below, so sound cues in brackets do not
    // reach the lessons.
    srt(PathOf("show.en.srt"), {"Where is the station?", "(sighs) It is over there."});
    srt(PathOf("show.ja.srt"), {"駅はどこですか？", "あそこです。"});

    // OK accepts the subtitles offered by default.
    ModalDialogRecorder dialogs(wxID_OK); // the subtitles offered
    auto* target = dynamic_cast<wxFileDropTarget*>(m_frame->m_panel->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString files;
    files.Add(wxString::FromUTF8(PathOf("show.mp4").c_str()));
    EXPECT_TRUE(target->OnDropFiles(10, 10, files));
    const wxString folder = wxString::FromUTF8(PathOf("show").c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_lessonFolder == folder; }, 60000))
        << testing::PrintToString(LogTexts(*m_frame));
    ASSERT_EQ(dialogs.m_shown.size(), 1u);
    EXPECT_EQ(dialogs.m_shown[0].title, U8("字幕の選択"));
    // The translation came from the Japanese file beside the video.
    EXPECT_TRUE(Logged(U8("show.ja.srt」の字幕から取りました。")))
        << testing::PrintToString(LogTexts(*m_frame));
    std::string scripts;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf("show")))
        if (entry.path().extension() == ".ScrTrn") {
            std::ifstream in(entry.path());
            scripts += std::string(std::istreambuf_iterator<char>(in), {});
        }
    // Each lesson file holds the script line, then the translation line.
    EXPECT_NE(scripts.find("Where is the station?\n駅はどこですか？"), std::string::npos)
        << scripts;
    EXPECT_NE(scripts.find("It is over there.\nあそこです。"), std::string::npos) << scripts;
}
