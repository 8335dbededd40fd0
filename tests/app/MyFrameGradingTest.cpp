/*
 * Exercises grading in a real main frame. A typed dictation is compared with the lesson's script,
 * and the result view marks each word. Hints, the score in the status bar, the stored practice
 * record, undoing a pass and the record dialog are checked as well. The FrameGrading fixture
 * writes lessons into a temporary folder through LessonFiles and opens it through FrameProbe. Its
 * helpers then drive the frame with command, text-enter and key events sent straight to its
 * handlers rather than with simulated input. Results are read back from the view's text and
 * styles, the status bar's score segment and the log list.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "CommandIds.h"
#include "FrameProbe.h"
#include "FrameTestSupport.h"
#include "GradedResultView.h"
#include "GuiTest.h"
#include "HistoryStore.h"
#include "LessonFiles.h"
#include "MyApp.h"
#include "MyFrame.h"
#include "SettingsFile.h"
#include "myCanvasPanel.h"

namespace
{

// Six words, so each script word is worth a sixth of the score: "good morning" alone scores 2/6,
// shown as 33 %.
const char kScript[] = "Good morning, how are you today?";
// A missing word is shown as a box with one such cell per letter, so the missing "are" becomes
// three cells.
const wxUniChar kBox(0x00A0); // a cell of a missing word's box

// A real main frame and a temporary lesson folder.
class FrameGrading : public ::testing::Test
{
protected:
    void SetUp() override { m_frame = MyApp::StartMainFrame(); }
    // The frame may already be gone or replaced (see the unwritable-folder test); pumping lets the
    // deferred destroy finish before the next test starts a frame.
    void TearDown() override
    {
        if (m_frame != nullptr)
            m_frame->Destroy();
        PumpEvents(20);
    }

    void Open(const std::vector<const char*>& stems)
    {
        // Every stem gets the same script and translation, so each lesson grades the same way.
        for (const char* stem : stems)
            m_files.AddUtf8Lesson(stem, U8(kScript), U8("おはよう。お元気ですか。"));
        FrameProbe::OpenLessonFolder(*m_frame, m_files.Folder());
    }
    bool Send(int id, wxEventType type = wxEVT_MENU) const
    {
        // The frame is the event object, as for a real menu or button command; the return value
        // tells whether a handler took it.
        wxCommandEvent event(type, id);
        event.SetEventObject(m_frame);
        return m_frame->ProcessWindowEvent(event);
    }
    void PressEnter() const
    {
        // Carries the dictation box's id, as Enter does in a box created with wxTE_PROCESS_ENTER,
        // which the first test checks.
        wxCommandEvent enter(wxEVT_TEXT_ENTER, m_frame->m_decttext->GetId());
        enter.SetEventObject(m_frame->m_decttext);
        m_frame->m_decttext->ProcessWindowEvent(enter);
    }
    void PressEscape() const
    {
        // Escape is sent as a char-hook event at frame level, where the frame sees keys before the
        // focused control does.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        m_frame->ProcessWindowEvent(key);
    }
    void Grade(const char* typed) const
    {
        // ChangeValue sets the text without a text-changed event, so only the grade command
        // reacts.
        m_frame->m_decttext->ChangeValue(U8(typed));
        Send(ID_GRADE_MENU);
    }

    bool ViewShown() const { return FrameProbe::GradedView(*m_frame)->IsShown(); }
    wxString ViewText() const { return FrameProbe::GradedView(*m_frame)->GetValue(); }
    wxRichTextAttr StyleAt(const wxString& text) const
    {
        wxRichTextAttr style;
        // Find returns the first match, so the caller's text must first occur at the word under
        // test.
        const int at = ViewText().Find(text);
        EXPECT_NE(at, wxNOT_FOUND) << text;
        FrameProbe::GradedView(*m_frame)->GetStyle(at, style);
        return style;
    }
    wxString Status() const { return FrameProbe::Status(*m_frame).Get(StatusSegments::Score); }
    bool StatusBecomes(const char* text) const
    {
        // The status may be updated after the command returns, so this pumps events for up to 5 s.
        return PumpUntil([&] { return Status() == U8(text); }, 5000);
    }
    std::vector<wxString> Log() const { return LogTexts(*m_frame); }
    // Counts matching log lines, so tests can tell a message shown once from one shown twice.
    int Logged(const wxString& part) const
    {
        const std::vector<wxString> lines = Log();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const wxString& l) { return l.Contains(part); }));
    }

    LessonFiles m_files;
    MyFrame* m_frame = nullptr;
};

TEST_F(FrameGrading, EnterTheMenuAndTheButtonGradeBesideTheScriptLine)
{
    Open({"a"});
    m_frame->m_postext->ChangeValue("the script line");
    m_frame->m_scriptShown = true;
    const std::function<void()> starts[] = {
        [this] { PressEnter(); },
        [this] { Send(ID_GRADE_MENU); },
        [this] { Send(ID_GRADE_BUTTON, wxEVT_BUTTON); },
    };
    // Each start first closes any result with Escape, so a shown view afterwards proves that this
    // route graded.
    for (const auto& start : starts) {
        PressEscape();
        ASSERT_FALSE(ViewShown());
        m_frame->m_decttext->ChangeValue("good mornin how are you today");
        start();
        EXPECT_TRUE(ViewShown());
        EXPECT_TRUE(ViewText().Contains(U8("得点 92 %"))) << ViewText();
        // Grading leaves the script line and its shown flag as they were.
        EXPECT_EQ(m_frame->m_postext->GetValue(), "the script line");
        EXPECT_TRUE(m_frame->m_scriptShown);
    }
    auto* button = dynamic_cast<wxButton*>(m_frame->m_panel->FindWindow(ID_GRADE_BUTTON));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetLabel(), U8("採点"));
    EXPECT_TRUE(m_frame->m_decttext->HasFlag(wxTE_PROCESS_ENTER));
}

TEST_F(FrameGrading, PracticeMenuHoldsTheGradingCommands)
{
    const struct {
        int id;
        const char* label;
    } items[] = {
        {ID_GRADE_MENU, "採点\tCtrl+G"},
        {ID_HINT, "ヒント\tCtrl+H"},
        {ID_RECORD_DIALOG, "記録…"},
        {ID_UNDO_PASS, "合格を取り消す\tCtrl+Shift+Z"},
    };
    wxMenuBar* bar = m_frame->GetMenuBar();
    const wxMenu* practice = bar->GetMenu(bar->FindMenu(U8("練習")));
    for (const auto& item : items) {
        const wxMenuItem* found = practice->FindItem(item.id);
        ASSERT_NE(found, nullptr) << item.label;
        EXPECT_EQ(found->GetItemLabel(), U8(item.label));
    }
}

TEST_F(FrameGrading, ResultViewMarksEachWordAndHintsRevealMissingLetters)
{
    Open({"a"});
    Grade("GOOD mornin,HOW you today banana");
    const wxString box(kBox, 3);
    // The script's word is followed by the near miss as typed; a missing word becomes its box; an
    // extra word keeps its place; the script's final "?" closes the line.
    EXPECT_EQ(ViewText().BeforeFirst('\n'),
              "Good morningmornin, how " + box + " you today banana ?");

    EXPECT_EQ(StyleAt("Good").GetTextColour(), GradedColours::Text());
    const wxRichTextAttr near = StyleAt("morning");
    EXPECT_EQ(near.GetTextColour(), GradedColours::Near());
    EXPECT_TRUE(near.GetFontUnderlined());
    EXPECT_TRUE(StyleAt("mornin,").GetTextEffects() & wxTEXT_ATTR_EFFECT_SUPERSCRIPT);
    EXPECT_EQ(StyleAt(box).GetBackgroundColour(), GradedColours::MissingBox());
    const wxRichTextAttr extra = StyleAt("banana");
    EXPECT_TRUE(extra.GetTextEffects() & wxTEXT_ATTR_EFFECT_STRIKETHROUGH);
    EXPECT_EQ(extra.GetTextColour(), GradedColours::Extra());
    EXPECT_TRUE(ViewText().Contains(U8("得点 67 %"))) << ViewText();

    const struct {
        const char* shown;
    } hints[] = {{"a"}, {"ar"}, {"are"}, {"are"}};
    // Each hint reveals one more letter of "are": a plus two cells, ar plus one cell, then the
    // whole word. The fourth hint finds nothing left, changes nothing and logs the message.
    for (const auto& hint : hints) {
        Send(ID_HINT);
        wxString expected = U8(hint.shown);
        // For "ar", 3 - 2 leaves one box cell.
        expected += wxString(kBox, 3 - expected.length());
        EXPECT_TRUE(ViewText().Contains("how " + expected + " you")) << hint.shown;
    }
    EXPECT_EQ(Logged(U8("抜けている単語は、もうすべて見えています。")), 1);

    // A perfect dictation leaves no missing word, so no box remains and a hint has nothing to
    // reveal.
    Grade("good morning how are you today"); // a new check starts without hints
    EXPECT_FALSE(ViewText().Contains(kBox));
    Send(ID_HINT);
    EXPECT_EQ(Logged(U8("抜けている単語は、もうすべて見えています。")), 2);
}

// Every character of the view in the default style: plain text colour on
// the page, no underline, no strike-through, no raised text.
bool AllDefault(wxRichTextCtrl& view, wxString* where)
{
    const wxString text = view.GetValue();
    // Newlines are skipped because they carry no visible style.
    for (long at = 0; at < static_cast<long>(text.length()); ++at) {
        if (text[at] == '\n')
            continue;
        wxRichTextAttr style;
        view.GetStyle(at, style);
        // A background counts as default when it is unset or equals the page colour.
        if (style.GetTextColour() != GradedColours::Text() ||
            (style.HasBackgroundColour() && style.GetBackgroundColour() != GradedColours::Page()) ||
            style.GetFontUnderlined() ||
            (style.GetTextEffects() &
             (wxTEXT_ATTR_EFFECT_STRIKETHROUGH | wxTEXT_ATTR_EFFECT_SUPERSCRIPT)) != 0) {
            *where = wxString::Format("%ld in \"%s\"", at, text);
            return false;
        }
    }
    return true;
}

TEST_F(FrameGrading, EachResultStartsFromTheDefaultStyle)
{
    const char kTrain[] = "The train was late because of the snow.";
    m_files.AddUtf8Lesson("a", U8(kTrain), U8("雪で電車が遅れた。"));
    FrameProbe::OpenLessonFolder(*m_frame, m_files.Folder());
    const struct {
        const char* what;
        const char* first;
    } firsts[] = {
        {"near miss first", "Th train was late because of the snow."},
        {"missing first", "train was late because of the snow."},
        {"extra first", "Oh the train was late because of the snow."},
        {"replaced first", "A train was late because of the snow."},
    };
    // Each first grade leaves marks of one kind; grading the exact script afterwards must give 100
    // % with every character back in the default style, so no mark carries over from the earlier
    // result.
    for (const auto& f : firsts) {
        Grade(f.first);
        PressEscape();
        m_frame->m_decttext->ChangeValue(U8(kTrain));
        PressEnter();
        ASSERT_TRUE(ViewShown()) << f.what;
        EXPECT_TRUE(ViewText().Contains(U8("得点 100 %"))) << f.what;
        wxString where;
        EXPECT_TRUE(AllDefault(*FrameProbe::GradedView(*m_frame), &where))
            << f.what << ": " << where;
        PressEscape();
    }
}

TEST_F(FrameGrading, ReplacedAndEquivalentWordsHaveTheirOwnMarks)
{
    m_files.AddUtf8Lesson("a", U8("I'm sure she is a doctor."), U8("彼女はきっと医者だ。"));
    FrameProbe::OpenLessonFolder(*m_frame, m_files.Folder());
    Grade("I am sure he is a doctor");
    EXPECT_EQ(ViewText().BeforeFirst('\n'), "I am sure he she is a doctor.");
    EXPECT_TRUE(ViewText().Contains(U8("得点 83 %"))) << ViewText();

    // The trailing space makes the match land on the typed "he" rather than inside "she".
    const wxRichTextAttr typed = StyleAt("he ");
    EXPECT_TRUE(typed.GetTextEffects() & wxTEXT_ATTR_EFFECT_STRIKETHROUGH);
    EXPECT_EQ(typed.GetTextColour(), GradedColours::Extra());
    const wxRichTextAttr script = StyleAt("she");
    EXPECT_EQ(script.GetTextColour(), GradedColours::Replaced());
    EXPECT_FALSE(script.GetTextEffects() & wxTEXT_ATTR_EFFECT_STRIKETHROUGH);

    // "I am" stands for "I'm": shown as typed, as correct, the script's form on hover.
    const wxRichTextAttr equivalent = StyleAt("I am");
    EXPECT_EQ(equivalent.GetTextColour(), GradedColours::Text());
    EXPECT_FALSE(equivalent.GetFontUnderlined());
    wxRichTextCtrl& view = *FrameProbe::GradedView(*m_frame);
    PumpEvents(20);                            // the view lays its text out at its shown size
    // The caret rectangle gives a character's position; 3 px right and half its height down lands
    // inside the character.
    const auto over = [&view](long position) { // the middle of the character
        wxRect caret;
        view.GetCaretPositionForIndex(position, caret);
        return view.GetPhysicalPoint(caret.GetPosition()) + wxPoint(3, caret.height / 2);
    };
    const wxPoint overAm = over(2);
    const wxPoint overSure = over(6);
    const auto hover = [&view](const wxPoint& at) {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(at);
        motion.SetEventObject(&view);
        // The motion event goes straight to the view, which sets its tooltip from the word under
        // the pointer.
        view.ProcessWindowEvent(motion);
        return view.GetToolTipText();
    };
    EXPECT_EQ(hover(overAm), "I'm");
    EXPECT_EQ(hover(overSure), "");
}

TEST_F(FrameGrading, AVeryLongResultShowsItsStartAndCountsEveryWord)
{
    std::string script;
    for (int i = 0; i < 1000; ++i)
        script += i % 2 == 0 ? "alpha " : "beta ";
    m_files.AddUtf8Lesson("a", wxString::FromUTF8(script), U8("長い行"));
    FrameProbe::OpenLessonFolder(*m_frame, m_files.Folder());
    // Of 1000 script words, "alpha" is correct, "gamma" is wrong against "beta", and the other 998
    // are missing, as the tally below shows.
    Grade("alpha gamma");
    const wxString first = ViewText().BeforeFirst('\n');
    // The view shows only the start of so long a result and notes the words it left out, while the
    // tally still counts every word.
    EXPECT_TRUE(first.StartsWith("alpha ")) << first;
    EXPECT_TRUE(first.Contains(U8("語は表示を省きました"))) << first;
    EXPECT_TRUE(ViewText().Contains(U8("正解 1・惜しい 0・誤り 1・抜け 998・余分 0")))
        << ViewText().AfterFirst('\n');
}

TEST_F(FrameGrading, EnterOnAnEmptyBoxGradesNothing)
{
    Open({"a"});
    EXPECT_TRUE(StatusBecomes("採点の記録なし"));
    // A space, an ideographic space and a space: nothing but blanks counts as empty, so Enter
    // grades nothing.
    m_frame->m_decttext->ChangeValue(" \u3000 ");
    PressEnter();
    EXPECT_FALSE(ViewShown());
    EXPECT_EQ(Logged(U8("書き取りの欄が空なので、採点するものがありません。")), 1);
    m_frame->m_decttext->ChangeValue("good morning");
    PressEnter();
    // The first real attempt gives 2/6, so latest and best are both 33 % with one attempt.
    EXPECT_TRUE(StatusBecomes("最新 33 %・最高 33 %・1 回")) << Status();
}

TEST_F(FrameGrading, ResultViewClosesOnEscapeAndWhenAnotherLessonIsCurrent)
{
    Open({"a", "b"});
    Grade("good morning");
    ASSERT_TRUE(ViewShown());
    // The lower canvas gave the view its room and was drawn again at its new size.
    EXPECT_EQ(m_frame->m_canvasPanel->m_camvasBitmap->GetSize(), m_frame->m_canvasPanel->GetSize());
    PressEscape();
    EXPECT_FALSE(ViewShown());
    // After Escape the result is kept while the lesson stays current, so a hint shows it again.
    Send(ID_HINT); // the result stays for hints while the lesson stays
    EXPECT_TRUE(ViewShown());

    // Making another lesson current drops the result, so the hint after it only logs a message.
    Send(ID_NEXT_LESSON_MENU);
    EXPECT_FALSE(ViewShown());
    Send(ID_HINT);
    EXPECT_FALSE(ViewShown());
    EXPECT_EQ(Logged(U8("ヒントは採点のあとで出せます。")), 1);
}

TEST_F(FrameGrading, StatusBarAndRecordFollowEachLoadAndCheck)
{
    Open({"a", "b"});
    EXPECT_TRUE(StatusBecomes("採点の記録なし"));
    Grade("good morning how are you today");
    EXPECT_TRUE(StatusBecomes("最新 100 %・最高 100 %・1 回")) << Status();
    // Through the menu an empty box is graded and recorded at 0 %, unlike Enter on an empty box.
    Grade("");
    EXPECT_TRUE(StatusBecomes("最新 0 %・最高 100 %・2 回")) << Status();
    Send(ID_NEXT_LESSON_MENU);
    // The status shows the record of the current lesson only; returning to the first lesson shows
    // its two attempts again.
    EXPECT_TRUE(StatusBecomes("採点の記録なし")) << Status();
    Send(ID_PREV_LESSON_MENU);
    EXPECT_TRUE(StatusBecomes("最新 0 %・最高 100 %・2 回")) << Status();

    HistoryStore record(
        wxFileName(SettingsFile::DataFolder(), "history.sqlite").GetFullPath().utf8_string());
    // Attempts are looked up by the lesson folder's path, oldest first, as the order of the scores
    // shows.
    const auto attempts = record.Attempts(m_files.Folder().utf8_string());
    ASSERT_TRUE(attempts);
    ASSERT_EQ(attempts->size(), 2u);
    const Attempt& first = (*attempts)[0];
    EXPECT_EQ(first.lessonName, "a");
    EXPECT_EQ(first.kind, "dictation");
    EXPECT_EQ(first.score, 100);
    EXPECT_EQ(first.typed, "good morning how are you today");
    // rfind from position 0 checks that the detail starts with the first word's JSON entry.
    EXPECT_EQ(first.detail.rfind("{\"words\":[{\"script\":\"Good\",\"typed\":\"good\"", 0), 0u);
    EXPECT_EQ((*attempts)[1].score, 0);
}

TEST_F(FrameGrading, AnUnwritableDataFolderGivesOneMessageAndTheCheckStillShows)
{
    m_frame->Destroy();
    // The old frame's logger must go before the next frame puts its own over the active target.
    PumpEvents(20); // gone, with its log target, before the next frame comes
    wxString savedData;
    wxGetEnv("XDG_DATA_HOME", &savedData);
    // A data folder nobody may write into, not even root.
    const std::filesystem::path data = std::filesystem::path(m_files.Folder().utf8_string()) / "d";
    std::filesystem::create_directories(data);
    // The symlink makes the program's data folder under this XDG_DATA_HOME a folder under /proc
    // where no files can be created.
    std::filesystem::create_directory_symlink("/proc/self/fdinfo", data / "quillaby");
    wxSetEnv("XDG_DATA_HOME", wxString::FromUTF8(data.string()));
    m_frame = MyApp::StartMainFrame();
    // Restored at once so later tests use the normal data folder.
    wxSetEnv("XDG_DATA_HOME", savedData);

    Open({"a"});
    Grade("good mornin how are you today");
    EXPECT_TRUE(ViewShown());
    EXPECT_TRUE(StatusBecomes("最新 92 %")) << Status();
    Grade("good morning");
    EXPECT_TRUE(StatusBecomes("最新 33 %")) << Status();
    // The storage failure is reported once in all, although both grades fail to save.
    EXPECT_EQ(Logged(U8("練習の記録")), 1);
}

TEST_F(FrameGrading, UndoingAPassBringsTheLessonBackAndMakesItCurrent)
{
    Open({"a", "b", "c"});
    // Saved to check that undoing the pass brings back the same bytes.
    const std::string wave = m_files.Read("b.wav");
    const std::string script = m_files.Read("b.ScrTrn");
    Send(ID_NEXT_LESSON_MENU);
    // Passing moves the current lesson's files into passed/, as the later reads show.
    Send(ID_PASSED_MENU);
    ASSERT_FALSE(m_files.Exists("b.ScrTrn"));

    Send(ID_UNDO_PASS);
    EXPECT_EQ(Logged(U8("b の合格を取り消しました。")), 1);
    EXPECT_EQ(m_frame->m_waveNameCtrl->GetValue(), "b.wav");
    // The restored lesson is current again: the second of three.
    EXPECT_EQ(m_frame->m_memopostext->GetValue(), "2 / 3");
    EXPECT_TRUE(m_files.Read("b.wav") == wave);
    EXPECT_EQ(m_files.Read("b.ScrTrn"), script);
    EXPECT_FALSE(m_files.Exists("passed/b.ScrTrn"));

    // A lesson of the same name made since is never overwritten.
    Send(ID_PASSED_MENU);
    m_files.Write("b.ScrTrn", "a new lesson b\n");
    // Cleared so that the log must hold exactly the one refusal message.
    m_frame->m_lboxLog->Clear();
    Send(ID_UNDO_PASS);
    EXPECT_EQ(Log(), std::vector<wxString>{U8("b と同じ名前のファイルがフォルダにあるので、"
                                              "合格を取り消しません。")});
    EXPECT_EQ(m_files.Read("b.ScrTrn"), "a new lesson b\n");
    EXPECT_EQ(m_files.Read("passed/b.ScrTrn"), script);
    EXPECT_TRUE(m_files.Read("passed/b.wav") == wave);
}

TEST_F(FrameGrading, RecordCommandOpensTheDialogOfTheFolder)
{
    ModalDialogRecorder dialogs;
    // With no folder open the command only logs one line.
    Send(ID_RECORD_DIALOG); // no folder yet
    EXPECT_EQ(Log().size(), 1u);
    Open({"a"});
    Grade("good morning");
    Send(ID_RECORD_DIALOG);
    // The dialog may open after the command returns, so this waits for the recorder to see it.
    ASSERT_TRUE(PumpUntil([&] { return !dialogs.m_shown.empty(); }, 5000));
    EXPECT_EQ(dialogs.m_shown[0].title, U8("記録"));
}

TEST(GradedColours, KeepAContrastOfAtLeast4Point5ToOne)
{
    const struct {
        const char* what;
        wxColour text;
        wxColour background;
    } pairs[] = {
        {"text", GradedColours::Text(), GradedColours::Page()},
        {"near", GradedColours::Near(), GradedColours::Page()},
        {"missing box", GradedColours::MissingBox(), GradedColours::Page()},
        {"hint letters", GradedColours::MissingText(), GradedColours::MissingBox()},
        {"extra", GradedColours::Extra(), GradedColours::Page()},
        {"replaced", GradedColours::Replaced(), GradedColours::Page()},
    };
    for (const auto& p : pairs)
        EXPECT_GE(ContrastRatio(p.text, p.background), 4.5) << p.what;
    EXPECT_NEAR(ContrastRatio(*wxBLACK, *wxWHITE), 21.0, 1e-9);
    // Known values check the formula itself: black on white is 21:1 and orange on white about
    // 1.97:1.
    EXPECT_NEAR(ContrastRatio(wxColour("ORANGE"), *wxWHITE), 1.97, 0.01);
}

} // namespace
