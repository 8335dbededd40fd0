#include <vector>

#include "CanvasFixture.h"
#include "PitchOverlayRenderer.h"

namespace
{

TEST(ContinuityTest, JoinsVoicedNeighboursBelowTheJumpRatio)
{
    struct Case {
        double a, b;
        bool joined;
    };
    const Case cases[] = {
        {100, 169, true}, {169, 100, true},    {100, 170, false}, {170, 100, false},
        {100, 100, true}, {5, 5, true},        {4.9, 5, false},   {100, 4.9, false},
        {0, 0, false},    {-100, -150, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsContinuousPitch(c.a, c.b), c.joined) << c.a << " / " << c.b;
}

// Tracks over a black 8-frame image on a 204 x 104 canvas: the image is 199
// columns wide with no margin; pitch 800 .. 0 Hz over 100 rows (y(100) = 89,
// y(169) = y(170) = 80); power 0.5 on row 52, 0.3 on row 72.
class OverlayTest : public CanvasTest
{
protected:
    std::vector<double> m_map = std::vector<double>(8 * 4, -100.0);

    myCanvasPanel* ImageCanvas()
    {
        myCanvasPanel* canvas = MakeCanvas(204, 104);
        canvas->DrawFrequencyScale(8000, 0, 4000);
        canvas->DrawTimeFrequency(m_map.data(), 8, 4, 8000, 10000, 0, 4000, -100, 0);
        return canvas;
    }

    static bool AnyInColumn(const wxImage& image, int x, int fromRow, int toRow, const Rgb& colour)
    {
        for (int y = fromRow; y <= toRow; ++y) {
            if (At(image, x, y) == colour)
                return true;
        }
        return false;
    }
};

TEST_F(OverlayTest, EntryByEntryJoinsOnlyContinuousVoicedPairs)
{
    // Entries sit at columns 2, 26, 51, 76, 101, 126, 151, 176.
    const std::vector<double> pitch = {100, 170, 100, 169, 169, 4.9, 169, 169};
    const std::vector<double> power(8, 0.5);
    const std::vector<double> onPitch(8, 0.3);
    myCanvasPanel* canvas = ImageCanvas();
    canvas->DrawPitchOverlay(pitch.data(), 8, 800.0, 0, onPitch.data(), power.data(), nullptr);
    const wxImage image = Picture(canvas);

    // 100 -> 170 Hz: not joined, only the power line.
    EXPECT_FALSE(AnyInColumn(image, 14, 78, 91, kCoral));
    EXPECT_EQ(At(image, 14, 52), kMidnightBlue);
    // 100 -> 169 Hz: joined.
    EXPECT_TRUE(AnyInColumn(image, 63, 82, 88, kCoral));
    // 169 -> 169 Hz: pitch on row 80 over the spring-green power on pitch.
    EXPECT_EQ(At(image, 90, 80), kCoral);
    EXPECT_EQ(At(image, 90, 72), (Rgb{0, 255, 127}));
    EXPECT_EQ(At(image, 90, 52), kMidnightBlue);
    // 169 -> 4.9 Hz breaks pitch and power on pitch; the power line goes on.
    EXPECT_FALSE(AnyInColumn(image, 113, 76, 84, kCoral));
    EXPECT_FALSE(AnyInColumn(image, 113, 68, 76, (Rgb{0, 255, 127})));
    EXPECT_EQ(At(image, 113, 52), kMidnightBlue);
}

TEST_F(OverlayTest, GroupsBecomeBarsOnlyWhenVoicedAndContinuous)
{
    // 800 entries over 199 columns: groups of 4, group k drawn at column
    // trunc((4 k + 2) / 4.0201 + 2): group 10 at 12, 20 at 22, 30 at 32.
    std::vector<double> pitch(800, 100.0);
    std::vector<double> power(800, 0.5);
    pitch[41] = 170; // group 10: the ratio is too large
    power[40] = 0.8;
    power[42] = 0.2;
    pitch[81] = 169;  // group 20: continuous
    pitch[121] = 4.9; // group 30: not voiced throughout
    myCanvasPanel* canvas = ImageCanvas();
    canvas->DrawPitchOverlay(pitch.data(), 800, 800.0, 0, nullptr, power.data(), nullptr);
    const wxImage image = Picture(canvas);

    EXPECT_FALSE(AnyInColumn(image, 12, 81, 87, kCoral));
    EXPECT_EQ(At(image, 12, 50), kMidnightBlue) << "the power bar is drawn for every group";
    EXPECT_TRUE(AnyInColumn(image, 22, 82, 87, kCoral));
    EXPECT_FALSE(AnyInColumn(image, 32, 81, 100, kCoral));
    // Steady groups are single coral pixels on row 89 and power pixels on row 52.
    EXPECT_EQ(At(image, 52, 89), kCoral);
    EXPECT_EQ(At(image, 52, 88), kBlack);
    EXPECT_EQ(At(image, 52, 52), kMidnightBlue);
}

TEST_F(OverlayTest, PitchTicksMarkTheRightEdge)
{
    const std::vector<double> pitch(8, 0.0);
    myCanvasPanel* canvas = ImageCanvas();
    canvas->DrawPitchOverlay(pitch.data(), 8, 800.0, 0, nullptr, nullptr, nullptr);
    const wxImage image = Picture(canvas);
    // 300 Hz: row 104 - 300 * 100 / 800 - 2 = 65, columns W - 5 .. W - 2.
    for (int x = 199; x <= 202; ++x)
        EXPECT_EQ(At(image, x, 65), kCoral) << x;
    EXPECT_NE(At(image, 198, 65), kCoral);
    // 0 Hz has the long tick, to column W - 7.
    EXPECT_EQ(At(image, 197, 102), kCoral);
}

TEST_F(OverlayTest, RedrawAtANewSizeDrawsScaleImageAndTracksAgain)
{
    const std::vector<double> pitch(8, 0.0);
    myCanvasPanel* canvas = ImageCanvas();
    canvas->DrawPitchOverlay(pitch.data(), 8, 800.0, 0, nullptr, nullptr, nullptr);
    canvas->SetSize(304, 104);
    canvas->RedrawDisplayIfResized();
    ASSERT_EQ(canvas->m_camvasBitmap->GetWidth(), 304);
    const wxImage image = Picture(canvas);
    EXPECT_EQ(At(image, 250, 50), kBlack) << "the image over the black plot";
    EXPECT_EQ(At(image, 302, 65), kCoral) << "the pitch ticks at the new right edge";
    EXPECT_EQ(At(image, 150, 2), kBlack) << "row 2 of the plot stays black";
    EXPECT_EQ(At(image, 150, 103), kWhite) << "the white surround";
}

} // namespace
