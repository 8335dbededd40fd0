// What the program keeps between runs: a start without a folder comes back to
// the last folder and lesson, with the two choices and the window's size.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "CommandIds.h"
#include "CommandLine.h"
#include "FrameProbe.h"
#include "FrameTestSupport.h"
#include "GuiTest.h"
#include "LessonFiles.h"
#include "MyApp.h"
#include "MyFrame.h"
#include "SettingsFile.h"

namespace
{

class MyFrameSession : public testing::Test
{
protected:
    void SetUp() override
    {
        // Every case starts as a first run.
        for (const wxString& file :
             {SettingsFile::DefaultPath(), SettingsFile::DefaultPath() + ".corrupt"})
            if (wxFileExists(file))
                wxRemoveFile(file);
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->Destroy();
        PumpEvents(20);
    }

    // A start of the program without a folder on the command line.
    MyFrame& StartWithoutFolder()
    {
        m_frame = MyApp::StartMainFrame();
        FrameProbe::RestoreLastSession(*m_frame);
        PumpEvents(50);
        return *m_frame;
    }
    MyFrame& StartWithFolder(const wxString& folder)
    {
        m_frame = MyApp::StartMainFrame();
        FrameProbe::OpenLessonFolder(*m_frame, folder);
        PumpEvents(50);
        return *m_frame;
    }
    void Quit()
    {
        wxCommandEvent quit(wxEVT_MENU, ID_QUIT);
        m_frame->GetEventHandler()->ProcessEvent(quit);
        ASSERT_TRUE(PumpUntil([&] { return m_frame.get() == nullptr; }, 2000));
    }

    static void Choose(wxChoice* choice, int selection)
    {
        choice->SetSelection(selection);
        wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
        chosen.SetEventObject(choice);
        chosen.SetInt(selection);
        choice->GetEventHandler()->ProcessEvent(chosen);
    }

    static void AddLessons(const LessonFiles& files)
    {
        for (const char* stem : {"a1", "a2", "a3", "a4", "a5"})
            files.AddUtf8Lesson(stem, wxString("script of ") + stem, U8("訳"));
    }

    // Opens the lessons and moves on to the third one.
    MyFrame& OpenAtLessonThree(const LessonFiles& files)
    {
        MyFrame& frame = StartWithFolder(files.Folder());
        wxCommandEvent none;
        frame.OnNextLesson(none);
        frame.OnNextLesson(none);
        return frame;
    }
    // The same, then quits.
    void LeaveAtLessonThree(const LessonFiles& files)
    {
        ASSERT_EQ(OpenAtLessonThree(files).m_waveNameCtrl->GetValue(), "a3.wav");
        Quit();
    }

    wxWeakRef<MyFrame> m_frame;
};

bool IsStartState(const MyFrame& frame)
{
    return frame.m_lessonFolder.empty() && frame.m_lessonIndex == -1 &&
           frame.m_waveNameCtrl->GetValue().empty() && frame.m_memopostext->GetValue().empty() &&
           !FrameProbe::IsRecordingReady(frame);
}

} // namespace

TEST_F(MyFrameSession, AStartWithoutAFolderComesBackToTheLastFolderAndLesson)
{
    const LessonFiles files;
    AddLessons(files);
    {
        MyFrame& frame = OpenAtLessonThree(files);
        Choose(frame.m_seqOrRandChoice, 1);
        Choose(frame.m_hearingOrDictChoice, 1);
        frame.SetSize(frame.GetMinSize() + wxSize(120, 60));
        frame.Move(30, 40);
        PumpEvents(50);
    }
    const wxRect left = m_frame->GetRect();
    Quit();

    MyFrame& frame = StartWithoutFolder();
    EXPECT_EQ(frame.m_lessonFolder, files.Folder());
    EXPECT_EQ(frame.m_lessonIndex, 2);
    EXPECT_EQ(frame.m_waveNameCtrl->GetValue(), "a3.wav");
    EXPECT_EQ(frame.m_memopostext->GetValue(), "3 / 5");
    EXPECT_TRUE(FrameProbe::IsRecordingReady(frame));
    // Opened as the folder command opens a folder.
    const std::vector<wxString> log = LogTexts(frame);
    EXPECT_NE(std::find(log.begin(), log.end(), "Selected path: " + files.Folder()), log.end());
    EXPECT_EQ(frame.m_seqOrRandChoice->GetSelection(), 1);
    EXPECT_EQ(frame.m_hearingOrDictChoice->GetSelection(), 1);
    EXPECT_EQ(frame.GetRect(), left);
}

// The lesson reached is in the settings file while the program runs: a
// program that is killed rather than closed comes back to it too.
TEST_F(MyFrameSession, ALessonChangeReachesTheSettingsFileWithoutAClose)
{
    const LessonFiles files;
    AddLessons(files);
    MyFrame& frame = OpenAtLessonThree(files);
    PumpEvents(20);
    EXPECT_EQ(SettingsFile(SettingsFile::DefaultPath()).ReadString("/Lessons/Lesson", ""), "a3");

    // A close before the queued write still leaves the last lesson.
    wxCommandEvent none;
    frame.OnPrevLesson(none);
    Quit();
    EXPECT_EQ(SettingsFile(SettingsFile::DefaultPath()).ReadString("/Lessons/Lesson", ""), "a2");
}

TEST_F(MyFrameSession, AFolderGivenAtStartIsKeptAndNothingElseIsOpened)
{
    const LessonFiles first;
    const LessonFiles second;
    AddLessons(first);
    AddLessons(second);
    LeaveAtLessonThree(first);

    // The command line's folder wins; it is the one remembered next time.
    StartWithFolder(second.Folder());
    EXPECT_EQ(m_frame->m_lessonFolder, second.Folder());
    EXPECT_EQ(m_frame->m_lessonIndex, 0);
    Quit();
    MyFrame& frame = StartWithoutFolder();
    EXPECT_EQ(frame.m_lessonFolder, second.Folder());
    EXPECT_EQ(frame.m_lessonIndex, 0);
}

// `quillaby some.mp3` (nothing there) opens nothing
// and the next start still comes back to the last lesson; a lesson's file
// opens its folder at that lesson.
TEST_F(MyFrameSession, AnArgumentThatFailsIsNotRememberedAndALessonFileOpensAtIt)
{
    const LessonFiles files;
    AddLessons(files);
    LeaveAtLessonThree(files);
    const wxString missing = files.Path("some.mp3");
    m_frame = MyApp::StartMainFrame();
    m_frame->OpenAtStart(CommandLine::TargetOf(missing));
    PumpEvents(50);
    EXPECT_TRUE(IsStartState(*m_frame));
    const std::vector<wxString> log = LogTexts(*m_frame);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].Contains(missing)) << log[0];
    Quit();
    StartWithoutFolder();
    EXPECT_EQ(m_frame->m_lessonFolder, files.Folder());
    EXPECT_EQ(m_frame->m_waveNameCtrl->GetValue(), "a3.wav");
    Quit();

    for (const char* file : {"a4.wav", "a4.ScrTrn"}) {
        m_frame = MyApp::StartMainFrame();
        m_frame->OpenAtStart(CommandLine::TargetOf(files.Path(file)));
        PumpEvents(50);
        EXPECT_EQ(m_frame->m_lessonFolder, files.Folder()) << file;
        EXPECT_EQ(m_frame->m_waveNameCtrl->GetValue(), "a4.wav") << file;
        EXPECT_EQ(m_frame->m_memopostext->GetValue(), "4 / 5") << file;
        Quit();
    }
}

// Each start puts the window exactly where the last one left it, however
// often the program is restarted, maximised or not.
TEST_F(MyFrameSession, TheWindowComesBackTheSameOverFiveRestarts)
{
    MyFrame& first = StartWithoutFolder();
    PumpEvents(100); // a window manager has placed it
    first.SetSize(first.GetMinSize() + wxSize(97, 53));
    first.Move(61, 47);
    const wxRect asked(61, 47, first.GetSize().x, first.GetSize().y);
    PumpUntil([&] { return first.GetRect() == asked; }, 2000);
    const wxRect placed = first.GetRect();
    EXPECT_EQ(placed, asked);
    const wxSize inner = first.GetClientSize();
    for (int start = 1; start <= 5; ++start) {
        Quit();
        MyFrame& frame = StartWithoutFolder();
        PumpUntil([&] { return frame.GetRect() == placed; }, 2000);
        EXPECT_EQ(frame.GetRect(), placed) << "start " << start;
        EXPECT_EQ(frame.GetClientSize(), inner) << "start " << start;
    }

    m_frame->Maximize();
    PumpUntil([&] { return m_frame->IsMaximized(); }, 2000);
    const bool maximized = m_frame->IsMaximized();
    for (int start = 1; start <= 5; ++start) {
        Quit();
        MyFrame& frame = StartWithoutFolder();
        PumpUntil([&] { return frame.IsMaximized() == maximized; }, 2000);
        EXPECT_EQ(frame.IsMaximized(), maximized) << "start " << start;
        if (maximized)
            continue;
        PumpUntil([&] { return frame.GetRect() == placed; }, 2000);
        EXPECT_EQ(frame.GetRect(), placed) << "start " << start;
    }
    // Restored from maximised, it has its old place.
    m_frame->Maximize(false);
    PumpUntil([&] { return !m_frame->IsMaximized(); }, 2000);
    PumpEvents(50);
    EXPECT_EQ(m_frame->GetRect().GetSize(), placed.GetSize());
}

// The first start opens the learner's own copy of the examples, where
// practising (passing a lesson) works; the copy is made once and kept.
TEST_F(MyFrameSession, TheFirstStartOpensACopyOfTheExamplesMadeOnce)
{
    const wxString examples = SettingsFile::DataFolder() + "/examples";
    wxFileName::Rmdir(examples, wxPATH_RMDIR_RECURSIVE);
    m_frame = MyApp::StartMainFrame();
    m_frame->OpenAtStart({});
    PumpEvents(50);
    EXPECT_EQ(m_frame->m_lessonFolder, examples);
    EXPECT_EQ(m_frame->m_waveNameCtrl->GetValue(), "lesson1.wav");
    const std::vector<wxString> log = LogTexts(*m_frame);
    ASSERT_GE(log.size(), 2u);
    EXPECT_TRUE(log[0].Contains(examples)) << log[0];
    EXPECT_TRUE(log[1].Contains(U8("取り込み…"))) << log[1];
    wxCommandEvent none;
    m_frame->OnPassed(none);
    EXPECT_TRUE(wxFileExists(examples + "/passed/lesson1.ScrTrn"));
    EXPECT_EQ(m_frame->m_waveNameCtrl->GetValue(), "lesson2.wav");
    Quit();

    // The next start comes back to the copy; a first start again (no
    // settings) opens it as it is.
    StartWithoutFolder();
    EXPECT_EQ(m_frame->m_lessonFolder, examples);
    EXPECT_EQ(m_frame->m_waveNameCtrl->GetValue(), "lesson2.wav");
    Quit();
    SetUp();
    m_frame = MyApp::StartMainFrame();
    m_frame->OpenAtStart({});
    PumpEvents(50);
    EXPECT_EQ(m_frame->m_lessonFolder, examples);
    EXPECT_TRUE(wxFileExists(examples + "/passed/lesson1.ScrTrn"));
    EXPECT_FALSE(wxFileExists(examples + "/lesson1.ScrTrn"));
    EXPECT_EQ(m_frame->m_waveNameCtrl->GetValue(), "lesson2.wav");
    // No partial copy left beside it.
    wxDir data(SettingsFile::DataFolder());
    wxString partial;
    EXPECT_FALSE(data.GetFirst(&partial, ".examples-*", wxDIR_DIRS | wxDIR_HIDDEN)) << partial;
}

TEST_F(MyFrameSession, AVanishedFolderOrLessonLeavesTheStartStateWithOneLine)
{
    struct Case {
        const char* what;
        std::function<void(std::unique_ptr<LessonFiles>&)> takeAway;
        const char* named; // a part of the one line
    };
    const Case cases[] = {
        {"folder", [](std::unique_ptr<LessonFiles>& files) { files.reset(); }, "前回のフォルダ"},
        {"lesson",
         [](std::unique_ptr<LessonFiles>& files) {
             wxRemoveFile(files->Path("a3.ScrTrn"));
             wxRemoveFile(files->Path("a3.wav"));
         },
         "a3"},
    };
    for (const Case& c : cases) {
        SetUp();
        auto files = std::make_unique<LessonFiles>();
        AddLessons(*files);
        const wxString folder = files->Folder();
        LeaveAtLessonThree(*files);
        c.takeAway(files);

        MyFrame& frame = StartWithoutFolder();
        EXPECT_TRUE(IsStartState(frame)) << c.what;
        const std::vector<wxString> log = LogTexts(frame);
        ASSERT_EQ(log.size(), 1u) << c.what;
        EXPECT_TRUE(log[0].Contains(folder)) << log[0];
        EXPECT_TRUE(log[0].Contains(U8(c.named))) << log[0];
        TearDown();
    }
}

TEST_F(MyFrameSession, ACorruptSettingsFileGivesTheDefaultsAndOneLine)
{
    const std::string contents[] = {
        std::string("\xff\xfe\x00garbage\x80", 11),        // not UTF-8
        "[Lessons]\nFolder=/tmp\nthis is not a setting\n", // not a settings file
    };
    for (const std::string& bytes : contents) {
        SetUp();
        wxFileName::Mkdir(wxFileName(SettingsFile::DefaultPath()).GetPath(), wxS_DIR_DEFAULT,
                          wxPATH_MKDIR_FULL);
        {
            wxFFile file(SettingsFile::DefaultPath(), "wb");
            ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
        }

        MyFrame& frame = StartWithoutFolder();
        EXPECT_TRUE(IsStartState(frame));
        EXPECT_EQ(frame.m_seqOrRandChoice->GetSelection(), 0);
        EXPECT_EQ(frame.m_hearingOrDictChoice->GetSelection(), 0);
        const std::vector<wxString> log = LogTexts(frame);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].Contains(SettingsFile::DefaultPath())) << log[0];
        // The file is kept aside, and the next settings are saved afresh.
        EXPECT_TRUE(wxFileExists(SettingsFile::DefaultPath() + ".corrupt"));
        Choose(frame.m_seqOrRandChoice, 1);
        SettingsFile reread(SettingsFile::DefaultPath());
        EXPECT_TRUE(reread.TakeProblem().empty());
        EXPECT_EQ(reread.ReadLong("/Lessons/Order", 0), 1);
        TearDown();
    }
}
