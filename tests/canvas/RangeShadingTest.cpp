#include <cstring>

#include "CanvasFixture.h"

namespace
{

// A 44 x 24 waveform canvas with 400 silent samples: 10 samples per column,
// the trace on row 12, the cursor for sample p on column p / 10 + 2.
class ShadingTest : public CanvasTest
{
protected:
    myCanvasPanel* m_canvas = nullptr;

    void SetUp() override
    {
        CanvasTest::SetUp();
        m_canvas = WaveCanvas(44, 24, 400);
    }
    wxImage Image() const { return Picture(m_canvas); }
};

TEST_F(ShadingTest, ShadingGreysWhiteAndKeepsBlack)
{
    Drag(m_canvas, 10, 20); // columns 10 .. 19
    const wxImage image = Image();
    EXPECT_EQ(At(image, 12, 5), kShaded);
    EXPECT_EQ(At(image, 19, 5), kShaded);
    EXPECT_EQ(At(image, 12, 0), kShaded) << "the margin is greyed too";
    EXPECT_EQ(At(image, 12, 12), kBlack) << "the trace stays black";
    EXPECT_EQ(At(image, 12, 2), kBlack) << "the frame stays black";
    EXPECT_EQ(At(image, 9, 5), kWhite);
    EXPECT_EQ(At(image, 20, 5), kWhite);
    EXPECT_EQ(m_canvas->m_shadeX, 10);
    EXPECT_EQ(m_canvas->m_shadeWidth, 10);
    EXPECT_EQ(m_canvas->m_shadeCanvasWidth, 44);
}

TEST_F(ShadingTest, ASecondShadingPutsTheFirstBack)
{
    const wxImage clean = Image();
    Drag(m_canvas, 10, 20);
    Drag(m_canvas, 25, 30); // columns 25 .. 29
    const wxImage image = Image();
    for (int x = 0; x < 44; ++x) {
        const bool shaded = x >= 25 && x <= 29;
        EXPECT_EQ(At(image, x, 5), shaded ? kShaded : At(clean, x, 5)) << x;
    }
    m_canvas->RestoreRangeShading();
    EXPECT_EQ(memcmp(Image().GetData(), clean.GetData(), 44 * 24 * 3), 0);
    EXPECT_EQ(m_canvas->m_archImage, nullptr);
    EXPECT_EQ(m_canvas->m_shadeX, 0);
}

TEST_F(ShadingTest, RestoringWithNothingSavedChangesNoPixel)
{
    const wxImage clean = Image();
    m_canvas->RestoreRangeShading();
    m_canvas->RestorePlayCursorColumn();
    EXPECT_EQ(memcmp(Image().GetData(), clean.GetData(), 44 * 24 * 3), 0);
}

TEST_F(ShadingTest, CursorLeavesNoTrailAndKeepsTheShading)
{
    Drag(m_canvas, 10, 20);
    const wxImage shaded = Image();
    for (int position = 0; position < 400; position += 7) {
        m_canvas->DrawPlayCursor(position);
        const int x = position / 10 + 2;
        const wxImage image = Image();
        for (int y = 0; y < 24; ++y)
            ASSERT_EQ(At(image, x, y), kBlack) << x << "," << y;
        if (x > 2) {
            ASSERT_EQ(At(image, x - 1, 5), At(shaded, x - 1, 5)) << x;
        }
    }
    EXPECT_EQ(m_canvas->m_cursorWidth, 1);
    m_canvas->RestorePlayCursorColumn();
    EXPECT_EQ(memcmp(Image().GetData(), shaded.GetData(), 44 * 24 * 3), 0);
    EXPECT_EQ(m_canvas->m_lineArchImage, nullptr);
    EXPECT_EQ(m_canvas->m_cursorX, 0);
}

TEST_F(ShadingTest, CursorPastTheRightEdgeChangesNothing)
{
    m_canvas->DrawPlayCursor(200); // column 22
    const wxImage before = Image();
    m_canvas->DrawPlayCursor(420); // column 44 = W
    EXPECT_EQ(memcmp(Image().GetData(), before.GetData(), 44 * 24 * 3), 0);
    EXPECT_EQ(m_canvas->m_cursorX, 22);
    m_canvas->DrawPlayCursor(410); // column 43, the last one
    EXPECT_EQ(m_canvas->m_cursorX, 43);
}

TEST_F(ShadingTest, CursorAfterTheWindowGrewStaysInsideTheOldPicture)
{
    m_canvas->DrawPlayCursor(200); // column 22
    m_canvas->SetSize(88, 40);     // no redraw yet: the picture is still 44 x 24
    const wxImage before = Image();
    m_canvas->DrawPlayCursor(400); // column 86 of the window, beyond the picture
    EXPECT_EQ(memcmp(Image().GetData(), before.GetData(), 44 * 24 * 3), 0);
    EXPECT_EQ(m_canvas->m_cursorX, 22);
    m_canvas->DrawPlayCursor(100); // column 23 of the window
    EXPECT_EQ(m_canvas->m_cursorX, 23);
    EXPECT_EQ(At(Image(), 22, 5), kWhite) << "the old column is put back";
}

TEST_F(ShadingTest, RedrawAtANewWidthRescalesTheShading)
{
    Drag(m_canvas, 10, 20); // x 10, 10 columns at width 44
    m_canvas->DrawPlayCursor(300);
    m_canvas->SetSize(88, 24);
    m_canvas->RedrawWaveIfResized();
    EXPECT_EQ(m_canvas->m_shadeX, 20);
    EXPECT_EQ(m_canvas->m_shadeWidth, 20);
    EXPECT_EQ(m_canvas->m_shadeCanvasWidth, 88);
    const wxImage image = Image();
    EXPECT_EQ(At(image, 19, 5), kWhite);
    EXPECT_EQ(At(image, 20, 5), kShaded);
    EXPECT_EQ(At(image, 39, 5), kShaded);
    EXPECT_EQ(At(image, 40, 5), kWhite);
    // The new picture has no cursor, and the old cursor column is not put
    // back into it later.
    EXPECT_EQ(At(image, 32, 5), kShaded);
    EXPECT_EQ(m_canvas->m_cursorX, 0);
    m_canvas->RestorePlayCursorColumn();
    EXPECT_EQ(memcmp(Image().GetData(), image.GetData(), 88 * 24 * 3), 0);
}

TEST_F(ShadingTest, NewWaveformForgetsTheShadingWithoutTouchingPixels)
{
    Drag(m_canvas, 10, 20);
    const wxImage shaded = Image();
    m_canvas->ForgetRangeShading();
    EXPECT_EQ(m_canvas->m_archImage, nullptr);
    EXPECT_EQ(m_canvas->m_shadeX, 0);
    EXPECT_EQ(memcmp(Image().GetData(), shaded.GetData(), 44 * 24 * 3), 0);
    m_canvas->RestoreRangeShading();
    EXPECT_EQ(memcmp(Image().GetData(), shaded.GetData(), 44 * 24 * 3), 0);
}

} // namespace
