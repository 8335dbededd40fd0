/*
 * Checks how a canvas turns a left press, a drag and a release into a play range, messages and
 * listener calls. A full range setting logs kStart, kEnd and then kSet, or kReset when it is taken
 * as a click and the range returns to the whole recording; the listener gets ProcStop twice either
 * way. A changed size makes each step log kSizeChanged and do nothing else. Canvases with the
 * mouse disabled, with no recording, or showing a spectrum ignore the mouse. The column-to-sample
 * mapping is checked on waves of known width and sample count.
 */
#include <vector>

#include "CanvasFixture.h"

namespace
{

const wxString kSizeChanged =
    wxString::FromUTF8("画面サイズが変更されています。再描画を行ってください。");
const wxString kStart = wxString::FromUTF8("再生位置の設定を開始します。");
const wxString kEnd = wxString::FromUTF8("再生位置の設定を終了します。");
const wxString kReset = wxString::FromUTF8("再生幅が小さいため、再生位置の初期化と判断しました。");
const wxString kSet = wxString::FromUTF8("再生位置を設定しました。");

// A completed range setting calls ProcStop twice and nothing else.
const std::vector<std::string> kStopTwice = {"ProcStop", "ProcStop"};

using MouseTest = CanvasTest;

TEST_F(MouseTest, DragSetsTheRangeFromTheTwoColumns)
{
    struct Case {
        int width, count, press, release, start, length;
    };
    // With width 1004 there are 1000 plot columns, and plot column = x − 2, so 100000 samples give
    // 100 per column. The range runs from the smaller column up to, but not including, the larger
    // one: 102 → 302 gives columns 100..299, so start 10000 and length 20000. x 0 or 1 clamps to
    // column 0. Width 24 with 1003 samples gives 1003 / 20 = 50 per column, and column 21 would
    // reach 1050, so the end is cut to 1003.
    const Case cases[] = {
        {1004, 100000, 102, 302, 10000, 20000}, // 100 samples per column
        {1004, 100000, 302, 102, 10000, 20000}, // right to left alike
        {1004, 100000, 0, 50, 0, 4800},         // a press left of the plot
        {1004, 100000, 1, 50, 0, 4800},
        {1004, 100000, 10, 12, 800, 200},        // 2 pixels: two columns
        {24, 1003, 2, 23, 0, 1003},              // 50 per column: limited to the span
        {1004, 100000, 900, 1100, 89800, 10200}, // released outside: cut at W - 2, then at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.press << " -> " << c.release);
        myCanvasPanel* canvas = WaveCanvas(c.width, 40, c.count);
        ClearRecords();
        Drag(canvas, c.press, c.release);
        // m_playStart and m_playLength are in samples.
        EXPECT_EQ(canvas->m_playStart, c.start);
        EXPECT_EQ(canvas->m_playLength, c.length);
        EXPECT_EQ(canvas->m_dragState, 0);
        EXPECT_EQ(canvas->m_pressPoint.x, c.press);
        EXPECT_EQ(canvas->m_releasePoint.x, c.release);
        EXPECT_EQ(Messages(), (std::vector<wxString>{kStart, kEnd, kSet}));
        EXPECT_EQ(m_listener.calls, kStopTwice);
        canvas->Destroy();
    }
}

TEST_F(MouseTest, AOnePixelClickResetsTheRangeAndRemovesTheShading)
{
    myCanvasPanel* canvas = WaveCanvas(1004, 40, 100000);
    const wxImage clean = Picture(canvas);
    Drag(canvas, 102, 302);
    ClearRecords();
    // x 500 → 501 is a one-pixel move, taken as a click: the range returns to all 100000 samples.
    Drag(canvas, 500, 501);
    EXPECT_EQ(canvas->m_playStart, 0);
    EXPECT_EQ(canvas->m_playLength, 100000);
    EXPECT_EQ(canvas->m_shadeX, 0);
    // x 200 was inside the earlier shading from 102 to 302; it is now as clean as before.
    EXPECT_EQ(At(Picture(canvas), 200, 5), At(clean, 200, 5));
    EXPECT_EQ(Messages(), (std::vector<wxString>{kStart, kEnd, kReset}));
    EXPECT_EQ(m_listener.calls, kStopTwice);
}

TEST_F(MouseTest, DragStateFollowsTheThreshold)
{
    myCanvasPanel* canvas = WaveCanvas(200, 40, 1000);
    // The press alone gives drag state 1.
    Mouse(canvas, wxEVT_LEFT_DOWN, 50, 20, true);
    EXPECT_EQ(canvas->m_dragState, 1);
    EXPECT_EQ(canvas->m_pressPoint, wxPoint(50, 20));
    // A move of 2 in both x and y keeps state 1.
    Mouse(canvas, wxEVT_MOTION, 52, 22, true);
    EXPECT_EQ(canvas->m_dragState, 1);
    // 3 rows from the press point makes it 2; moving back to the press point does not return it to
    // 1.
    Mouse(canvas, wxEVT_MOTION, 50, 23, true);
    EXPECT_EQ(canvas->m_dragState, 2);
    Mouse(canvas, wxEVT_MOTION, 50, 20, true);
    EXPECT_EQ(canvas->m_dragState, 2);
    Mouse(canvas, wxEVT_LEFT_UP, 50, 20);
    EXPECT_EQ(canvas->m_dragState, 0);
    // A motion without a button pressed is not a drag.
    Mouse(canvas, wxEVT_LEFT_DOWN, 50, 20, true);
    // A motion event without the left button is not taken as a drag, so state stays 1.
    Mouse(canvas, wxEVT_MOTION, 90, 20, false);
    EXPECT_EQ(canvas->m_dragState, 1);
}

TEST_F(MouseTest, ChangedSizeRefusesEveryStepOfTheRangeSetting)
{
    myCanvasPanel* canvas = WaveCanvas(200, 40, 1000);
    Mouse(canvas, wxEVT_LEFT_DOWN, 50, 20, true);
    // The press came before the resize, so drag state 1 is left set.
    canvas->SetSize(220, 40);
    ClearRecords();
    Mouse(canvas, wxEVT_MOTION, 90, 20, true);
    Mouse(canvas, wxEVT_LEFT_UP, 90, 20);
    // Motion and release after the resize each log kSizeChanged, leave the state and the
    // whole-recording range of 1000 as they were, and make no listener call.
    EXPECT_EQ(canvas->m_dragState, 1);
    EXPECT_EQ(canvas->m_playLength, 1000);
    EXPECT_EQ(Messages(), (std::vector<wxString>{kSizeChanged, kSizeChanged}));
    EXPECT_TRUE(m_listener.calls.empty());
    Mouse(canvas, wxEVT_LEFT_DOWN, 20, 20, true);
    // Even a new press is refused: the press point stays at (50, 20).
    EXPECT_EQ(canvas->m_pressPoint, wxPoint(50, 20));
}

TEST_F(MouseTest, EventsThatAreNotActedOnChangeNothing)
{
    // With no earlier left press, a stray left up or motion also changes nothing.
    const wxEventType ignored[] = {wxEVT_LEFT_DCLICK,   wxEVT_MIDDLE_DOWN,  wxEVT_MIDDLE_UP,
                                   wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_UP,     wxEVT_RIGHT_DCLICK,
                                   wxEVT_MOUSEWHEEL,    wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW,
                                   wxEVT_MOTION,        wxEVT_LEFT_UP};
    myCanvasPanel* canvas = WaveCanvas(200, 40, 1000);
    for (const wxEventType type : ignored)
        Mouse(canvas, type, 60, 20);
    EXPECT_EQ(canvas->m_dragState, 0);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(m_listener.calls.empty());
}

TEST_F(MouseTest, CanvasesIgnoreTheMouseUntilARecordingIsShown)
{
    const std::vector<double> spectrum(64, -50.0);
    // Four ways to be inert: mouse disabled, a reset canvas with no data, a wave canvas that now
    // shows a spectrum, and a lower canvas whose mouse was never enabled.
    myCanvasPanel* disabled = WaveCanvas(200, 40, 1000);
    disabled->m_mouseEnabled = false;
    myCanvasPanel* empty = MakeCanvas(200, 40);
    empty->ResetCanvas();
    empty->m_mouseEnabled = true;
    myCanvasPanel* spectrumShown = WaveCanvas(200, 40, 1000);
    spectrumShown->DrawSpectrum(spectrum.data(), 64, 0, 64, -100, 0);
    myCanvasPanel* lowerDisabled = MakeCanvas(200, 100);
    lowerDisabled->m_memoMode = 1;
    lowerDisabled->DrawSpectrum(spectrum.data(), 64, 0, 64, -100, 0);
    ClearRecords();
    for (myCanvasPanel* canvas : {disabled, empty, spectrumShown, lowerDisabled}) {
        Drag(canvas, 50, 100);
        Mouse(canvas, wxEVT_RIGHT_DOWN, 50, 20);
        EXPECT_EQ(canvas->m_dragState, 0);
        // m_popupPoint keeps its (-1, -1) value, so no right press was taken either.
        EXPECT_EQ(canvas->m_popupPoint, wxPoint(-1, -1));
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(m_listener.calls.empty());
}

TEST_F(MouseTest, WithoutPlotColumnsTheRangeStaysAsItWas)
{
    // Width 4 leaves no plot columns (4 − 4) and width 2 even fewer, so a drag ends without
    // touching the range.
    for (const int width : {4, 2}) {
        myCanvasPanel* canvas = WaveCanvas(width, 40, 1000);
        canvas->m_playStart = 10;
        canvas->m_playLength = 20;
        Drag(canvas, 0, 3);
        EXPECT_EQ(canvas->m_playStart, 10) << width;
        EXPECT_EQ(canvas->m_playLength, 20) << width;
        EXPECT_EQ(canvas->m_dragState, 0) << width;
    }
}

TEST_F(MouseTest, ADragOntoTheFirstPlotColumnSetsAnEmptyRange)
{
    myCanvasPanel* canvas = WaveCanvas(1004, 40, 100000);
    const wxImage clean = Picture(canvas);
    Drag(canvas, 102, 302);
    ClearRecords();
    // The ends are 2 pixels apart, as in the 10 → 12 case, so this counts as a setting rather than
    // a click; both ends clamp to column 0, so the range is empty and the old shading is removed.
    Drag(canvas, 0, 2); // both ends fall on plot column 0
    EXPECT_EQ(canvas->m_playStart, 0);
    EXPECT_EQ(canvas->m_playLength, 0);
    EXPECT_EQ(canvas->m_shadeX, 0);
    EXPECT_EQ(At(Picture(canvas), 200, 5), At(clean, 200, 5));
    EXPECT_EQ(Messages(), (std::vector<wxString>{kStart, kEnd, kSet}));
    EXPECT_EQ(m_listener.calls, kStopTwice);
}

TEST_F(MouseTest, AReleaseLeftOfThePlotIsTakenAsAClick)
{
    myCanvasPanel* canvas = WaveCanvas(200, 40, 1000);
    Drag(canvas, 50, 100);
    ClearRecords();
    Drag(canvas, 1, -30); // no plot column between the two ends
    // The ends are 31 pixels apart, yet with the release left of the plot this still resets to the
    // whole 1000 samples.
    EXPECT_EQ(canvas->m_playStart, 0);
    EXPECT_EQ(canvas->m_playLength, 1000);
    EXPECT_EQ(canvas->m_shadeX, 0);
    EXPECT_EQ(Messages(), (std::vector<wxString>{kStart, kEnd, kReset}));
}

TEST_F(MouseTest, LowerCanvasActsOnlyOnTheSizeMessageOfALeftPress)
{
    const std::vector<double> data(64, -50.0);
    myCanvasPanel* canvas = MakeCanvas(200, 100);
    canvas->m_memoMode = 1;
    canvas->m_mouseEnabled = true;
    canvas->DrawSpectrum(data.data(), 64, 0, 64, -100, 0);
    canvas->SetSize(220, 100);
    ClearRecords();
    // The lower canvas after a resize: in display mode 1 a drag does nothing at all, and in mode 2
    // only the press logs kSizeChanged. The range stays at length 0 and there are no listener
    // calls.
    Drag(canvas, 50, 100); // display mode 1: nothing, not even the message
    EXPECT_TRUE(Messages().empty());
    canvas->DrawTimeFrequency(data.data(), 4, 16, 8000, 512, 0, 4000, -100, 0);
    canvas->SetSize(240, 100);
    Drag(canvas, 50, 100); // display mode 2: the message only
    EXPECT_EQ(Messages(), std::vector<wxString>{kSizeChanged});
    EXPECT_EQ(canvas->m_dragState, 0);
    EXPECT_EQ(canvas->m_playLength, 0);
    EXPECT_TRUE(m_listener.calls.empty());
}

} // namespace
