/*
 * Checks DigitReading, which turns a folded token written with digits into a tagged reading such
 * as "n:20", "o:3", "$:3.5", "t:7:45" or "%:10", and IsNumberReading, which tells such readings
 * from plain words.
 */
#include <string>

#include <gtest/gtest.h>

#include "NumberWords.h"

namespace
{

TEST(NumberWords, DigitsReadAsOneValue)
{
    const struct {
        const char* folded;
        const char* reading;
    } cases[] = {
        {"20", "n:20"},     {"007", "n:7"},      {"1,000", "n:1000"}, {"1,250,000", "n:1250000"},
        {"3.50", "n:3.5"},  {"2.0", "n:2"},      {"0.5", "n:0.5"},    {"3rd", "o:3"},
        {"21st", "o:21"},   {"$3.50", "$:3.5"},  {"$3", "$:3"},       {"£5", "£:5"},
        {"7:45", "t:7:45"}, {"07:05", "t:7:05"}, {"10%", "%:10"},     {"12.5%", "%:12.5"},
        {"1990s", ""},      {"abc123", ""},      {"word", ""},        {"7:4", ""},
    };
    // An empty reading means the token is not read as a number. This covers "1990s", letters mixed
    // with digits, and a time whose minute field has one digit ("7:4").
    for (const auto& c : cases)
        EXPECT_EQ(DigitReading(c.folded), c.reading) << c.folded;
}

TEST(NumberWords, ReadingsNameNumbersOnly)
{
    EXPECT_TRUE(IsNumberReading("n:20"));
    EXPECT_TRUE(IsNumberReading("£:5"));
    EXPECT_TRUE(IsNumberReading("t:7:45"));
    EXPECT_FALSE(IsNumberReading("twenty"));
    EXPECT_FALSE(IsNumberReading("x:1"));
}

} // namespace
