// Canvases on a HiDPI screen (run with GDK_SCALE=2; skipped at scale 1): the
// picture has the screen's pixels and is laid out as at scale 1.
#include <cstring>

#include "CanvasFixture.h"

namespace
{

class HiDpiTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        m_frame->Show();
        PumpEvents(20);
        if (m_frame->GetContentScaleFactor() < 2.0)
            GTEST_SKIP() << "needs a screen of scale 2 (GDK_SCALE=2)";
    }
};

} // namespace

TEST_F(HiDpiTest, PicturesHaveTwiceTheWindowsPixelsAndMatchTheWindow)
{
    const std::vector<double> data(64, -50.0);
    myCanvasPanel* wave = WaveCanvas(44, 24, 400);
    myCanvasPanel* display = MakeCanvas(60, 40);
    display->m_memoMode = 1;
    display->DrawTimeFrequency(data.data(), 4, 16, 8000, 512, 0, 4000, -100, 0);
    for (myCanvasPanel* canvas : {wave, display}) {
        const wxBitmap* shown = canvas->m_camvasBitmap.get();
        EXPECT_EQ(shown->GetScaleFactor(), 2.0);
        EXPECT_EQ(shown->GetWidth(), 2 * canvas->GetSize().x);
        EXPECT_EQ(shown->GetHeight(), 2 * canvas->GetSize().y);
        // The picture fits its window: no redraw is asked for, none is made.
        EXPECT_FALSE(canvas->IsSizeChanged());
        PumpEvents(3 * myCanvasPanel::kResizeSettleMs);
        EXPECT_EQ(canvas->m_camvasBitmap.get(), shown);
    }
}

TEST_F(HiDpiTest, ShadingAndCursorCoverWholeWindowColumns)
{
    myCanvasPanel* canvas = WaveCanvas(44, 24, 400);
    const wxImage clean = Picture(canvas);
    const int row = 10; // window row 5, white before
    ASSERT_EQ(At(clean, 40, row), kWhite);

    Drag(canvas, 10, 20);        // window columns 10 .. 19
    canvas->DrawPlayCursor(300); // window column 32
    const wxImage image = Picture(canvas);
    for (int x = 0; x < 88; ++x) {
        const bool shaded = x >= 20 && x <= 39;
        const bool cursor = x == 64 || x == 65;
        EXPECT_EQ(At(image, x, row), cursor ? kBlack : shaded ? kShaded : At(clean, x, row)) << x;
    }
    canvas->RestorePlayCursorColumn();
    canvas->RestoreRangeShading();
    EXPECT_EQ(std::memcmp(Picture(canvas).GetData(), clean.GetData(), 88 * 48 * 3), 0);
}
