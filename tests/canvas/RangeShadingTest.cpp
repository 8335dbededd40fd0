/*
 * Tests how a canvas greys a chosen range of columns and draws a play cursor, and how both are put
 * back pixel for pixel. Alongside the pixels, the tests check the saved copies m_archImage and
 * m_lineArchImage and the position fields m_shadeX, m_shadeWidth, m_shadeCanvasWidth and
 * m_cursorX. Most checks compare the bitmap byte for byte with an earlier Picture, 44 x 24 pixels
 * of three bytes each. The cases cover repeated shading, restores with nothing saved, cursors past
 * the picture, resizing, forgetting the shading, the coloured cursor of a time-frequency canvas
 * and selection by samples.
 */
#include <cstring>

#include "CanvasFixture.h"

namespace
{

// A 44 x 24 waveform canvas with 400 silent samples: 10 samples per column,
// the trace on row 12, the cursor for sample p on column p / 10 + 2.
class ShadingTest : public CanvasTest
{
protected:
    // Set in SetUp, after the base fixture's own setup, to the 44 x 24 waveform canvas.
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
    // The end column is excluded, so dragging from 10 to 20 gives m_shadeWidth 10.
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
    // m_shadeCanvasWidth records the width the shading was made at; the resize test relies on it
    // to rescale the range.
    EXPECT_EQ(m_canvas->m_shadeCanvasWidth, 44);
}

TEST_F(ShadingTest, ASecondShadingPutsTheFirstBack)
{
    const wxImage clean = Image();
    Drag(m_canvas, 10, 20);
    // The second drag must first restore columns 10 .. 19, so only 25 .. 29 may differ from the
    // clean picture.
    Drag(m_canvas, 25, 30); // columns 25 .. 29
    const wxImage image = Image();
    for (int x = 0; x < 44; ++x) {
        const bool shaded = x >= 25 && x <= 29;
        EXPECT_EQ(At(image, x, 5), shaded ? kShaded : At(clean, x, 5)) << x;
    }
    m_canvas->RestoreRangeShading();
    // The restore must give back every byte and drop both the saved copy and the position.
    EXPECT_EQ(memcmp(Image().GetData(), clean.GetData(), 44 * 24 * 3), 0);
    EXPECT_EQ(m_canvas->m_archImage, nullptr);
    EXPECT_EQ(m_canvas->m_shadeX, 0);
}

TEST_F(ShadingTest, RestoringWithNothingSavedChangesNoPixel)
{
    const wxImage clean = Image();
    // Neither restore has anything saved yet, so both must leave every byte alone.
    m_canvas->RestoreRangeShading();
    m_canvas->RestorePlayCursorColumn();
    EXPECT_EQ(memcmp(Image().GetData(), clean.GetData(), 44 * 24 * 3), 0);
}

TEST_F(ShadingTest, CursorLeavesNoTrailAndKeepsTheShading)
{
    Drag(m_canvas, 10, 20);
    const wxImage shaded = Image();
    // Steps of 7 samples are 0.7 of a column, so the cursor sometimes stays on its column and
    // sometimes moves one. Each time its whole column must be black, and the column to its left
    // must match the shaded picture, so no old cursor remains.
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
    // Position 420 maps to column 44, one past the last, so the cursor stays on column 22.
    m_canvas->DrawPlayCursor(420); // column 44 = W
    EXPECT_EQ(memcmp(Image().GetData(), before.GetData(), 44 * 24 * 3), 0);
    EXPECT_EQ(m_canvas->m_cursorX, 22);
    // Position 410 maps to column 43, the last column, which is still accepted.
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
    // Moving the cursor to column 23 restores column 22 from the saved copy.
    EXPECT_EQ(At(Image(), 22, 5), kWhite) << "the old column is put back";
}

TEST_F(ShadingTest, RedrawAtANewWidthRescalesTheShading)
{
    Drag(m_canvas, 10, 20); // x 10, 10 columns at width 44
    m_canvas->DrawPlayCursor(300);
    m_canvas->SetSize(88, 24);
    m_canvas->RedrawWaveIfResized();
    // Doubling the width doubles both numbers, 10 -> 20 and 10 -> 20, so columns 20 .. 39 are
    // shaded.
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
    // The cursor had been on column 300 / 10 + 2 = 32. The redraw clears m_cursorX, so the restore
    // that follows writes nothing.
    EXPECT_EQ(m_canvas->m_cursorX, 0);
    m_canvas->RestorePlayCursorColumn();
    EXPECT_EQ(memcmp(Image().GetData(), image.GetData(), 88 * 24 * 3), 0);
}

TEST_F(ShadingTest, NewWaveformForgetsTheShadingWithoutTouchingPixels)
{
    Drag(m_canvas, 10, 20);
    const wxImage shaded = Image();
    // Forgetting drops the saved copy and the position without restoring, so the shaded pixels
    // stay, and a later restore has nothing to put back.
    m_canvas->ForgetRangeShading();
    EXPECT_EQ(m_canvas->m_archImage, nullptr);
    EXPECT_EQ(m_canvas->m_shadeX, 0);
    EXPECT_EQ(memcmp(Image().GetData(), shaded.GetData(), 44 * 24 * 3), 0);
    m_canvas->RestoreRangeShading();
    EXPECT_EQ(memcmp(Image().GetData(), shaded.GetData(), 44 * 24 * 3), 0);
}

} // namespace

// A 44 x 24 lower canvas with a 4-frame map of hop 96 and 16 bins: the plot's
// 40 columns stand for 4 * 96 + 2 * 16 = 416 samples, the cursor for sample p
// lies on column p * 40 / 416 + 2.
TEST_F(ShadingTest, TimeFrequencyCursorIsColouredAndPutsEveryPixelBack)
{
    myCanvasPanel* lower = MakeCanvas(44, 24);
    lower->ResetCanvas();
    std::vector<double> map(4 * 16);
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = -100.0 + static_cast<double>(i % 16) * 6.0;
    lower->DrawTimeFrequency(map.data(), 4, 16, 8000, 96, 0, 4000, -100, 0);
    const wxImage clean = Picture(lower);
    for (const int position : {0, 104, 208, 350}) {
        SCOPED_TRACE(position);
        lower->DrawTimeFrequencyCursor(position);
        // Example: position 208 gives 208 * 40 / 416 + 2 = 22.
        const int x = position * 40 / 416 + 2;
        const wxImage image = Picture(lower);
        // On this canvas the cursor pixel is light red rather than black, and the column after it
        // is untouched.
        EXPECT_EQ(At(image, x, 12), (Rgb{255, 64, 64}));
        EXPECT_EQ(At(image, x + 1, 12), At(clean, x + 1, 12));
    }
    // One restore after four cursors must give back the clean picture, so each move must have
    // restored the column it left.
    lower->RestorePlayCursorColumn();
    EXPECT_EQ(memcmp(Picture(lower).GetData(), clean.GetData(), 44 * 24 * 3), 0);

    // The waveform canvas has no image: nothing changes there.
    const wxImage wave = Image();
    m_canvas->DrawTimeFrequencyCursor(100);
    EXPECT_EQ(memcmp(Image().GetData(), wave.GetData(), 44 * 24 * 3), 0);
}

TEST_F(ShadingTest, SelectingSamplesSetsTheRangeAndShadesItsColumns)
{
    // The range starts on column 100 / 10 + 2 = 12, and its width comes out as 9 columns.
    m_canvas->SelectPlaybackSamples(100, 95); // columns 12 .. 21
    EXPECT_EQ(m_canvas->m_playStart, 100);
    EXPECT_EQ(m_canvas->m_playLength, 95);
    EXPECT_EQ(m_canvas->m_shadeX, 12);
    EXPECT_EQ(m_canvas->m_shadeWidth, 9);
    EXPECT_EQ(At(Image(), 12, 5), kShaded);
    // Past the waveform the range is cut to it.
    m_canvas->SelectPlaybackSamples(380, 100);
    EXPECT_EQ(m_canvas->m_playLength, 20);
    EXPECT_EQ(m_canvas->m_shadeX, 40);
    EXPECT_EQ(At(Image(), 12, 5), kWhite) << "the earlier shading is gone";
}
