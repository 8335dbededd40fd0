/*
 * Checks myCanvasPanel through the CanvasTest fixture: each test makes a canvas of a given pixel
 * size with MakeCanvas, drives its drawing calls, then inspects its members or the pixels that
 * Picture copies out of its bitmap. No bitmap exists until ResetCanvas or a draw call makes one,
 * so the state test runs first on a fresh canvas and the picture tests draw before reading pixels.
 * The resize tests rely on IsSizeChanged turning true after SetSize and false again once
 * PrepareBitmap has rebuilt the bitmap at the new size. A table of refused inputs and a seeded
 * random test feed empty, degenerate and non-finite inputs through every operation and assert only
 * that a bitmap remains.
 */
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "CanvasColours.h"
#include "CanvasFixture.h"

namespace
{

using PanelTest = CanvasTest;

TEST_F(PanelTest, StartsWithoutBitmapAndWithTheDocumentedState)
{
    // A freshly made 40 by 30 canvas has drawn nothing yet, so its bitmap pointer is still null.
    myCanvasPanel* canvas = MakeCanvas(40, 30);
    EXPECT_EQ(canvas->m_camvasBitmap, nullptr);
    EXPECT_EQ(canvas->m_parentPanel, m_holder);
    EXPECT_EQ(canvas->m_memoListener, &m_listener);
    // These starting values are pinned here, so a change to the constructor's defaults shows up as
    // a failure.
    EXPECT_EQ(canvas->m_waveEmpty, 1);
    EXPECT_EQ(canvas->m_shownResult, 2);
    EXPECT_EQ(canvas->m_displayMode, 0);
    EXPECT_FALSE(canvas->m_mouseEnabled);
    // (-1, -1) lies outside any canvas, so it cannot be taken for a real position.
    EXPECT_EQ(canvas->m_popupPoint, wxPoint(-1, -1));
    EXPECT_EQ(canvas->GetName(), "panel");
}

TEST_F(PanelTest, ResetCanvasDrawsTheBlackFrameOnWhite)
{
    myCanvasPanel* canvas = MakeCanvas(40, 30);
    canvas->ResetCanvas();
    ASSERT_TRUE(canvas->m_camvasBitmap);
    EXPECT_EQ(canvas->m_bitmapWidth, 40);
    EXPECT_EQ(canvas->m_bitmapHeight, 30);
    // Picture copies the bitmap into a wxImage, so single pixels can be read with At.
    const wxImage image = Picture(canvas);
    ASSERT_EQ(image.GetWidth(), 40);
    ASSERT_EQ(image.GetHeight(), 30);
    // The rectangle (2, 2, W - 4, H - 4) covers columns 2 .. W - 3, rows 2 .. H - 3.
    for (const wxPoint p : {wxPoint(2, 2), wxPoint(37, 2), wxPoint(2, 27), wxPoint(37, 27),
                            wxPoint(20, 2), wxPoint(2, 15)})
        EXPECT_EQ(At(image, p.x, p.y), kBlack) << p.x << "," << p.y;
    // These pixels must stay white: (1,1) and (38,28) lie just outside the frame, (3,3) and
    // (36,26) just inside it, and the centre and the far corner (39,29) are also checked. Together
    // they show the outline is one pixel wide and the inside is left unfilled.
    for (const wxPoint p : {wxPoint(1, 1), wxPoint(3, 3), wxPoint(38, 28), wxPoint(36, 26),
                            wxPoint(20, 15), wxPoint(39, 29)})
        EXPECT_EQ(At(image, p.x, p.y), kWhite) << p.x << "," << p.y;
}

TEST_F(PanelTest, PrepareBitmapMakesANewBitmapOnlyForANewSize)
{
    myCanvasPanel* canvas = MakeCanvas(40, 30);
    // The first call creates the bitmap and reports true. A second call at the same size keeps the
    // very same object, compared by pointer, and reports false.
    EXPECT_TRUE(canvas->PrepareBitmap());
    const wxBitmap* first = canvas->m_camvasBitmap.get();
    EXPECT_FALSE(canvas->PrepareBitmap());
    EXPECT_EQ(canvas->m_camvasBitmap.get(), first);
    // After SetSize to 50 wide, IsSizeChanged turns true. The next PrepareBitmap then makes a
    // 50-pixel bitmap and clears the flag.
    canvas->SetSize(50, 30);
    EXPECT_TRUE(canvas->IsSizeChanged());
    EXPECT_TRUE(canvas->PrepareBitmap());
    EXPECT_EQ(canvas->m_camvasBitmap->GetWidth(), 50);
    EXPECT_FALSE(canvas->IsSizeChanged());
}

TEST_F(PanelTest, RedrawsNothingWhenTheSizeDidNotChange)
{
    const std::vector<double> samples(200, 0.0);
    myCanvasPanel* up = MakeCanvas(60, 30);
    // up shows 200 silent samples between levels 100 and -100. down shows 64 spectrum bins, all at
    // -50, over levels -100 to 0.
    up->DrawWave(samples.data(), 200, 100, -100);
    myCanvasPanel* down = MakeCanvas(60, 40);
    const std::vector<double> spectrum(64, -50.0);
    down->DrawSpectrum(spectrum.data(), 64, 0, 64, -100, 0);
    const wxBitmap* upBitmap = up->m_camvasBitmap.get();
    const wxBitmap* downBitmap = down->m_camvasBitmap.get();

    // Without a size change neither redraw call replaces its bitmap, which is checked by comparing
    // pointers.
    up->RedrawWaveIfResized();
    down->RedrawDisplayIfResized();
    EXPECT_EQ(up->m_camvasBitmap.get(), upBitmap);
    EXPECT_EQ(down->m_camvasBitmap.get(), downBitmap);

    up->SetSize(80, 30);
    down->SetSize(80, 40);
    EXPECT_TRUE(up->IsSizeChanged());
    up->RedrawWaveIfResized();
    down->RedrawDisplayIfResized();
    EXPECT_EQ(up->m_camvasBitmap->GetWidth(), 80);
    EXPECT_EQ(down->m_camvasBitmap->GetWidth(), 80);
    // The waveform is drawn again at the new size: the middle row is the trace.
    EXPECT_EQ(At(Picture(up), 70, 15), kBlack);
    // The spectrum is drawn again: black plot area.
    EXPECT_EQ(At(Picture(down), 70, 30), kBlack);
}

TEST_F(PanelTest, DrawOperationsSetTheDisplayMode)
{
    const std::vector<double> data(64, -50.0);
    myCanvasPanel* canvas = MakeCanvas(60, 40);
    // m_displayMode is 1 after a spectrum and stays 1 when a frequency scale is drawn over it. It
    // becomes 2 after a time-frequency image and 0 after a waveform, and drawing a waveform also
    // clears m_waveEmpty.
    canvas->DrawSpectrum(data.data(), 64, 0, 64, -100, 0);
    EXPECT_EQ(canvas->m_displayMode, 1);
    canvas->DrawFrequencyScale(8000, 0, 4000);
    EXPECT_EQ(canvas->m_displayMode, 1);
    canvas->DrawTimeFrequency(data.data(), 4, 16, 8000, 512, 0, 4000, -100, 0);
    EXPECT_EQ(canvas->m_displayMode, 2);
    canvas->DrawWave(data.data(), 64, 1, -1);
    EXPECT_EQ(canvas->m_displayMode, 0);
    EXPECT_EQ(canvas->m_waveEmpty, 0);
}

TEST_F(PanelTest, DrawWaveSelectsTheWholeWaveform)
{
    const std::vector<double> samples(500, 1.0);
    myCanvasPanel* canvas = MakeCanvas(60, 30);
    // A stale playback range of 40+7 is set first. DrawWave replaces it with the whole waveform,
    // start 0 and length 500, and stores the caller's sample pointer itself.
    canvas->m_playStart = 40;
    canvas->m_playLength = 7;
    canvas->DrawWave(samples.data(), 500, 2, 0);
    EXPECT_EQ(canvas->m_playStart, 0);
    EXPECT_EQ(canvas->m_playLength, 500);
    EXPECT_EQ(canvas->m_waveSamples, samples.data());
}

TEST_F(PanelTest, PitchOverlayBeforeAnyTimeFrequencyImageDoesNothing)
{
    const std::vector<double> pitch(10, 100.0);
    myCanvasPanel* canvas = MakeCanvas(60, 40);
    canvas->ResetCanvas();
    const wxBitmap* before = canvas->m_camvasBitmap.get();
    // With no time-frequency image shown, the overlay call returns before storing the pitch track
    // or replacing the bitmap.
    canvas->DrawPitchOverlay(pitch.data(), 10, 800, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(canvas->m_pitchTrack, nullptr);
    EXPECT_EQ(canvas->m_camvasBitmap.get(), before);
}

TEST_F(PanelTest, AWaveformOrSpectrumDropsThePitchOverlayInput)
{
    const std::vector<double> data(64, -50.0);
    const std::vector<double> pitch(4, 100.0);
    myCanvasPanel* canvas = MakeCanvas(60, 40);
    canvas->DrawTimeFrequency(data.data(), 4, 16, 8000, 512, 0, 4000, -100, 0);
    canvas->DrawPitchOverlay(pitch.data(), 4, 800, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(canvas->m_pitchTrack, pitch.data());
    // A spectrum call with no bins leaves the stored pitch track in place, while a real 64-bin
    // spectrum clears it.
    canvas->DrawSpectrum(nullptr, 0, 0, 64, -100, 0);
    EXPECT_EQ(canvas->m_pitchTrack, pitch.data()) << "an empty spectrum keeps it";
    canvas->DrawSpectrum(data.data(), 64, 0, 64, -100, 0);
    EXPECT_EQ(canvas->m_pitchTrack, nullptr);
}

// Inputs that leave nothing to draw are refused without harm.
TEST_F(PanelTest, RefusesWhatCannotBeDrawn)
{
    const std::vector<double> data(64, -50.0);
    // Each of these sizes is too small for the frame's inner area: 4x4, a canvas only 3 wide, one
    // only 2 high, and zero. Every call must return, and the bitmap must still exist afterwards.
    for (const wxSize size : {wxSize(4, 4), wxSize(3, 80), wxSize(80, 2), wxSize(0, 0)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        myCanvasPanel* canvas = MakeCanvas(size.x, size.y);
        canvas->ResetCanvas();
        canvas->DrawWave(data.data(), 64, 1, -1);
        canvas->DrawWave(nullptr, 0, 1, -1);
        canvas->DrawPlayCursor(10);
        canvas->DrawSpectrum(data.data(), 64, 0, 64, -100, 0);
        canvas->DrawFrequencyScale(8000, 0, 4000);
        canvas->DrawTimeFrequency(data.data(), 4, 16, 8000, 512, 0, 4000, -100, 0);
        canvas->DrawPitchOverlay(data.data(), 64, 800, 0, data.data(), data.data(), data.data());
        canvas->RestorePlayCursorColumn();
        canvas->RestoreRangeShading();
        ASSERT_TRUE(canvas->m_camvasBitmap);
    }
    myCanvasPanel* canvas = MakeCanvas(60, 40);
    // At a usable 60x40, each call below is refused for one reason: a zero sample count, equal
    // first and last bins, equal low and high levels, zero frames, a zero third argument, and a
    // zero count.
    canvas->DrawWave(data.data(), 0, 1, -1);
    canvas->DrawPlayCursor(5); // no samples: no column to compute
    // With no samples there is no column to move to, so the cursor stays at 0.
    EXPECT_EQ(canvas->m_cursorX, 0);
    canvas->DrawSpectrum(data.data(), 64, 30, 30, -100, 0); // empty bin range
    canvas->DrawSpectrum(data.data(), 64, 0, 64, -50, -50); // empty level range
    canvas->DrawTimeFrequency(data.data(), 0, 16, 8000, 512, 0, 4000, -100, 0);
    canvas->DrawTimeFrequency(data.data(), 4, 16, 0, 512, 0, 4000, -100, 0);
    canvas->DrawPitchOverlay(data.data(), 64, 0, 0, nullptr, nullptr, nullptr);
    canvas->DrawPitchOverlay(data.data(), 0, 800, 0, nullptr, nullptr, nullptr);
    // The bitmap still matches the canvas width after all the refused calls.
    EXPECT_EQ(canvas->m_bitmapWidth, 60);
}

// Random sizes, counts, ranges and levels (NaN and infinities among the
// values) through every operation: nothing may be read or written outside its
// array or picture (run under AddressSanitizer to see it).
TEST_F(PanelTest, OddInputsStayInsideArraysAndPicture)
{
    // A fixed seed makes every run replay the same 60 rounds, so a failure can be repeated.
    std::mt19937 random(20240601);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // The odd values are signed zeros, huge magnitudes of both signs, NaN, positive infinity, and
    // small and large ordinary values.
    const double odd[] = {0.0,    -0.0,         1e300,
                          -1e300, std::nan(""), std::numeric_limits<double>::infinity(),
                          -5.0,   4.9,          800.0};
    auto value = [&] {
        // About one value in four comes from the odd table; the rest are drawn uniformly from -200
        // to 900.
        return pick(0, 3) == 0 ? odd[pick(0, 8)]
                               : std::uniform_real_distribution<double>(-200, 900)(random);
    };
    for (int round = 0; round < 60; ++round) {
        const int frames = pick(0, 40);
        const int bins = pick(0, 40);
        // The extra element keeps both vectors non-empty when frames or bins is 0, so data()
        // always points into an allocation.
        std::vector<double> data(static_cast<std::size_t>(frames) * bins + 1);
        std::vector<double> track(static_cast<std::size_t>(frames) + 1);
        for (double& v : data)
            v = value();
        for (double& v : track)
            v = value();
        myCanvasPanel* canvas = MakeCanvas(pick(0, 70), pick(0, 50));
        canvas->ResetCanvas();
        // The mouse is enabled so that Drag is acted on, with coordinates that may lie outside the
        // canvas.
        canvas->m_mouseEnabled = true;
        canvas->DrawWave(track.data(), frames, value(), value());
        Drag(canvas, pick(-10, 80), pick(-10, 80));
        canvas->DrawPlayCursor(pick(-100, 100));
        canvas->DrawPlayCursor(pick(-100, 100));
        // The size changes between the waveform phase and the display phase, so both
        // redraw-after-resize paths run on the stored arrays.
        canvas->SetSize(pick(0, 70), pick(0, 50));
        canvas->RedrawWaveIfResized();
        canvas->DrawPlayCursor(pick(-100, 100));
        canvas->RestorePlayCursorColumn();
        canvas->RestoreRangeShading();
        canvas->DrawSpectrum(data.data(), bins, pick(-20, 60), pick(-20, 60), value(), value());
        canvas->DrawFrequencyScale(pick(-100, 50000), pick(-5000, 30000), pick(-5000, 30000));
        canvas->DrawTimeFrequency(data.data(), frames, bins, pick(-100, 50000), pick(-10, 600),
                                  pick(-5000, 30000), pick(-5000, 30000), value(), value());
        canvas->DrawPitchOverlay(track.data(), frames, value(), value(), track.data(),
                                 pick(0, 1) ? track.data() : nullptr, track.data());
        canvas->SetSize(pick(0, 70), pick(0, 50));
        canvas->RedrawDisplayIfResized();
        ASSERT_TRUE(canvas->m_camvasBitmap);
        // Each canvas is destroyed at the end of its round, so the 60 canvases do not accumulate.
        canvas->Destroy();
    }
}

TEST_F(PanelTest, SilenceIsAFlatLineInTheMiddle)
{
    const std::vector<double> silence(40, 0.0);
    myCanvasPanel* canvas = MakeCanvas(44, 24);
    // On a 44x24 canvas with all samples zero, the trace falls on row 12, half the height, and the
    // row above stays white.
    canvas->DrawWave(silence.data(), 40, 0, 0);
    const wxImage image = Picture(canvas);
    EXPECT_EQ(At(image, 20, 12), kBlack);
    EXPECT_EQ(At(image, 20, 11), kWhite);
}

TEST_F(PanelTest, PaintingBlitsTheBitmapUnscaled)
{
    myCanvasPanel* canvas = MakeCanvas(40, 30);
    m_frame->Show();
    canvas->ResetCanvas();
    m_listener.canRedraw = false; // keeps the canvas from drawing itself at the new size
    canvas->SetSize(80, 60);
    canvas->Refresh();
    canvas->Update();
    // PumpEvents lets the paint event run. The bitmap is still 40 wide and the size flag is still
    // set, so painting copied the old bitmap as it was rather than rebuilding it at 80x60.
    PumpEvents(20);
    // The old picture stays until a redraw asks for a new one.
    EXPECT_EQ(canvas->m_camvasBitmap->GetWidth(), 40);
    EXPECT_TRUE(canvas->IsSizeChanged());
}

TEST(CanvasColoursTest, TheColourDatabaseGivesTheDesignedValues)
{
    wxString problem;
    // CheckCanvasColours reports any mismatch through the optional string; passing null must also
    // work.
    EXPECT_TRUE(CheckCanvasColours(&problem)) << problem;
    EXPECT_TRUE(problem.empty());
    EXPECT_TRUE(CheckCanvasColours(nullptr));
}

} // namespace

namespace
{

TEST_F(PanelTest, BlankingForgetsEverythingBorrowedAndTakesNoMouse)
{
    // WaveCanvas shows 400 samples held in the fixture's m_samples. A 100+50 selection and a
    // cursor at 120 are set before blanking.
    myCanvasPanel* canvas = WaveCanvas(60, 30, 400);
    canvas->SelectPlaybackSamples(100, 50);
    canvas->DrawPlayCursor(120);
    canvas->Blank();

    EXPECT_FALSE(canvas->m_mouseEnabled);
    EXPECT_EQ(canvas->m_playStart, 0);
    EXPECT_EQ(canvas->m_playLength, 0);
    EXPECT_EQ(canvas->m_displayMode, 0);
    // The samples it showed may be freed now: a redraw after a resize must
    // not read them, and the picture stays blank.
    m_samples = std::vector<double>();
    // After the samples are released, a resize to 70x30 followed by RedrawAfterResize must leave
    // the middle row white from x=3 to x=66, inside the frame.
    canvas->SetSize(0, 0, 70, 30);
    canvas->RedrawAfterResize();
    const wxImage image = Picture(canvas);
    ASSERT_EQ(image.GetWidth(), 70);
    for (int x = 3; x < 67; ++x)
        ASSERT_EQ(At(image, x, 15), kWhite) << x;
    // With the mouse disabled, the drag leaves the playback range empty.
    Drag(canvas, 10, 40);
    EXPECT_EQ(canvas->m_playLength, 0);
}

TEST_F(PanelTest, ThePlaybackRangeIsCutToTheSpanStartFirst)
{
    struct Case {
        int start, length, span;
        int cutStart, cutLength;
    };
    // The rule these cases trace: the start is clamped into 0..span first, then the length is cut
    // to what remains after that start, and a negative length becomes 0.
    const Case cases[] = {
        {100, 50, 400, 100, 50}, // inside: unchanged
        {380, 50, 400, 380, 20}, // runs past the end
        {-20, 50, 400, 0, 50},   // starts before the span
        {500, 50, 400, 400, 0},  // starts past the end
        {100, 50, 0, 0, 0},      // no span
        {100, -3, 400, 100, 0},  // a negative length
    };
    myCanvasPanel* canvas = MakeCanvas(40, 30);
    for (const Case& c : cases) {
        canvas->m_playStart = c.start;
        canvas->m_playLength = c.length;
        // PlaybackRangeWithin only computes the cut range. LimitPlaybackRange writes that cut
        // range back into m_playStart and m_playLength.
        const myCanvasPanel::SampleRange range = canvas->PlaybackRangeWithin(c.span);
        EXPECT_EQ(range.start, c.cutStart) << c.start << "+" << c.length << " in " << c.span;
        EXPECT_EQ(range.length, c.cutLength) << c.start << "+" << c.length << " in " << c.span;
        // Asking changes nothing; limiting makes the cut range the range.
        EXPECT_EQ(canvas->m_playStart, c.start);
        canvas->LimitPlaybackRange(c.span);
        EXPECT_EQ(canvas->m_playStart, c.cutStart);
        EXPECT_EQ(canvas->m_playLength, c.cutLength);
    }
}

} // namespace
