#include <vector>

#include "CanvasFixture.h"
#include "TimeFrequencyRenderer.h"

namespace
{

using TimeFrequencyTest = CanvasTest;

TEST(ImageSpanTest, CentresTheImageInThePlot)
{
    struct Case {
        int frames, hop, bins, plotWidth, width, margin;
    };
    const Case cases[] = {
        {853, 512, 2048, 1000, 990, 5}, // 10 s at 44.1 kHz on a 1004-wide canvas
        {2, 16, 4, 5, 4, 0},
        {853, 512, 2048, 0, 0, 0},
        {0, 512, 2048, 1000, 0, 0},
        // Products far beyond 32 bits still give the right width.
        {2000000, 4096, 2048, 30000, 29999, 0},
    };
    for (const Case& c : cases) {
        const ImageSpan span = TimeFrequencyImageSpan(c.frames, c.hop, c.bins, c.plotWidth);
        EXPECT_EQ(span.width, c.width) << c.frames << " frames, plot " << c.plotWidth;
        EXPECT_EQ(span.margin, c.margin) << c.frames << " frames, plot " << c.plotWidth;
    }
}

TEST(ScaleRowTest, UsesSixtyFourBitProducts)
{
    EXPECT_EQ(ScaleRow(0, 0, 500, 104), 102);
    EXPECT_EQ(ScaleRow(500, 0, 500, 104), 2);
    // (v - lo) * (H - 4) exceeds 2^31 here.
    EXPECT_EQ(ScaleRow(90000, 0, 100000, 100004), 10002);
}

// Frequency ticks on a 44 x 104 canvas (plot height 100): value v is on row
// 102 - (v - lo) * 100 / (hi - lo). Short ticks cover columns 2 .. 5, long
// ones 2 .. 7.
TEST_F(TimeFrequencyTest, FrequencyTicksFallOnTheirRows)
{
    struct Case {
        int sampleRate, low, high;
        std::vector<int> shortRows;
        std::vector<int> longRows;
    };
    const Case cases[] = {
        {44100, 0, 500, {102, 82, 62, 42, 22}, {102}},   // every 100 Hz
        {44100, 0, 10000, {102, 92, 82, 12}, {102, 52}}, // every 1000 Hz, long at 5000
        {20000, 0, 30000, {102, 92, 82, 12}, {102, 52}}, // cut at 10000 Hz
        {44100, 250, 750, {92, 72, 52, 32}, {}},         // 300 .. 700 Hz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high << " Hz");
        myCanvasPanel* canvas = MakeCanvas(44, 104);
        canvas->DrawFrequencyScale(c.sampleRate, c.low, c.high);
        const wxImage image = Picture(canvas);
        for (int y : c.shortRows)
            EXPECT_EQ(At(image, 5, y), kWhite) << y;
        for (int y : c.longRows) {
            EXPECT_EQ(At(image, 7, y), kWhite) << y;
            if (y != 102) { // row H - 2 is the bottom axis
                EXPECT_EQ(At(image, 8, y), kBlack) << y;
            }
        }
        // A short tick that is not also long ends at column 5.
        EXPECT_EQ(At(image, 6, c.shortRows[1]), kBlack);
        EXPECT_EQ(At(image, 5, 101), kBlack);
        // The axes: the left one up to row 3, the bottom one on row H - 2.
        EXPECT_EQ(At(image, 2, 3), kWhite);
        EXPECT_EQ(At(image, 30, 102), kWhite);
        EXPECT_EQ(At(image, 30, 100), kBlack);
        EXPECT_EQ(At(image, 1, 50), kWhite);
    }
}

TEST_F(TimeFrequencyTest, AnEmptyRangeLeavesTheBlackPlotAlone)
{
    myCanvasPanel* canvas = MakeCanvas(44, 104);
    canvas->DrawFrequencyScale(44100, 500, 500);
    const wxImage image = Picture(canvas);
    EXPECT_EQ(At(image, 2, 50), kBlack);
    EXPECT_EQ(At(image, 5, 101), kBlack);
    EXPECT_EQ(At(image, 5, 102), kWhite);
}

// A 2-frame, 4-bin map on a 9 x 12 canvas: hop 16 gives an image 4 columns
// wide (frames at t = 0, 0.5, 1, 1.5) with no margin; 800 Hz sampling and
// the range 0 .. 400 Hz give 100 Hz per bin and 2 rows per bin. Image column
// i is bitmap column 2 + i, row j is bitmap row 10 - j.
class TinyMapTest : public CanvasTest
{
protected:
    std::vector<double> m_map = {-100, -50,  0,    10, // frame 0
                                 -100, -100, -100, -100};

    wxImage Draw(double bottom, double top)
    {
        myCanvasPanel* canvas = MakeCanvas(9, 12);
        canvas->DrawFrequencyScale(800, 0, 400);
        canvas->DrawTimeFrequency(m_map.data(), 2, 4, 800, 16, 0, 400, bottom, top);
        return Picture(canvas);
    }
};

TEST_F(TinyMapTest, GreyFollowsTheInterpolatedLevel)
{
    const wxImage image = Draw(-100, 0);
    struct Case {
        int column, row, grey;
    };
    const Case cases[] = {
        {2, 10, 0},  // frame 0, bin 0: the bottom level is black
        {2, 6, 255}, // frame 0, bin 2: the top level is white
        {2, 4, 255}, // frame 0, bin 3: above the top level, clipped
        {2, 9, 63},  // bins 0 and 1 half way: -75 dB
        {3, 6, 127}, // frames 0 and 1 half way at bin 2: -50 dB
        {3, 7, 95},  // half way in both: (-25 + -100) / 2 = -62.5 dB
        {5, 6, 0},   // t = 1.5 stays on the last frame
    };
    for (const Case& c : cases) {
        EXPECT_EQ(At(image, c.column, c.row), (Rgb{c.grey, c.grey, c.grey}))
            << c.column << "," << c.row;
    }
    EXPECT_EQ(At(image, 6, 8), kBlack) << "beyond the image the plot stays black";
}

TEST_F(TinyMapTest, EqualLevelsMakeEverythingAboveThemWhite)
{
    const wxImage image = Draw(-50, -50);
    EXPECT_EQ(At(image, 2, 6), kWhite);  //   0 dB
    EXPECT_EQ(At(image, 2, 8), kBlack);  // -50 dB, equal to the level
    EXPECT_EQ(At(image, 2, 10), kBlack); // -100 dB
}

TEST_F(TinyMapTest, ARangeAboveHalfTheSamplingRateDrawsNoImage)
{
    myCanvasPanel* canvas = MakeCanvas(9, 12);
    canvas->DrawFrequencyScale(800, 500, 900);
    canvas->DrawTimeFrequency(m_map.data(), 2, 4, 800, 16, 500, 900, -100, 0);
    EXPECT_EQ(canvas->m_displayMode, 2);
    const wxImage image = Picture(canvas);
    for (int y = 3; y <= 9; ++y)
        EXPECT_EQ(At(image, 3, y), kBlack) << y;
}

TEST_F(TimeFrequencyTest, WorkedExampleImageCoversColumns7To996)
{
    // 853 frames of 2048 bins, all at the top level, on a 1004-wide canvas.
    const std::vector<double> map(853 * 2048, 0.0);
    myCanvasPanel* canvas = MakeCanvas(1004, 60);
    canvas->DrawFrequencyScale(44100, 0, 8000);
    canvas->DrawTimeFrequency(map.data(), 853, 2048, 44100, 512, 0, 8000, -100, 0);
    const wxImage image = Picture(canvas);
    EXPECT_EQ(At(image, 6, 30), kBlack);
    EXPECT_EQ(At(image, 7, 30), kWhite);
    EXPECT_EQ(At(image, 996, 30), kWhite);
    EXPECT_EQ(At(image, 997, 30), kBlack);
    // Rows 3 .. H - 2 are image, row 2 stays black.
    EXPECT_EQ(At(image, 500, 3), kWhite);
    EXPECT_EQ(At(image, 500, 58), kWhite);
    EXPECT_EQ(At(image, 500, 2), kBlack);
}

} // namespace
