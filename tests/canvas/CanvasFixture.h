/*
 * Provides the shared fixture for the canvas tests. Every canvas is a child of a plain holder
 * panel in an 800×600 frame, and it reports to a FakeListener that records each command by name. A
 * LogCollector, installed as the active wxLog target for the test, captures the logged text. Tests
 * build canvases with MakeCanvas or WaveCanvas, feed them synthetic mouse events through Mouse and
 * Drag, and then check the recorded calls, the messages, and pixels of the canvas bitmap read with
 * Picture and At. ClearRecords empties both records, so assertions only see what follows a test's
 * setup.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/panel.h>

#include "GuiTest.h"
#include "IProcMemoListener.h"
#include "myCanvasPanel.h"

// Records the name of every listener operation called, in order.
class FakeListener : public IProcMemoListener
{
public:
    // Tests clear this before a checked step, directly or through ClearRecords, then compare it as
    // a whole vector.
    std::vector<std::string> calls;

    void ProcMemoMoved() override { calls.push_back("ProcMemoMoved"); }
    void ProcReserved() override { calls.push_back("ProcReserved"); }
    void ProcShowMemo(int) override { calls.push_back("ProcShowMemo"); }
    void ProcMemoListCommand() override { calls.push_back("ProcMemoListCommand"); }
    void ProcShowNextMemo(int) override { calls.push_back("ProcShowNextMemo"); }
    void ProcShowPrevMemo(int) override { calls.push_back("ProcShowPrevMemo"); }
    void ProcShowAllMemosInView(int) override { calls.push_back("ProcShowAllMemosInView"); }
    void ProcMemoCommand(int) override { calls.push_back("ProcMemoCommand"); }
    void ProcAddMemo(int, int, wxString) override { calls.push_back("ProcAddMemo"); }
    void ProcEditMemo(int, int) override { calls.push_back("ProcEditMemo"); }
    void ProcDeleteMemo(int, int) override { calls.push_back("ProcDeleteMemo"); }
    void ProcSortMemoList() override { calls.push_back("ProcSortMemoList"); }
    void ProcMoveMemoToListTop(int) override { calls.push_back("ProcMoveMemoToListTop"); }
    void ProcMoveMemoToListEnd(int) override { calls.push_back("ProcMoveMemoToListEnd"); }
    void ProcPlay() override { calls.push_back("ProcPlay"); }
    void ProcStop() override { calls.push_back("ProcStop"); }
    void ProcRedraw() override { calls.push_back("ProcRedraw"); }
    void ProcOpenDailyPage() override { calls.push_back("ProcOpenDailyPage"); }
    void ProcShowTimeFreqAlt() override { calls.push_back("ProcShowTimeFreqAlt"); }
    void ProcShowTimeFreq() override { calls.push_back("ProcShowTimeFreq"); }
    void ProcAnalyzeSelection() override { calls.push_back("ProcAnalyzeSelection"); }
    void ProcAnalyzeWhole() override { calls.push_back("ProcAnalyzeWhole"); }
    void ProcStartTimeFreq() override { calls.push_back("ProcStartTimeFreq"); }
    void ProcSetMemoPriority(int, int) override { calls.push_back("ProcSetMemoPriority"); }
    void ProcMemoSummary() override { calls.push_back("ProcMemoSummary"); }
    void ProcPitchTrack() override { calls.push_back("ProcPitchTrack"); }
    void ProcShowScript() override { calls.push_back("ProcShowScript"); }
    void ProcShowTranslation() override { calls.push_back("ProcShowTranslation"); }
    void ProcHideScript() override { calls.push_back("ProcHideScript"); }
    void ProcDictationCheck() override { calls.push_back("ProcDictationCheck"); }
    // Asked by a timer at any moment, so not recorded among the calls.
    bool ProcCanRedraw() override { return canRedraw; }
    // The value ProcCanRedraw returns; true unless a test changes it.
    bool canRedraw = true;
};

// Collects the text of every logged message.
class LogCollector : public wxLog
{
public:
    std::vector<wxString> messages;

protected:
    // Only the text is kept, and the level and record info are dropped, so tests compare exact
    // strings and their count.
    void DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) override
    {
        messages.push_back(text);
    }
};

struct Rgb {
    int r, g, b;
    // Needed by EXPECT_EQ; the operator<< below lets gtest print a mismatched colour.
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Pixel colours the tests expect: white background, kShaded over a selected range, and kBlack for
// the play cursor column.
inline const Rgb kBlack{0, 0, 0};
inline const Rgb kWhite{255, 255, 255};
inline const Rgb kShaded{192, 192, 192};
inline const Rgb kCoral{255, 127, 0};
inline const Rgb kMidnightBlue{47, 47, 79};

// A frame holding canvases of exactly the size a test asks for (the holder
// panel does no layout), a fake listener and a log collector.
class CanvasTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame =
            new wxFrame(nullptr, wxID_ANY, "canvas test", wxDefaultPosition, wxSize(800, 600));
        m_holder = new wxPanel(m_frame);
        m_log = new LogCollector;
        // SetActiveTarget returns the previous target, which is kept so TearDown can put it back.
        m_oldLog = wxLog::SetActiveTarget(m_log);
    }

    void TearDown() override
    {
        // Putting the old target back returns the collector, which the fixture owns and deletes
        // here.
        delete wxLog::SetActiveTarget(m_oldLog);
        // Destroy on a top-level frame is deferred, so events are pumped to let the frame and its
        // canvases go before the next test.
        m_frame->Destroy();
        PumpEvents(5);
    }

    myCanvasPanel* MakeCanvas(int width, int height)
    {
        // The canvas is a child of the holder and is deleted with the frame; all canvases share
        // the fixture's one listener.
        auto* canvas = new myCanvasPanel(m_holder, &m_listener);
        // Because the holder does no layout, this size stays until a test calls SetSize again.
        canvas->SetSize(0, 0, width, height);
        return canvas;
    }

    // An upper canvas showing `count` zero samples (a dotted trace on the
    // middle row) with the mouse enabled.
    myCanvasPanel* WaveCanvas(int width, int height, int count)
    {
        // The samples live in the fixture, so the pointer given to DrawWave stays valid for the
        // rest of the test.
        m_samples.assign(count, 0.0);
        myCanvasPanel* canvas = MakeCanvas(width, height);
        canvas->ResetCanvas();
        canvas->DrawWave(m_samples.data(), count, 1000, -1000);
        // The canvases in the mouse tests ignore presses and drags while this is false.
        canvas->m_mouseEnabled = true;
        return canvas;
    }

    static void Mouse(myCanvasPanel* canvas, wxEventType type, int x, int y = 10,
                      bool leftDown = false)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        // Set by hand because a synthetic event has no real button state; the canvas counts a
        // motion as a drag only when this is true.
        event.m_leftDown = leftDown;
        event.SetEventObject(canvas);
        // Handled synchronously, so state can be checked right after the call; a right press that
        // opens a modal menu returns only after the menu closes.
        canvas->GetEventHandler()->ProcessEvent(event);
    }

    // Press at x1, move to x2 with the button down, release there.
    static void Drag(myCanvasPanel* canvas, int x1, int x2)
    {
        Mouse(canvas, wxEVT_LEFT_DOWN, x1, 10, true);
        Mouse(canvas, wxEVT_MOTION, x2, 10, true);
        Mouse(canvas, wxEVT_LEFT_UP, x2, 10);
    }

    // Returns a copy, so later logging does not change a vector a test already holds.
    std::vector<wxString> Messages() const { return m_log->messages; }
    void ClearRecords()
    {
        m_log->messages.clear();
        m_listener.calls.clear();
    }

    static wxImage Picture(const myCanvasPanel* canvas)
    {
        // Reads the bitmap the canvas draws into, not the screen; on a scale-2 screen it has twice
        // the window's pixels in each direction.
        return canvas->m_camvasBitmap->ConvertToImage();
    }

    static Rgb At(const wxImage& image, int x, int y)
    {
        // x and y are picture pixels, which differ from window coordinates on a HiDPI screen.
        return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_holder = nullptr;
    FakeListener m_listener;
    LogCollector* m_log = nullptr;
    wxLog* m_oldLog = nullptr;
    std::vector<double> m_samples;
};
