#include "ShadowingContours.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Pitch frames every 10 ms at 8 kHz (80 samples); display frames 160 samples
// apart and 320 wide, so display frame j is centred on sample 160 j + 160.
VoiceAnalysis Model()
{
    VoiceAnalysis model;
    model.sampleRate = 8000;
    model.pitchHopSeconds = 0.01;
    model.pitchHz = {200.0, 0.0, 220.0, 0.0, 240.0};
    return model;
}

const ShadowingContours::Grid kGrid{3, 160, 320};

std::vector<double> Line(const double* values, int count)
{
    return values ? std::vector<double>(values, values + count) : std::vector<double>();
}

TEST(ShadowingContours, BothLinesLieOnTheDisplaysFramesFromTheRangeStart)
{
    ShadowingContours contours;
    EXPECT_FALSE(contours.BelongTo("a.wav"));
    // The model starts at sample 160: display centres fall on its frames 0, 2, 4.
    ASSERT_TRUE(contours.Place(Model(), {100.0, 0.0, 110.0, 0.0, 120.0}, 160, kGrid, "a.wav"));

    EXPECT_EQ(Line(contours.Own(), contours.OwnFrames()), (std::vector<double>{100, 110, 120}));
    EXPECT_EQ(Line(contours.Model(), contours.ModelFrames()), (std::vector<double>{200, 220, 240}));
    EXPECT_TRUE(contours.BelongTo("a.wav"));
    EXPECT_FALSE(contours.BelongTo("b.wav"));
}

TEST(ShadowingContours, HiddenLinesAreHandedAsNothingAndComeBackWhenShown)
{
    ShadowingContours contours;
    ASSERT_TRUE(contours.Place(Model(), Model().pitchHz, 160, kGrid, "a.wav"));

    contours.SetShown(false);
    EXPECT_EQ(contours.Own(), nullptr);
    EXPECT_EQ(contours.Model(), nullptr);
    // The display keeps the counts, so it never reads arrays of another size.
    EXPECT_EQ(contours.OwnFrames(), 3);
    EXPECT_EQ(contours.ModelFrames(), 3);
    EXPECT_TRUE(contours.BelongTo("a.wav"));

    contours.SetShown(true);
    EXPECT_EQ(Line(contours.Own(), contours.OwnFrames()), (std::vector<double>{200, 220, 240}));
}

TEST(ShadowingContours, AGridWithoutFramesKeepsTheLinesBefore)
{
    ShadowingContours contours;
    ASSERT_TRUE(contours.Place(Model(), Model().pitchHz, 160, kGrid, "a.wav"));
    for (const ShadowingContours::Grid& empty :
         {ShadowingContours::Grid{0, 160, 320}, ShadowingContours::Grid{3, 0, 320}}) {
        EXPECT_FALSE(contours.Place(Model(), {}, 0, empty, "b.wav"));
        EXPECT_TRUE(contours.BelongTo("a.wav"));
        EXPECT_EQ(contours.OwnFrames(), 3);
    }
}

} // namespace
