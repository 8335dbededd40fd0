// The main window as a desktop window: controls large enough for their text,
// tooltips with the commands' keys, rows and canvases that take the width
// the window gains, canvases that draw themselves again after a resize.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "CommandIds.h"
#include "FrameProbe.h"
#include "FrameTestSupport.h"
#include "GuiTest.h"
#include "MyApp.h"
#include "MyFrame.h"
#include "PlaybackChoices.h"
#include "ProgramInfo.h"
#include "WxText.h"
#include "myCanvasPanel.h"

namespace
{

class MyFrameWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        frame = MyApp::StartMainFrame();
        PumpEvents(50);
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpEvents(20);
    }

    wxWindow* Control(int id) const { return frame->m_panel->FindWindow(id); }

    // Resizes the frame by (dx, dy) and waits until the size has arrived.
    void Grow(int dx, int dy) const
    {
        const wxSize target = frame->GetSize() + wxSize(dx, dy);
        frame->SetSize(target);
        ASSERT_TRUE(PumpUntil([&] { return frame->GetSize() == target; }, 2000));
        PumpEvents(20);
    }

    wxWeakRef<MyFrame> frame;
};

bool CanvasesSettled(const MyFrame& frame)
{
    return !frame.m_canvasPanelUp->IsSizeChanged() && !frame.m_canvasPanel->IsSizeChanged();
}

wxColour PixelAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

} // namespace

TEST_F(MyFrameWindow, AfterFitNoControlIsSmallerThanItsBestSize)
{
    std::vector<wxWindow*> controls = {frame->m_seqOrRandChoice, frame->m_hearingOrDictChoice};
    for (wxWindow* child : frame->m_panel->GetChildren())
        if (dynamic_cast<wxButton*>(child) != nullptr)
            controls.push_back(child);
    frame->Fit();
    PumpEvents(50);
    for (wxWindow* control : controls) {
        const wxSize size = control->GetSize();
        const wxSize best = control->GetBestSize();
        EXPECT_GE(size.x, best.x) << control->GetLabel() << " " << control->GetName();
        EXPECT_GE(size.y, best.y) << control->GetLabel() << " " << control->GetName();
    }
}

TEST_F(MyFrameWindow, EveryButtonHasATooltipWithItsMenuCommandsKey)
{
    EXPECT_EQ(Control(ID_PREV_LESSON_BUTTON)->GetToolTipText(), U8("前の課題 (F11)"));
    EXPECT_EQ(Control(ID_STOP_BUTTON)->GetToolTipText(), U8("停止 (F10)"));

    // Buttons that run a menu command name that command's key.
    const std::pair<int, int> twins[] = {
        {ID_FOLDER_BUTTON, ID_FOLDER_MENU},
        {ID_PASSED_BUTTON, ID_PASSED_MENU},
        {ID_NEXT_LESSON_BUTTON, ID_NEXT_LESSON_MENU},
        {ID_CHECK_DICTATION_BUTTON, ID_CHECK_DICTATION_MENU},
        {ID_GRADE_BUTTON, ID_GRADE_MENU},
        {ID_SHOW_SCRIPT_BUTTON, ID_SHOW_SCRIPT_MENU},
        {ID_SHOW_TRANSLATION_BUTTON, ID_SHOW_TRANSLATION_MENU},
        {ID_HIDE_SCRIPT_BUTTON, ID_HIDE_SCRIPT_MENU},
        {ID_PLAY_BUTTON, ID_PLAY_MENU},
    };
    for (const auto& [button, menu] : twins) {
        const std::unique_ptr<wxAcceleratorEntry> key(
            frame->GetMenuBar()->FindItem(menu)->GetAccel());
        ASSERT_TRUE(key) << menu;
        EXPECT_TRUE(Control(button)->GetToolTipText().EndsWith(" (" + key->ToString() + ")"))
            << Control(button)->GetToolTipText();
    }
    for (wxWindow* child : frame->m_panel->GetChildren()) {
        if (dynamic_cast<wxButton*>(child) != nullptr) {
            EXPECT_FALSE(child->GetToolTipText().empty()) << child->GetLabel();
        }
    }
}

TEST_F(MyFrameWindow, ExtraWidthGoesToTheTextRowsAndTheCanvases)
{
    struct Widened {
        const char* what;
        wxWindow* window;
        int before;
    };
    std::vector<Widened> rows = {
        {"name and search", nullptr,
         frame->m_waveNameCtrl->GetSize().x + frame->m_searchTextCtrl->GetSize().x},
        {"script line", frame->m_postext, 0},
        {"dictation", frame->m_decttext, 0},
        {"upper canvas", frame->m_canvasPanelUp, 0},
        {"lower canvas", frame->m_canvasPanel, 0},
        {"log", frame->m_lboxLog, 0},
    };
    for (Widened& row : rows)
        if (row.window != nullptr)
            row.before = row.window->GetSize().x;

    Grow(300, 0);
    for (const Widened& row : rows) {
        const int after = row.window != nullptr ? row.window->GetSize().x
                                                : frame->m_waveNameCtrl->GetSize().x +
                                                      frame->m_searchTextCtrl->GetSize().x;
        EXPECT_EQ(after, row.before + 300) << row.what;
    }
}

TEST_F(MyFrameWindow, AResizeRedrawsBothCanvasesAtTheNewSizeOnceSettled)
{
    const TempRecording recording(TempRecording::SamplesForFrames(40));
    LoadRecording(*frame, recording);
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*frame));
    PumpEvents(50);
    const int oldWidth = frame->m_canvasPanelUp->GetSize().x;

    Grow(240, 120);
    ASSERT_TRUE(PumpUntil([&] { return CanvasesSettled(*frame); }, 3000));
    for (myCanvasPanel* canvas : {frame->m_canvasPanelUp, frame->m_canvasPanel}) {
        const wxSize size = canvas->GetSize();
        ASSERT_EQ(size.x, oldWidth + 240);
        ASSERT_EQ(canvas->m_camvasBitmap->GetWidth(), size.x);
        ASSERT_EQ(canvas->m_camvasBitmap->GetHeight(), size.y);
    }

    // The waveform reaches into the columns the window gained.
    const wxImage wave = frame->m_canvasPanelUp->m_camvasBitmap->ConvertToImage();
    const int height = wave.GetHeight();
    EXPECT_EQ(PixelAt(wave, wave.GetWidth() - 3, height / 2), *wxBLACK); // frame's right edge
    int traced = 0;
    for (int x = oldWidth; x < wave.GetWidth() - 4; ++x)
        for (int y = 3; y < height - 3; ++y)
            if (PixelAt(wave, x, y) != *wxWHITE) {
                ++traced;
                break;
            }
    EXPECT_GT(traced, 200);

    // The spectrum's plot fills the new width and height.
    const wxImage spectrum = frame->m_canvasPanel->m_camvasBitmap->ConvertToImage();
    const int w = spectrum.GetWidth();
    const int h = spectrum.GetHeight();
    EXPECT_EQ(PixelAt(spectrum, w - 2, h / 2), *wxWHITE);
    EXPECT_NE(PixelAt(spectrum, w - 3, h / 2), *wxWHITE);
    EXPECT_EQ(PixelAt(spectrum, w - 3, h / 2), PixelAt(spectrum, 2, h / 2)); // the plot's frame
    EXPECT_EQ(PixelAt(spectrum, w - 3, h - 3), PixelAt(spectrum, 2, h - 3));
}

// A click on a button leaves the keys to the dictation box, so the learner
// types on without reaching for the mouse again; so does a button whose
// command asks in a dialog first (the folder button).
TEST_F(MyFrameWindow, AfterAButtonTheKeysGoToTheDictationBox)
{
    frame->Raise();
    wxUIActionSimulator input;
    wxString typed;
    // The folder dialog shows and is answered "cancel" once it is up.
    struct DialogCanceller : wxModalDialogHook {
        wxDialog* shown = nullptr;
        DialogCanceller() { Register(); }
        ~DialogCanceller() override { Unregister(); }
        int Enter(wxDialog* dialog) override
        {
            shown = dialog;
            return wxID_NONE;
        }
        void Exit(wxDialog*) override { shown = nullptr; }
    } canceller;
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (canceller.shown != nullptr)
            canceller.shown->EndModal(wxID_CANCEL);
    });
    closer.Start(300);
    const int buttons[] = {
        ID_FOLDER_BUTTON,
        ID_PREV_LESSON_BUTTON,
        ID_PASSED_BUTTON,
        ID_NEXT_LESSON_BUTTON,
        ID_SEARCH_BACKWARD_BUTTON,
        ID_SEARCH_FORWARD_BUTTON,
        ID_CHECK_DICTATION_BUTTON,
        ID_GRADE_BUTTON,
        ID_SHOW_SCRIPT_BUTTON,
        ID_SHOW_TRANSLATION_BUTTON,
        ID_HIDE_SCRIPT_BUTTON,
        ID_PLAY_BUTTON,
        ID_STOP_BUTTON,
    };
    std::size_t buttonCount = 0;
    for (wxWindow* child : frame->m_panel->GetChildren())
        buttonCount += dynamic_cast<wxButton*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(buttonCount, std::size(buttons)) << "a button is missing from the list";
    for (const int id : buttons) {
        wxWindow* button = Control(id);
        ASSERT_NE(button, nullptr) << id;
        input.MouseMove(button->GetScreenRect().GetPosition() + wxPoint(8, 8));
        input.MouseClick();
        PumpEvents(50);
        PumpUntil([&] { return wxWindow::FindFocus() == frame->m_decttext; }, 2000);
        EXPECT_EQ(wxWindow::FindFocus(), frame->m_decttext) << id;
        input.Text("ab");
        typed += "ab";
        PumpUntil([&] { return frame->m_decttext->GetValue() == typed; }, 2000);
        EXPECT_EQ(frame->m_decttext->GetValue(), typed) << id;
    }
}

// A resize while the range plays over the time-frequency display leaves no
// trace once the range has ended: each canvas shows what a fresh drawing at
// its new size shows.
TEST_F(MyFrameWindow, AfterAResizeDuringPlaybackTheCanvasesEqualAFreshDrawing)
{
    const TempRecording recording(TempRecording::SamplesForFrames(100)); // 3.3 s
    LoadRecording(*frame, recording);
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*frame));
    frame->ProcStartTimeFreq();
    ASSERT_TRUE(PumpUntil([&] { return !FrameProbe::IsAnalysisRunning(*frame); }, 60000));
    ASSERT_EQ(frame->m_canvasPanel->m_displayMode, 2);
    // The finished run plays the range, with a cursor over both pictures.
    const auto cursorsShown = [&] {
        return frame->m_canvasPanelUp->m_cursorX != 0 && frame->m_canvasPanel->m_cursorX != 0;
    };
    ASSERT_TRUE(PumpUntil(cursorsShown, 3000));

    Grow(160, 60);
    ASSERT_TRUE(PumpUntil([&] { return CanvasesSettled(*frame); }, 3000));
    const bool movedOn = PumpUntil(cursorsShown, 2000);
    ASSERT_TRUE(movedOn) << "the range should still be playing after the resize";
    ASSERT_TRUE(PumpUntil(
        [&] {
            return !frame->m_refreshTimer->IsRunning() &&
                   !frame->m_refreshTimerStreamPlay->IsRunning();
        },
        10000));

    for (myCanvasPanel* canvas : {frame->m_canvasPanelUp, frame->m_canvasPanel}) {
        const wxImage shown = canvas->m_camvasBitmap->ConvertToImage();
        canvas->m_camvasBitmap.reset();
        canvas->RedrawAfterResize();
        const wxImage fresh = canvas->m_camvasBitmap->ConvertToImage();
        ASSERT_EQ(shown.GetSize(), fresh.GetSize());
        std::vector<int> stale;
        for (int x = 0; x < shown.GetWidth(); ++x)
            for (int y = 0; y < shown.GetHeight(); ++y)
                if (PixelAt(shown, x, y) != PixelAt(fresh, x, y)) {
                    stale.push_back(x);
                    break;
                }
        EXPECT_TRUE(stale.empty())
            << (canvas == frame->m_canvasPanel ? "lower" : "upper")
            << " canvas, first stale column " << stale.front() << " of " << stale.size();
    }
}

// The learner's pieces in the status bar, the longest of each at once, are
// readable in full at the window's default width and at 800 px; the maker's
// line keeps its text in the width left over.
TEST_F(MyFrameWindow, StatusBarShowsEveryPieceWholeAtTheDefaultWidthAndAt800)
{
    PlaybackChoices slowest;
    while (slowest.Slower()) {
    }
    slowest.SetRepeats(PlaybackChoices::kUntilStopped);
    slowest.CyclePause();
    slowest.CyclePause();
    const std::pair<StatusSegments::Slot, wxString> longest[] = {
        {StatusSegments::Position, U8(PositionText(388.88, 300.08, 388.88, 588.88))},
        {StatusSegments::Playback, U8(slowest.StatusText())},
        {StatusSegments::Score, U8("最新 100 %・最高 100 %・888 回")},
        {StatusSegments::Recording, U8("録音中 ▮▮▮▮▮▮▮▮▮▯ -88 dBFS")},
        {StatusSegments::Review, U8("復習 888 件")},
    };
    for (const auto& [slot, text] : longest)
        FrameProbe::SetStatusSegment(*frame, slot, text);

    wxStatusBar* bar = frame->GetStatusBar();
    // The window's own minimum may be wider than 800 px; the bar is measured
    // as it would be laid out at that width all the same.
    frame->SetMinSize(wxDefaultSize);
    for (const int width : {frame->GetSize().x, 800}) {
        SCOPED_TRACE(width);
        frame->SetSize(wxSize(width, frame->GetSize().y));
        ASSERT_TRUE(PumpUntil([&] { return frame->GetSize().x == width; }, 2000));
        PumpEvents(50);
        ASSERT_EQ(bar->GetFieldsCount(), 2);
        EXPECT_EQ(bar->GetStatusText(0), FrameProbe::Status(*frame).Text());
        EXPECT_EQ(bar->GetStatusText(1), ProgramInfo::MakerLine());

        wxRect learner;
        wxRect maker;
        ASSERT_TRUE(bar->GetFieldRect(0, learner));
        ASSERT_TRUE(bar->GetFieldRect(1, maker));
        const wxArrayString lines = wxSplit(bar->GetStatusText(0), '\n', '\0');
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_GE(learner.height, static_cast<int>(lines.size()) * bar->GetCharHeight());
        for (const wxString& line : lines)
            EXPECT_LE(bar->GetTextExtent(line).x + 4, learner.width) << line;
        for (const auto& [slot, text] : longest)
            EXPECT_NE(bar->GetStatusText(0).Find(text), wxNOT_FOUND) << text;
        // The maker's field lies beside the learner's, inside the bar.
        EXPECT_GE(maker.x, learner.GetRight());
        EXPECT_LE(maker.GetRight(), bar->GetClientSize().x);
        EXPECT_GT(maker.width, 0);
    }
}
