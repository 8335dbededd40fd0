#include <gtest/gtest.h>

#include "GradedCheck.h"
#include "GradingSession.h"

namespace
{

TEST(GradingSession, HintsGrowOneLetterAtATimeUntilTheMissingWordsAreWhole)
{
    GradingSession session;
    EXPECT_EQ(session.AskHint(), GradingSession::Hint::NoCheck);
    EXPECT_TRUE(session.Hints().empty());

    // "the" and "cat" typed, "big" (3 letters) missing.
    session.Keep(GradeDictation("the big cat", "the cat"));
    ASSERT_TRUE(session.Result());
    EXPECT_EQ(session.HintPresses(), 0);
    for (int press = 1; press <= 3; ++press) {
        EXPECT_EQ(session.AskHint(), GradingSession::Hint::OneMore) << press;
        EXPECT_EQ(session.HintPresses(), press);
    }
    EXPECT_EQ(session.Hints(), HintLetters(*session.Result(), 3));
    // Whole: asking again changes nothing.
    EXPECT_EQ(session.AskHint(), GradingSession::Hint::AllShown);
    EXPECT_EQ(session.HintPresses(), 3);

    // A new check starts without hints; another lesson keeps nothing.
    session.Keep(GradeDictation("the big cat", "the"));
    EXPECT_EQ(session.HintPresses(), 0);
    session.Forget();
    EXPECT_FALSE(session.Result());
    EXPECT_EQ(session.AskHint(), GradingSession::Hint::NoCheck);
}

} // namespace
