/*
 * Drives a real main frame through its lesson-folder commands by calling its handlers directly
 * with empty command events, then reading its fields, text controls and log list box. Each test
 * gets a new frame from MyApp::StartMainFrame and its own LessonFiles folder, and TearDown
 * destroys the frame. A lesson is a .ScrTrn script-and-translation file beside a .wav recording of
 * the same stem. The tests cover listing in natural order, wrap-around and random navigation,
 * search, moving passed lessons into a "passed" subfolder, decoding of both encodings, cut lines
 * and the dictation check. Log checks compare messages with their ten-character time prefix
 * removed.
 */
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "FrameProbe.h"
#include "GuiTest.h"
#include "LessonFiles.h"
#include "MyApp.h"
#include "MyFrame.h"

namespace
{

// A real main frame and a temporary lesson folder.
class FrameLessons : public ::testing::Test
{
protected:
    // Every test starts from a newly created main frame, so no state from an earlier test carries
    // over.
    void SetUp() override { m_frame = MyApp::StartMainFrame(); }
    void TearDown() override
    {
        // wxWidgets destroys top-level windows lazily at idle time, so events are pumped to let
        // the deletion finish before the next test builds a frame.
        m_frame->Destroy();
        PumpEvents(20);
    }

    // Each stem becomes a UTF-8 lesson whose script reads "script of <stem>"; when read back the
    // frame keeps the line end, as the first test expects "script of lesson1\n".
    void AddLessons(const std::vector<const char*>& stems) const
    {
        for (const char* stem : stems)
            m_files.AddUtf8Lesson(stem, wxString("script of ") + stem, U8("訳"));
    }
    void Open() const { FrameProbe::OpenLessonFolder(*m_frame, m_files.Folder()); }

    // The handlers are called directly with a default-constructed event, so no menu, button or key
    // is involved.
    void Next() const
    {
        wxCommandEvent none;
        m_frame->OnNextLesson(none);
    }
    void Prev() const
    {
        wxCommandEvent none;
        m_frame->OnPrevLesson(none);
    }
    void Pass() const
    {
        wxCommandEvent none;
        m_frame->OnPassed(none);
    }
    // ChangeValue fills the search box without sending a text event; the chosen direction's
    // handler then reads the box.
    void Search(const wxString& text, bool forward) const
    {
        m_frame->m_searchTextCtrl->ChangeValue(text);
        wxCommandEvent none;
        if (forward)
            m_frame->OnSearchForward(none);
        else
            m_frame->OnSearchBackward(none);
    }

    // The log's messages without their time of day.
    std::vector<wxString> Messages() const
    {
        // GetStrings copies the list box's lines, so later log lines do not change this snapshot.
        const wxArrayString lines = m_frame->m_lboxLog->GetStrings();
        std::vector<wxString> messages(lines.size());
        // Mid(10) drops the eight characters of the time, the colon and the space; a shorter line
        // becomes empty.
        std::transform(lines.begin(), lines.end(), messages.begin(),
                       [](const wxString& line) { return line.Mid(10); }); // "HH:MM:SS: "
        return messages;
    }
    // Only exact matches of the whole stripped message are counted.
    int CountLogged(const wxString& message) const
    {
        const std::vector<wxString> messages = Messages();
        return static_cast<int>(std::count(messages.begin(), messages.end(), message));
    }
    bool Logged(const wxString& message) const { return CountLogged(message) > 0; }
    void ClearLog() const { m_frame->m_lboxLog->Clear(); }

    wxString Name() const { return m_frame->m_waveNameCtrl->GetValue(); }
    wxString Position() const { return m_frame->m_memopostext->GetValue(); }
    wxString ScriptLine() const { return m_frame->m_postext->GetValue(); }

    // Declared before m_frame, so the folder outlives the frame for the whole test.
    LessonFiles m_files;
    MyFrame* m_frame = nullptr;
};

TEST_F(FrameLessons, OpeningAFolderSelectsItsFirstLessonInNaturalOrder)
{
    // The stems are added out of order; sorted, the first lesson is lesson1, and the position
    // shows its one-based index over the count, "1 / 3".
    AddLessons({"lesson10", "lesson2", "lesson1"});
    Open();
    EXPECT_TRUE(Logged("Selected path: " + m_files.Folder()));
    EXPECT_EQ(m_frame->m_lastFolder, m_files.Folder());
    // ASSERT stops the test here, since the checks below depend on the list having three entries.
    ASSERT_EQ(m_frame->m_lessonList.size(), 3u);
    EXPECT_EQ(m_frame->m_lessonIndex, 0);
    EXPECT_EQ(Position(), "1 / 3");
    EXPECT_EQ(Name(), "lesson1.wav");
    // The recording path is derived from the selected stem.
    EXPECT_EQ(m_frame->m_wavePath, m_files.Path("lesson1.wav"));
    EXPECT_EQ(m_frame->m_scriptText, "script of lesson1\n");
    // The translation keeps its line end, like the script.
    EXPECT_EQ(m_frame->m_translationText, U8("訳\n"));
}

TEST_F(FrameLessons, AFolderOfThousandsOfLessonsIsListedWhileTheWindowGoesOn)
{
    const int count = 10000;
    // Ten thousand empty .ScrTrn files are created from the highest number down, with no
    // recordings beside them.
    for (int i = count; i >= 1; --i)
        wxFile().Create(m_files.Path(wxString::Format("lesson%d.ScrTrn", i)));
    Open();
    // Whether the listing outran the short wait depends on the machine;
    // either way a command that needs the list never acts on an old one.
    if (FrameProbe::IsListingFolder(*m_frame)) {
        Next();
        // While the listing runs, a command that needs the list is refused with this message
        // instead of acting.
        EXPECT_TRUE(Logged(U8("レッスンの一覧を作っています。少し待ってからもう一度どうぞ。")));
        // A second Open during the listing logs no selected path, so that message appears only
        // once a listing has finished.
        Open();
        EXPECT_EQ(CountLogged("Selected path: " + m_files.Folder()), 0);
    }
    // Waits up to 30000 for the listing to finish; ASSERT ends the test if it never does.
    ASSERT_TRUE(PumpUntil([this] { return !FrameProbe::IsListingFolder(*m_frame); }, 30000));
    // Whichever branch ran, the folder is reported exactly once.
    EXPECT_EQ(CountLogged("Selected path: " + m_files.Folder()), 1);
    ASSERT_EQ(m_frame->m_lessonList.size(), static_cast<size_t>(count));
    EXPECT_EQ(Position(), "1 / 10000");
    // The recording path is set from lesson1's stem even though no .wav file was created.
    EXPECT_EQ(m_frame->m_wavePath, m_files.Path("lesson1.wav"));
    Next();
    EXPECT_EQ(Position(), "2 / 10000");
}

TEST_F(FrameLessons, SortedOrderWrapsAroundBothWays)
{
    AddLessons({"a", "b", "c"});
    Open();
    const struct {
        bool next;
        const char* name;
        const char* position;
    } steps[] = {
        {true, "b.wav", "2 / 3"},  {true, "c.wav", "3 / 3"},  {true, "a.wav", "1 / 3"},
        {false, "c.wav", "3 / 3"}, {false, "b.wav", "2 / 3"}, {false, "a.wav", "1 / 3"},
    };
    for (const auto& s : steps) {
        // The script line and dictation box are filled before every step, so each step must clear
        // both again.
        m_frame->m_postext->ChangeValue("shown");
        m_frame->m_decttext->ChangeValue("typed");
        // From c, Next wraps to a; from a, Prev wraps to c.
        s.next ? Next() : Prev();
        EXPECT_EQ(Name(), s.name);
        EXPECT_EQ(Position(), s.position);
        EXPECT_TRUE(ScriptLine().empty()) << s.name;
        EXPECT_TRUE(m_frame->m_decttext->GetValue().empty()) << s.name;
    }
}

TEST_F(FrameLessons, ASingleLessonIsSelectedAgainInEitherOrder)
{
    AddLessons({"only"});
    Open();
    for (int order : {0, 1}) {
        // Selection 0 is the sequential order and 1 the random order, as the random-order test
        // also uses.
        m_frame->m_seqOrRandChoice->SetSelection(order);
        for (bool next : {true, false}) {
            // The dictation box is cleared even though the only lesson stays selected.
            m_frame->m_decttext->ChangeValue("typed");
            next ? Next() : Prev();
            EXPECT_EQ(m_frame->m_lessonIndex, 0);
            EXPECT_EQ(Position(), "1 / 1");
            EXPECT_TRUE(m_frame->m_decttext->GetValue().empty());
        }
    }
}

// The random number is drawn from 0 ... 32767.
TEST_F(FrameLessons, RandomOrderAddsTheNextRandomNumberToTheCurrentIndex)
{
    AddLessons({"l1", "l2", "l3", "l4", "l5"});
    Open();
    m_frame->m_seqOrRandChoice->SetSelection(1);
    // Three seeds, each tried for Next and for Prev.
    for (unsigned start : {1u, 7u, 12345u}) {
        for (bool next : {true, false}) {
            // Seeding the same value before computing the expected index and before the move makes
            // the handler draw the same number.
            std::srand(start);
            // The expected index uses the current index before the move; for example, a draw of 12
            // from index 3 gives (12 + 3) % 5 = 0. The % 32768 keeps the draw within 0 ... 32767
            // when RAND_MAX is larger.
            const int expected = (std::rand() % 32768 + m_frame->m_lessonIndex) % 5;
            std::srand(start);
            // Next and Prev are expected to move the same way, by adding the draw.
            next ? Next() : Prev();
            EXPECT_EQ(m_frame->m_lessonIndex, expected) << start;
        }
    }
}

TEST_F(FrameLessons, AFolderWithoutLessonsLeavesNothingToDo)
{
    // Only a non-lesson file is present, so the listing finds nothing.
    m_files.Write("notes.txt", "no lessons here");
    Open();
    EXPECT_TRUE(Logged("not found, *.ScrTrn file"));
    EXPECT_TRUE(m_frame->m_lessonList.empty());
    // Cleared so the checks below see only what the following commands log.
    ClearLog();
    Next();
    Prev();
    Search("x", true);
    // With an empty list, Next, Prev and search return without logging anything.
    EXPECT_TRUE(Messages().empty());
    Pass();
    // Passing is the only command here that reports the missing lesson.
    EXPECT_EQ(Messages(), std::vector<wxString>{"not found, file index."});
}

TEST_F(FrameLessons, SearchFindsTextWithoutCaseAndTheCurrentLessonLast)
{
    m_files.AddUtf8Lesson("l1", "only mine", U8("私のもの"));
    // The second lesson is written in Shift JIS, so the search must decode both encodings.
    m_files.AddShiftJisLesson("l2", "Say abc now", U8("エービーシー"));
    m_files.AddUtf8Lesson("l3", "nothing", U8("何も"));
    Open();
    const struct {
        const char* text;
        bool forward;
        int found;
    } cases[] = {
        {"ABC", true, 1},  {"ABC", true, 1}, // only the current lesson matches
        {"ABC", false, 1}, {"MINE", false, 0}, {"何", false, 2}, {"ビー", true, 1},
    };
    for (const auto& c : cases) {
        Search(U8(c.text), c.forward);
        EXPECT_EQ(m_frame->m_lessonIndex, c.found) << c.text;
    }
    EXPECT_FALSE(Logged("not found."));
    Search("zzz", true);
    EXPECT_TRUE(Logged("not found."));
    // A failed search leaves the current lesson in place.
    EXPECT_EQ(m_frame->m_lessonIndex, 1);
    ClearLog();
    // An empty search text is ignored without a message.
    Search("", true);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(FrameLessons, PassingMovesTheLessonAndSelectsTheFollowingOne)
{
    AddLessons({"a", "b", "c"});
    Open();
    // Next selects b, the lesson to be passed.
    Next();
    // The first pass creates the "passed" folder, moves b's two files into it and selects c, now
    // second of two.
    Pass();
    EXPECT_TRUE(Logged("made dir for passed file."));
    EXPECT_TRUE(Logged("You passed."));
    EXPECT_TRUE(m_files.Exists("passed/b.wav"));
    EXPECT_TRUE(m_files.Exists("passed/b.ScrTrn"));
    EXPECT_FALSE(m_files.Exists("b.wav"));
    EXPECT_FALSE(m_files.Exists("b.ScrTrn"));
    EXPECT_EQ(Name(), "c.wav");
    EXPECT_EQ(Position(), "2 / 2");

    // Passing the last lesson makes the new last one current.
    Pass();
    // The folder already exists now, so the second pass logs a different folder message.
    EXPECT_TRUE(Logged("always, exist dir for passed file."));
    EXPECT_EQ(Name(), "a.wav");
    EXPECT_EQ(Position(), "1 / 1");
    EXPECT_EQ(CountLogged("You passed."), 2);

    // Passing the only lesson empties the list.
    Pass();
    EXPECT_TRUE(Logged("not found, *.ScrTrn file"));
    EXPECT_TRUE(m_frame->m_lessonList.empty());
    EXPECT_EQ(CountLogged("You passed."), 2);
    for (const char* name : {"a.wav", "a.ScrTrn", "c.wav", "c.ScrTrn"})
        EXPECT_TRUE(m_files.Exists(wxString("passed/") + name)) << name;
}

// After a pass the list loses the passed lesson; the folder is not read
// again, so a lesson that arrived meanwhile shows up only when the folder is
// opened anew.
TEST_F(FrameLessons, PassingUpdatesTheListInPlace)
{
    AddLessons({"a", "b", "c"});
    Open();
    // b2 arrives after the listing and is not picked up by the pass below.
    AddLessons({"b2"});
    Next();
    Pass();
    ASSERT_EQ(m_frame->m_lessonList.size(), 2u);
    // List entries are the folder path plus the stem, without an extension.
    EXPECT_EQ(m_frame->m_lessonList[0], m_files.Path("a"));
    EXPECT_EQ(m_frame->m_lessonList[1], m_files.Path("c"));
    EXPECT_EQ(Name(), "c.wav");
    EXPECT_EQ(Position(), "2 / 2");
}

TEST_F(FrameLessons, FailedPassingKeepsTheLessonWhereItWas)
{
    const struct {
        const char* what;
        std::function<void(const LessonFiles&)> spoil;
        const char* message;
    } cases[] = {
        {"passed is a file", [](const LessonFiles& f) { f.Write("passed", "x"); },
         "Something wrong, Couldn't make dir for passed file."},
        {"destination exists",
         [](const LessonFiles& f) {
             // An older b.ScrTrn already in the passed folder must not be overwritten.
             wxMkdir(f.Path("passed"));
             f.Write("passed/b.ScrTrn", "older");
         },
         "exist same name file in passed dir, please check this."},
        {"recording vanished", [](const LessonFiles& f) { wxRemoveFile(f.Path("b.wav")); },
         "file move failed, please check this."},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, opened into the same frame and removed at the end of the
        // iteration.
        LessonFiles files;
        files.AddUtf8Lesson("a", "first", "");
        files.AddUtf8Lesson("b", "second", "");
        FrameProbe::OpenLessonFolder(*m_frame, files.Folder());
        // Next selects b, the lesson each case spoils.
        Next();
        c.spoil(files);
        ClearLog();
        Pass();
        EXPECT_TRUE(Logged(c.message)) << c.what;
        EXPECT_FALSE(Logged("You passed.")) << c.what;
        EXPECT_TRUE(files.Exists("b.ScrTrn")) << c.what;
        EXPECT_FALSE(files.Exists("passed/b.wav")) << c.what;
        // In the second case the older file keeps its own content.
        EXPECT_NE(files.Read("passed/b.ScrTrn"), files.Read("b.ScrTrn")) << c.what; // no copy left
        // After any failure b stays current and the list keeps both lessons.
        EXPECT_EQ(Name(), "b.wav") << c.what;
        EXPECT_EQ(Position(), "2 / 2") << c.what;
    }
}

// The folder is reported first, whatever the copying logs after it.
TEST_F(FrameLessons, PassingReportsThePassedFolderBeforeTheOutcome)
{
    AddLessons({"a", "b"});
    Open();
    wxRemoveFile(m_files.Path("a.wav")); // the copy fails, with the system's reason
    // a stays current after the first failed pass, so the second pass tries a again, this time
    // with the folder already made.
    for (const char* folder : {"made dir for passed file.", "always, exist dir for passed file."}) {
        ClearLog();
        Pass();
        const std::vector<wxString> messages = Messages();
        // At least two lines are needed: the folder message first and the failure last, with the
        // system's reason possibly between them.
        ASSERT_GE(messages.size(), 2u) << folder;
        EXPECT_EQ(messages.front(), wxString(folder));
        EXPECT_EQ(messages.back(), "file move failed, please check this.") << folder;
    }
}

TEST_F(FrameLessons, ReadsOneLineAndUnreadableLessons)
{
    // AddLesson writes the given bytes as they are; a file without a line end is read as a script
    // with no translation.
    m_files.AddLesson("a", "just the script");
    m_files.AddLesson("b", "script\ntranslation\n");
    Open();
    EXPECT_EQ(m_frame->m_scriptText, "just the script");
    EXPECT_TRUE(m_frame->m_translationText.empty());

    // Removing the file after listing makes the next read fail.
    wxRemoveFile(m_files.Path("b.ScrTrn")); // gone after the list was made
    Next();
    EXPECT_TRUE(Logged("script and trans file read failed."));
    EXPECT_EQ(Name(), "b.wav");
    // The failed read clears both texts, so nothing of lesson a is left.
    EXPECT_TRUE(m_frame->m_scriptText.empty());
    EXPECT_TRUE(m_frame->m_translationText.empty());
}

TEST_F(FrameLessons, AnUndecodableByteStillShowsTheRestOfTheScript)
{
    // The invalid byte in the script line makes the read report a failure once.
    m_files.AddLesson("a", "I have\xFF a pen.\n\x93\xFA\x96\x7B\n");
    Open();
    EXPECT_EQ(CountLogged("script and trans file read failed."), 1);
    // The invalid byte becomes U+FFFD and the rest of the line is kept, so the lesson still shows.
    EXPECT_EQ(m_frame->m_scriptText, U8("I have\uFFFD a pen.\n"));
    EXPECT_EQ(m_frame->m_translationText, U8("日本\n"));
    wxCommandEvent none;
    // The shown script line drops its line end.
    m_frame->OnShowScript(none);
    EXPECT_EQ(ScriptLine(), U8("I have\uFFFD a pen."));
}

// A script line of megabytes is cut at the limit with one message; the
// lesson, its translation and the check stay usable.
TEST_F(FrameLessons, AHugeScriptLineIsCutAndReportedOnce)
{
    std::string script;
    // About one mebibyte of five-byte words on a single line.
    while (script.size() < 1024 * 1024)
        script += "word ";
    m_files.AddLesson("a", script + "\n\x96\xF3\n");
    m_files.AddLesson("b", "needle\n");
    Open();
    const wxString cut = "script and trans line longer than 65536 bytes, cut there.";
    EXPECT_EQ(CountLogged(cut), 1);
    EXPECT_FALSE(Logged("script and trans file read failed."));
    // The script is cut at 65536 bytes, all ASCII here, plus its kept line end.
    EXPECT_EQ(m_frame->m_scriptText.length(), 65536u + 1);
    // The translation on the line after the cut one is still read.
    EXPECT_EQ(m_frame->m_translationText, U8("訳\n"));

    // Searching reads the lesson again without another message.
    Next();
    // With b current, a forward search reads a again before b, yet the count of cut messages stays
    // at one.
    Search("needle", true);
    EXPECT_EQ(Name(), "b.wav");
    EXPECT_EQ(CountLogged(cut), 1);

    Prev();
    m_frame->m_decttext->ChangeValue("word");
    wxCommandEvent none;
    // The dictation check still works on the cut script; its result begins with the matched words.
    m_frame->OnCheckDictation(none);
    EXPECT_TRUE(ScriptLine().StartsWith(" word word word "));
}

// Typing stops at the limit instead of making the box ever longer.
TEST_F(FrameLessons, TheDictationBoxTakesAtMostItsLimit)
{
    // The text fills the box exactly to its limit before one more character is tried.
    m_frame->m_decttext->WriteText(wxString('x', FrameProbe::kDictationMaxLength));
    m_frame->m_decttext->WriteText("y");
    const wxString typed = m_frame->m_decttext->GetValue();
    EXPECT_LE(typed.length(), FrameProbe::kDictationMaxLength);
    EXPECT_TRUE(typed.StartsWith("xxxx"));
    EXPECT_FALSE(typed.EndsWith("y"));
}

TEST_F(FrameLessons, DictationCheckGivesTheSameResultFromEitherEncoding)
{
    const struct {
        const char* script;
        const char* typed;
        const char* result;
    } cases[] = {
        {"I have a pen.", "i pen", " i ---- - pen. "},
        {"Tom &amp; Jerry", "tom and jerry", " tom &amp; jerry "},
        {"I don’t know", "i don't know", " i don’t know "},
        {"Go, go, go!", "go", " go, go, go! "},
        {"Hello world", "", " ----- ----- "},
        {"日本 is here", "HERE", " ---- -- here "},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each script is written once in Shift JIS and once in UTF-8, so both encodings must give
        // the same result.
        m_files.AddShiftJisLesson(wxString::Format("s%d", n), U8(c.script), U8("訳"));
        m_files.AddUtf8Lesson(wxString::Format("u%d", n), U8(c.script), U8("訳"));
        ++n;
    }
    Open();
    for (int i = 0; i < 2 * n; ++i) {
        const auto& c = cases[i % n]; // s0 ... s5, then u0 ... u5
        // The s lessons sort before the u lessons, so index i is lesson s(i) below n and u(i - n)
        // from n on.
        ASSERT_TRUE(m_frame->SelectLesson(i));
        m_frame->m_decttext->ChangeValue(U8(c.typed));
        // Set first so the check is seen to turn it off.
        m_frame->m_scriptShown = true;
        wxCommandEvent none;
        m_frame->OnCheckDictation(none);
        EXPECT_EQ(ScriptLine(), U8(c.result)) << Name();
        EXPECT_FALSE(m_frame->m_scriptShown) << Name();
    }
}

TEST_F(FrameLessons, DictationCheckOfAnEmptyScriptChangesNothing)
{
    // The first line, the script, is empty; only a translation follows.
    m_files.AddLesson("empty", "\n\xE8\xA8\xB3\n");
    Open();
    m_frame->m_postext->ChangeValue("shown before");
    m_frame->m_scriptShown = true;
    m_frame->m_decttext->ChangeValue("something");
    // With an empty script the check leaves both the shown line and the flag as they were.
    m_frame->ProcDictationCheck();
    EXPECT_EQ(ScriptLine(), "shown before");
    EXPECT_TRUE(m_frame->m_scriptShown);
}

TEST_F(FrameLessons, ShowAndHideCommandsSetTheScriptLine)
{
    m_files.AddShiftJisLesson("a", "The script", U8("日本語の訳"));
    Open();
    wxCommandEvent none;
    // The menu commands set or clear m_scriptShown as well as the line.
    m_frame->OnShowScript(none);
    EXPECT_TRUE(m_frame->m_scriptShown);
    EXPECT_EQ(ScriptLine(), "The script");
    m_frame->OnHideScript(none);
    EXPECT_FALSE(m_frame->m_scriptShown);
    EXPECT_TRUE(ScriptLine().empty());
    // Showing the translation also counts as shown.
    m_frame->OnShowTranslation(none);
    EXPECT_TRUE(m_frame->m_scriptShown);
    EXPECT_EQ(ScriptLine(), U8("日本語の訳")); // shown without its line end

    // The canvas's commands show and hide without changing m_scriptShown.
    m_frame->ProcHideScript();
    EXPECT_TRUE(ScriptLine().empty());
    EXPECT_TRUE(m_frame->m_scriptShown);
    m_frame->m_scriptShown = false;
    m_frame->ProcShowScript();
    EXPECT_EQ(ScriptLine(), "The script");
    EXPECT_FALSE(m_frame->m_scriptShown);
}

} // namespace
