// Command routing and the small frame commands on the real frame.
#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "CommandIds.h"
#include "FrameProbe.h"
#include "FrameTestSupport.h"
#include "GuiTest.h"
#include "GuideWindow.h"
#include "MyApp.h"
#include "MyFrame.h"
#include "WxText.h"
#include "myCanvasPanel.h"

namespace
{

// Reads the frame's static event table; never constructed.
class FrameTable : public MyFrame
{
public:
    // The static table is reached through a derived class, which can see members of the frame that
    // are not public. Only the static Get is ever used.
    static const wxEventTable& Get() { return sm_eventTable; }
};

// One expected route: the event type and id to match, the handler as a member pointer, and the
// handler's name for failure messages.
struct Route {
    int id;
    wxEventType type;
    wxObjectEventFunction handler;
    const char* handlerName;
};

// Each macro builds its Route with the same handler cast the event-table macros use for that event
// type, so the member pointers can be compared with what the table stores.
#define MENU(id, fn)                                                                               \
    Route                                                                                          \
    {                                                                                              \
        id, wxEVT_MENU, wxCommandEventHandler(MyFrame::fn), #fn                                    \
    }
#define BUTTON(id, fn)                                                                             \
    Route                                                                                          \
    {                                                                                              \
        id, wxEVT_BUTTON, wxCommandEventHandler(MyFrame::fn), #fn                                  \
    }
#define TIMER(id, fn)                                                                              \
    Route                                                                                          \
    {                                                                                              \
        id, wxEVT_TIMER, wxTimerEventHandler(MyFrame::fn), #fn                                     \
    }

// The frame's whole command table: every menu item, button, timer and the
// worker's report, each with the handler that must receive it.
const std::vector<Route>& CommandTable()
{
    // Static, so the table is built once and the returned reference stays valid. Handlers listed
    // twice, once for a menu item and once for a button, have two separate rows because wxEVT_MENU
    // and wxEVT_BUTTON are different keys.
    static const std::vector<Route> table = {
        MENU(5006, OnQuit),
        MENU(5014, OnAbout),
        BUTTON(5018, OnPassed),
        MENU(5019, OnPassed),
        BUTTON(5020, OnSelectFolder),
        MENU(5021, OnSelectFolder),
        MENU(5022, OnShowScript),
        MENU(5023, OnShowTranslation),
        MENU(5024, OnHideScript),
        MENU(5025, OnCheckDictation),
        MENU(5026, OnDevPage),
        BUTTON(5028, OnShowScript),
        BUTTON(5029, OnShowTranslation),
        BUTTON(5030, OnHideScript),
        BUTTON(5031, OnCheckDictation),
        MENU(5032, OnPlay),
        MENU(5033, OnStop),
        BUTTON(5043, OnPrevLesson),
        MENU(5044, OnPrevLesson),
        BUTTON(5045, OnSearchBackward),
        BUTTON(5046, OnSearchForward),
        MENU(5047, OnNextLesson),
        BUTTON(5048, OnNextLesson),
        BUTTON(5059, OnPlay),
        BUTTON(5061, OnStop),
        MENU(5069, OnAnalysisProgress),
        TIMER(5072, OnPlaybackTick),
        TIMER(5073, OnPlaybackEnd),
    };
    return table;
}

// Sets environment variables for the life of the object.
class ScopedEnv
{
public:
    // Saves whether the variable existed, and its old value, before overwriting it. The destructor
    // can then either restore it or unset it.
    void Set(const wxString& name, const wxString& value)
    {
        wxString old;
        m_saved.emplace_back(name, wxGetEnv(name, &old), old);
        wxSetEnv(name, value);
    }
    ~ScopedEnv()
    {
        // Undoes the changes in reverse order. A name set twice therefore ends with the value it
        // had before the first Set, not the one the second Set replaced.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (std::get<1>(*it))
                wxSetEnv(std::get<0>(*it), std::get<2>(*it));
            else
                wxUnsetEnv(std::get<0>(*it));
        }
    }

private:
    std::vector<std::tuple<wxString, bool, wxString>> m_saved;
};

class FrameCommands : public testing::Test
{
protected:
    // Each test gets a fresh main frame. The weak reference turns null when the frame is deleted,
    // for example by the exit command.
    void SetUp() override { m_frame = MyApp::StartMainFrame(); }
    void TearDown() override
    {
        // Destroy is skipped when the frame is already gone. Pumping afterwards lets the delayed
        // deletion finish before the next test builds a frame.
        if (m_frame)
            m_frame->Destroy();
        PumpEvents(30);
    }

    // Dispatches the command as if its menu item or button had fired, with the frame as the event
    // object. The result is true only if a handler processed the event.
    bool Send(int id, wxEventType type = wxEVT_MENU)
    {
        wxCommandEvent event(type, id);
        event.SetEventObject(m_frame.get());
        return m_frame->ProcessWindowEvent(event);
    }

    // Pumps first so that pending log messages reach the list box before it is read.
    std::vector<wxString> Log()
    {
        PumpEvents(10);
        return LogTexts(*m_frame);
    }

    wxWeakRef<MyFrame> m_frame;
};

} // namespace

TEST(CommandTable, EveryIdReachesItsHandler)
{
    std::map<std::pair<wxEventType, int>, const wxEventTableEntry*> entries;
    // The static table ends with an entry whose function is null. Each (type, id) pair is
    // collected once, and a repeat is reported as a double route.
    for (const wxEventTableEntry* e = FrameTable::Get().entries; e->m_fn != nullptr; ++e) {
        const auto key = std::make_pair(e->m_eventType, e->m_id);
        EXPECT_EQ(entries.count(key), 0u) << "id " << e->m_id << " routed twice";
        entries[key] = e;
    }
    for (const Route& route : CommandTable()) {
        SCOPED_TRACE(testing::Message() << route.id << " -> " << route.handlerName);
        const auto found = entries.find({route.type, route.id});
        ASSERT_NE(found, entries.end()) << "no route";
        // An m_lastId of wxID_ANY means the entry matches that single id, not a range of ids.
        EXPECT_EQ(found->second->m_lastId, wxID_ANY);
        // Comparing member pointers catches an id that is present but routed to the wrong handler.
        EXPECT_TRUE(found->second->m_fn->GetEvtMethod() == route.handler) << "wrong handler";
    }
}

TEST_F(FrameCommands, CommandsWithAVisibleEffectRunFromTheirIds)
{
    const ModalDialogRecorder dialogs;
    struct Case {
        int id;
        wxEventType type;
        bool scriptShownAfter;
    };
    // The rows run in order, and each one's expected state follows from the one before. The ids
    // are the show-script, hide-script and show-translation routes from CommandTable, as menu
    // items and buttons. Showing the translation also leaves m_scriptShown true.
    const Case scriptCases[] = {
        {5022, wxEVT_MENU, true},    {5024, wxEVT_MENU, false},  {5023, wxEVT_MENU, true},
        {5030, wxEVT_BUTTON, false}, {5028, wxEVT_BUTTON, true}, {5024, wxEVT_MENU, false},
        {5029, wxEVT_BUTTON, true},
    };
    for (const Case& c : scriptCases) {
        EXPECT_TRUE(Send(c.id, c.type)) << c.id;
        EXPECT_EQ(m_frame->m_scriptShown, c.scriptShownAfter) << c.id;
    }

    // Each folder command opens a directory dialog, which the recorder answers with cancel. The
    // menu item and the button therefore count exactly two directory dialogs.
    for (const auto& folderCommand :
         {std::make_pair(5020, wxEVT_BUTTON), std::make_pair(5021, wxEVT_MENU)})
        EXPECT_TRUE(Send(folderCommand.first, folderCommand.second));
    const auto dirDialogs =
        std::count_if(dialogs.m_shown.begin(), dialogs.m_shown.end(),
                      [](const ModalDialogRecorder::Shown& shown) { return shown.isDirDialog; });
    EXPECT_EQ(dirDialogs, 2);

    EXPECT_TRUE(Send(wxID_ABOUT));
    ASSERT_FALSE(dialogs.m_shown.empty());
    // The about box is the last dialog recorded. Its message must equal the text the frame builds
    // for it.
    EXPECT_EQ(dialogs.m_shown.back().title,
              "About Sound Spectrogram with wideband phase restoration");
    EXPECT_EQ(dialogs.m_shown.back().message, FrameProbe::AboutText(*m_frame));

    // Exit schedules the frame for delayed destruction instead of deleting it at once. The weak
    // reference becomes null only after pumping has run that deletion.
    EXPECT_TRUE(Send(wxID_EXIT));
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(m_frame.get()));
    PumpUntil([this] { return !m_frame; }, 2000);
    EXPECT_FALSE(m_frame);
}

TEST_F(FrameCommands, AboutTextNamesProgramAndEndsWithTheSystem)
{
    const wxString text = FrameProbe::AboutText(*m_frame);
    EXPECT_TRUE(text.StartsWith("Quillaby "));
    EXPECT_NE(text.Find("phase restoration"), wxNOT_FOUND);
    // The text after the last newline is the system description. The next check ensures that
    // description is not empty, so this comparison proves something.
    EXPECT_EQ(text.AfterLast('\n'), wxGetOsDescription());
    EXPECT_FALSE(wxGetOsDescription().empty());
}

TEST_F(FrameCommands, DevPageWithoutABrowserLogsTheAddress)
{
    // No xdg-open on the path and no desktop handler registered for the
    // address: the browser cannot be started.
    const TempRecording emptyPlace(1); // an empty-ish private folder to point at
    // The parent folder of the temporary recording is a private place with no programs in it.
    const wxString nowhere = wxFileName(emptyPlace.Path()).GetPath();
    ScopedEnv env;
    // The logged address equals this variable's value, so the page command takes its address from
    // the environment.
    env.Set("QUILLABY_HOME_PAGE", "https://quillaby.invalid/home");
    // PATH, BROWSER and the XDG data and config folders all point where no browser or desktop
    // handler exists. Opening the address must then fail, and the failure must be the only new log
    // line.
    env.Set("PATH", nowhere);
    env.Set("BROWSER", nowhere + "/no-browser");
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        env.Set(name, nowhere);
    env.Set("XDG_CURRENT_DESKTOP", "none");

    EXPECT_TRUE(Send(5026));
    EXPECT_EQ(Log(),
              (std::vector<wxString>{"Failed to open URL \"https://quillaby.invalid/home\""}));
}

namespace
{

// The guide's window, or nullptr while none is open.
GuideWindow* OpenGuide(MyFrame& frame)
{
    // Looks up the frame's children by the guide's window name. The cast returns null if a window
    // with that name is not a GuideWindow.
    return dynamic_cast<GuideWindow*>(wxWindow::FindWindowByName(GuideWindow::kName, &frame));
}

} // namespace

// F1 in the dictation box opens the guide of the source tree (the test
// program runs from the build) in a window titled as the page; a second F1
// brings that window back rather than a second one.
TEST_F(FrameCommands, F1OpensTheGuideInAWindowOfItsOwn)
{
    // Raises and focuses the dictation box, and waits until focus really arrives, because the
    // simulated key goes to whichever window holds focus.
    m_frame->Raise();
    m_frame->m_decttext->SetFocus();
    ASSERT_TRUE(PumpUntil([this] { return wxWindow::FindFocus() == m_frame->m_decttext; }, 2000));
    wxUIActionSimulator keys;
    keys.Char(WXK_F1);
    ASSERT_TRUE(PumpUntil([this] { return OpenGuide(*m_frame) != nullptr; }, 5000));
    GuideWindow* guide = OpenGuide(*m_frame);
    EXPECT_EQ(guide->GetTitle(), U8("Quillaby 使い方ガイド"));
    // The page path ending in docs/index.html shows the guide was found in the source tree the
    // test program was built from.
    EXPECT_TRUE(guide->Page().EndsWith("docs/index.html")) << guide->Page();
    EXPECT_TRUE(guide->IsShown());

    // The guide's link to its English page stays in the window.
    ASSERT_TRUE(guide->ShowPage(wxFileName(guide->Page()).GetPath() + "/index.en.html", "keys"));
    EXPECT_EQ(guide->GetTitle(), "Quillaby user guide");

    m_frame->m_decttext->SetFocus();
    PumpEvents(50);
    // A second guide request while the window is open must reuse it, so exactly one GuideWindow
    // child is counted and nothing is logged.
    EXPECT_TRUE(Send(ID_GUIDE));
    PumpEvents(50);
    int windows = 0;
    for (wxWindow* child : m_frame->GetChildren())
        windows += dynamic_cast<GuideWindow*>(child) != nullptr;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(Log(), std::vector<wxString>{});
    guide->Destroy();
}

TEST_F(FrameCommands, AMissingGuideIsSaidInTheLog)
{
    const TempRecording emptyPlace(1);
    // This path sits under a private temporary folder where no docs folder is ever created, so the
    // guide is missing.
    const wxString missing = wxFileName(emptyPlace.Path()).GetPath() + "/docs/index.html";
    m_frame->OpenGuide(missing);
    EXPECT_EQ(Log(), (std::vector<wxString>{U8("使い方ガイドが見つかりません: ") + missing}));
    // Only the log line reports the missing guide; no window is opened.
    EXPECT_EQ(OpenGuide(*m_frame), nullptr);
}

TEST_F(FrameCommands, RedrawNeedsARecording)
{
    // Without a loaded recording, redraw does nothing and logs nothing.
    m_frame->ProcRedraw();
    EXPECT_TRUE(Log().empty());

    // SamplesForFrames(3) is 2048 + 1 + 512 × 3 = 3585 samples, enough for three analysis frames
    // at the default 16,000 Hz.
    const TempRecording recording(TempRecording::SamplesForFrames(3));
    LoadRecording(*m_frame, recording);
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    const std::size_t before = Log().size();
    m_frame->ProcRedraw();
    const std::vector<wxString> log = Log();
    // Exactly one line is added, so the redraw logs once.
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.back(), U8("データを再描画しました。"));
}

TEST_F(FrameCommands, ListenerOperationsRunTheFrameCommands)
{
    // Forty frames, 2048 + 1 + 512 × 40 = 22,529 samples, make the sound long enough to keep
    // playing while the timers are checked.
    const TempRecording recording(TempRecording::SamplesForFrames(40));
    LoadRecording(*m_frame, recording);
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));

    m_frame->ProcPlay();
    EXPECT_TRUE(m_frame->m_refreshTimer->IsRunning());
    m_frame->ProcStop();
    EXPECT_FALSE(m_frame->m_refreshTimer->IsRunning());

    // The analysis from the canvas stops the sound first.
    m_frame->ProcPlay();
    // Starting the analysis stops both playback timers before it begins. The test then waits for
    // the worker to finish so the analysis ends inside this test.
    m_frame->ProcStartTimeFreq();
    EXPECT_FALSE(m_frame->m_refreshTimer->IsRunning());
    EXPECT_FALSE(m_frame->m_refreshTimerStreamPlay->IsRunning());
    EXPECT_TRUE(FrameProbe::IsAnalysisRunning(*m_frame));
    ASSERT_TRUE(PumpUntil([this] { return !FrameProbe::IsAnalysisRunning(*m_frame); }, 60000));
}

TEST_F(FrameCommands, UnusedListenerOperationsDoNothing)
{
    const std::size_t before = Log().size();
    const bool shown = m_frame->m_scriptShown;
    IProcMemoListener& listener = *m_frame;
    // Each listener operation is called once with arbitrary arguments. None of them may log,
    // change the script state or start an analysis.
    listener.ProcMemoMoved();
    listener.ProcReserved();
    listener.ProcShowMemo(1);
    listener.ProcMemoListCommand();
    listener.ProcShowNextMemo(1);
    listener.ProcShowPrevMemo(1);
    listener.ProcShowAllMemosInView(1);
    listener.ProcMemoCommand(1);
    listener.ProcAddMemo(1, 2, "memo");
    listener.ProcEditMemo(1, 0);
    listener.ProcDeleteMemo(1, 0);
    listener.ProcSortMemoList();
    listener.ProcMoveMemoToListTop(1);
    listener.ProcMoveMemoToListEnd(1);
    listener.ProcOpenDailyPage();
    listener.ProcShowTimeFreqAlt();
    listener.ProcShowTimeFreq();
    listener.ProcAnalyzeSelection();
    listener.ProcAnalyzeWhole();
    listener.ProcSetMemoPriority(1, 2);
    listener.ProcMemoSummary();
    listener.ProcPitchTrack();
    EXPECT_EQ(Log().size(), before);
    EXPECT_EQ(m_frame->m_scriptShown, shown);
    EXPECT_FALSE(FrameProbe::IsAnalysisRunning(*m_frame));
}

TEST_F(FrameCommands, StrayProgressReportIsIgnored)
{
    // A progress report arriving when no analysis runs, with the values 0, 50 or -1, is still
    // handled (true is returned) but logs nothing and starts no timer.
    for (const int value : {0, 50, -1}) {
        wxCommandEvent event(wxEVT_MENU, ID_ANALYSIS_PROGRESS);
        event.SetInt(value);
        EXPECT_TRUE(m_frame->ProcessWindowEvent(event));
    }
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(m_frame->m_refreshTimer->IsRunning());
}

// A popup command chosen on either canvas ends in the frame's command.
TEST_F(FrameCommands, CanvasPopupCommandsReachTheFrame)
{
    const TempRecording recording(TempRecording::SamplesForFrames(40));
    LoadRecording(*m_frame, recording);
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    // Gives the frame known script and translation texts, and puts the script into the dictation
    // box, so the canvas commands that fill the position text have something to compare.
    m_frame->m_scriptText = "the script line";
    m_frame->m_translationText = U8("訳の行");
    m_frame->m_decttext->ChangeValue("the script line");

    struct Case {
        int id;
        std::function<bool(MyFrame&)> happened;
    };
    // Each id is checked only by its effect on the frame, in this order. The 26 and 27 cases fill
    // the position text, 28 empties it, and 29 fills it again. Case 14 logs a redraw, and 20
    // starts the analysis last, so the other cases run without it.
    const Case cases[] = {
        {12, [](MyFrame& f) { return f.m_refreshTimer->IsRunning(); }},
        {13, [](MyFrame& f) { return !f.m_refreshTimer->IsRunning(); }},
        {26, [](MyFrame& f) { return f.m_postext->GetValue() == "the script line"; }},
        {27, [](MyFrame& f) { return f.m_postext->GetValue() == U8("訳の行"); }},
        {28, [](MyFrame& f) { return f.m_postext->GetValue().empty(); }},
        {29, [](MyFrame& f) { return !f.m_postext->GetValue().empty(); }},
        {14, [](MyFrame& f) { return LogTexts(f).back() == U8("データを再描画しました。"); }},
        {20, [](MyFrame& f) { return FrameProbe::IsAnalysisRunning(f); }},
    };
    // The same list runs on the upper canvas, then the lower one. In between, the analysis started
    // by the last case must end and playback must stop, so the second pass starts from the same
    // state.
    for (myCanvasPanel* canvas : {m_frame->m_canvasPanelUp, m_frame->m_canvasPanel}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (canvas == m_frame->m_canvasPanelUp ? "upper" : "lower") << " canvas, "
                         << c.id);
            wxCommandEvent command(wxEVT_MENU, c.id);
            // The canvas is the event's origin and processes the event itself. A true result means
            // some handler along the way took the command.
            command.SetEventObject(canvas);
            EXPECT_TRUE(canvas->ProcessWindowEvent(command));
            // Flushes buffered log messages into the frame's list box so the redraw case can read
            // the last line without pumping events.
            wxLog::FlushActive();
            EXPECT_TRUE(c.happened(*m_frame)); // at once: each command is synchronous
        }
        ASSERT_TRUE(PumpUntil([this] { return !FrameProbe::IsAnalysisRunning(*m_frame); }, 60000));
        m_frame->ProcStop();
    }
}
