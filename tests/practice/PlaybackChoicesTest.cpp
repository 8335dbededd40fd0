/*
 * Tests how PlaybackChoices restores stored settings, steps its speed, checks repeat counts and
 * cycles pauses, and what its status and position strings show; also tests how PhraseNavigator
 * moves through phrase ranges and stops at either end.
 */
#include "PlaybackChoices.h"

#include <gtest/gtest.h>

#include "PhraseNavigator.h"

TEST(PlaybackChoices, StoredValuesOutOfRangeFallBackToDefaults)
{
    struct Case {
        long speed, repeats, pause;
        int wantSpeed, wantRepeats;
        PlaybackChoices::Pause wantPause;
    };
    using P = PlaybackChoices::Pause;
    // Speeds 50 and 80, repeats 0 and 3 and pause codes 1 and 2 are kept; anything else falls back
    // to 100 %, one repeat and no pause, including 85, which lies between the 10 % steps.
    const Case cases[] = {
        {80, 3, 1, 80, 3, P::OneSecond}, {50, 0, 2, 50, 0, P::AsLongAsTheRange},
        {40, 4, 3, 100, 1, P::None},     {85, -1, -1, 100, 1, P::None},
        {110, 6, 7, 100, 1, P::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.repeats << " " << c.pause);
        const PlaybackChoices choices = PlaybackChoices::FromStored(c.speed, c.repeats, c.pause);
        EXPECT_EQ(choices.SpeedPercent(), c.wantSpeed);
        EXPECT_EQ(choices.Repeats(), c.wantRepeats);
        EXPECT_EQ(choices.PauseKind(), c.wantPause);
    }
}

TEST(PlaybackChoices, SpeedStepsStopAtTheirLimitsAndPauseCycles)
{
    PlaybackChoices choices;
    // The default speed of 100 % is already the top, so Faster refuses.
    EXPECT_FALSE(choices.Faster());
    int steps = 0;
    while (choices.Slower())
        ++steps;
    // Five steps of 10 % from 100 reach the 50 % floor.
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(choices.SpeedPercent(), 50);
    EXPECT_TRUE(choices.Faster());
    EXPECT_EQ(choices.SpeedPercent(), 60);

    // A count of 4 is refused and leaves the repeat count at 1; kUntilStopped is accepted.
    EXPECT_FALSE(choices.SetRepeats(4));
    EXPECT_EQ(choices.Repeats(), 1);
    EXPECT_TRUE(choices.SetRepeats(PlaybackChoices::kUntilStopped));

    EXPECT_EQ(choices.StatusText(), "速さ 60 %  繰り返し 停止まで  間 なし");
    // Pauses cycle None, OneSecond, AsLongAsTheRange, then back to None.
    choices.CyclePause();
    choices.SetRepeats(3);
    EXPECT_EQ(choices.StatusText(), "速さ 60 %  繰り返し 3 回  間 1 秒");
    choices.CyclePause();
    EXPECT_EQ(choices.PauseKind(), PlaybackChoices::Pause::AsLongAsTheRange);
    choices.CyclePause();
    EXPECT_EQ(choices.PauseKind(), PlaybackChoices::Pause::None);
}

TEST(PlaybackChoices, PositionTextHasTwoDecimals)
{
    // Each time is rounded to two decimals, so 9.979 becomes 9.98; the range is written with an en
    // dash.
    EXPECT_EQ(PositionText(1.234, 0.8, 2.4, 9.979), "1.23 s  [0.80–2.40]  / 9.98 s");
}

TEST(PhraseNavigator, FirstStepTakesPhraseOneAndTheEndsStay)
{
    PhraseNavigator navigator;
    EXPECT_EQ(navigator.Move(+1), PhraseNavigator::Step::NoPhrases);
    navigator.Reset({{0, 100}, {200, 300}, {400, 500}});
    EXPECT_FALSE(navigator.HasCurrent());
    // Either direction starts at the first phrase.
    EXPECT_EQ(navigator.Move(-1), PhraseNavigator::Step::Moved);
    EXPECT_EQ(navigator.CurrentIndex(), 0);
    // At either end the index stays put, and the step reports AtFirst or AtLast.
    EXPECT_EQ(navigator.Move(-1), PhraseNavigator::Step::AtFirst);
    EXPECT_EQ(navigator.Move(+1), PhraseNavigator::Step::Moved);
    EXPECT_EQ(navigator.Move(+1), PhraseNavigator::Step::Moved);
    EXPECT_EQ(navigator.Current().start, 400);
    EXPECT_EQ(navigator.Move(+1), PhraseNavigator::Step::AtLast);
    EXPECT_EQ(navigator.CurrentIndex(), 2);
    // A new recording starts over.
    navigator.Reset({{0, 100}});
    EXPECT_FALSE(navigator.HasCurrent());
}
