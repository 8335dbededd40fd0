#include <vector>

#include "CanvasFixture.h"

namespace
{

using WaveTest = CanvasTest;

// Plot 20 x 16 (W = 24, H = 20), samples from -1000 to 1000: 125 per row,
// y(v) = 10 - v / 125, so 1000 lies on row 2 and -1000 on row H - 2 = 18.
constexpr int kW = 24;
constexpr int kH = 20;

TEST_F(WaveTest, MinMaxStrokesReachFromTheMinimumRowToTheMaximum)
{
    // 100 samples over 20 columns: groups of S = 5, drawn at the group
    // starting at i, column trunc((i - 2) / 5 + 2).
    std::vector<double> s(100, 0.0);
    s[12] = 1000; // group 10 .. 14, drawn when i = 15 reaches it: column 4
    s[13] = -1000;
    s[20] = 500;   // group 20 .. 24 at column 6: stroke from y(0) = 10 to y(500) = 6
    s[97] = -1000; // the last partial group (95 .. 99) is not drawn
    myCanvasPanel* canvas = MakeCanvas(kW, kH);
    canvas->DrawWave(s.data(), 100, 1000, -1000);
    const wxImage image = Picture(canvas);

    // From the minimum's row 18 up to, not including, the maximum's row 2.
    for (int y = 3; y <= 18; ++y)
        EXPECT_EQ(At(image, 4, y), kBlack) << y;
    for (int y = 7; y <= 10; ++y)
        EXPECT_EQ(At(image, 6, y), kBlack) << y;
    EXPECT_EQ(At(image, 6, 6), kWhite);
    EXPECT_EQ(At(image, 6, 11), kWhite);
    // Constant groups are single pixels on row 10.
    EXPECT_EQ(At(image, 8, 10), kBlack);
    EXPECT_EQ(At(image, 8, 9), kWhite);
    EXPECT_EQ(At(image, 8, 11), kWhite);
    // The partial group would have reached row 18 below the frame.
    EXPECT_EQ(At(image, 21, 18), kWhite);
    EXPECT_EQ(At(image, 20, 18), kWhite);
}

TEST_F(WaveTest, FewSamplesPerColumnAreJoinedSampleBySample)
{
    // 10 samples over 20 columns: sample i at column trunc(2 i + 2).
    const std::vector<double> s = {0, 0, 0, 1000, 1000, 1000, -1000, -1000, 0, 0};
    myCanvasPanel* canvas = MakeCanvas(kW, kH);
    canvas->DrawWave(s.data(), 10, 1000, -1000);
    const wxImage image = Picture(canvas);
    // Level runs: 0 on row 10 (columns 2 .. 5), the maximum on row 2, the
    // minimum on row 18 (columns 14 .. 15).
    for (int x = 2; x <= 5; ++x)
        EXPECT_EQ(At(image, x, 10), kBlack) << x;
    EXPECT_EQ(At(image, 14, 18), kBlack);
    EXPECT_EQ(At(image, 15, 18), kBlack);
    EXPECT_EQ(At(image, 17, 18), kWhite);
    // Frame and margin stay as they were.
    EXPECT_EQ(At(image, 10, 1), kWhite);
}

TEST_F(WaveTest, ASingleSamplePeakAndValleyReachTheirRows)
{
    // Sample i at column 2 i + 2; with top 2000 and bottom -2000 (250 per
    // row) 1000 lies on row 6 and -1000 on row 14, inside the frame.
    const std::vector<double> s = {0, 0, 0, 1000, 0, -1000, 0, 0, 0, 0};
    myCanvasPanel* canvas = MakeCanvas(kW, kH);
    canvas->DrawWave(s.data(), 10, 2000, -2000);
    const wxImage image = Picture(canvas);
    EXPECT_EQ(At(image, 8, 6), kBlack) << "the peak";
    EXPECT_EQ(At(image, 8, 5), kWhite);
    EXPECT_EQ(At(image, 12, 14), kBlack) << "the valley";
    EXPECT_EQ(At(image, 12, 15), kWhite);
}

// Spectrum plot 20 x 20 (W = H = 24), bins 0 .. 20 over 20 columns, levels
// -100 .. 0 dB at 5 dB per row, drawn two rows low: row(db) = 4 - db / 5.
TEST_F(WaveTest, SpectrumCurveLiesTwoRowsBelowTheLevelScale)
{
    std::vector<double> spectrum(40, -100.0);
    for (int i = 0; i <= 9; ++i)
        spectrum[i] = -50; // row 14, columns 2 .. 10
    for (int i = 12; i <= 15; ++i)
        spectrum[i] = 0; // row 4, columns 14 .. 16
    myCanvasPanel* canvas = MakeCanvas(24, 24);
    canvas->ResetCanvas();
    canvas->DrawSpectrum(spectrum.data(), 40, 0, 20, -100, 0);
    const wxImage image = Picture(canvas);

    EXPECT_EQ(At(image, 2, 2), kMidnightBlue);
    EXPECT_EQ(At(image, 21, 21), kMidnightBlue);
    EXPECT_EQ(At(image, 12, 8), kBlack);
    for (int x = 3; x <= 10; ++x) {
        EXPECT_EQ(At(image, x, 14), kMidnightBlue) << x;
        EXPECT_EQ(At(image, x, 13), kBlack) << x;
        EXPECT_EQ(At(image, x, 15), kBlack) << x;
    }
    for (int x = 14; x <= 16; ++x)
        EXPECT_EQ(At(image, x, 4), kMidnightBlue) << x;
    EXPECT_EQ(At(image, 15, 3), kBlack);
    // -100 dB falls on row H = 24, outside the bitmap: nothing at row 21 .. 23
    // of the columns 18 .. 20.
    EXPECT_EQ(At(image, 19, 20), kBlack);
    EXPECT_EQ(At(image, 19, 23), kWhite);
}

TEST_F(WaveTest, EmptySpectrumLeavesOnlyTheFramedBlackArea)
{
    myCanvasPanel* canvas = MakeCanvas(24, 24);
    canvas->ResetCanvas();
    canvas->DrawSpectrum(nullptr, 0, 0, 20, -100, 0);
    const wxImage image = Picture(canvas);
    EXPECT_EQ(At(image, 2, 10), kMidnightBlue);
    for (int y = 3; y <= 20; ++y)
        EXPECT_EQ(At(image, 12, y), kBlack) << y;
}

} // namespace
