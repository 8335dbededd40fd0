/*
 * Checks that NaturalLess orders names by the numeric value of their digit runs, and that
 * NaturalCompare is a strict total order even for names that differ only in case, in leading zeros
 * or by a suffix.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "NaturalOrder.h"

namespace
{

TEST(NaturalOrder, SortsDigitsAsNumbers)
{
    const std::vector<wxString> sorted = {
        "a",       "b2c9",     "b2c10",     "lesson1",  "lesson01a", "lesson2",
        "Lesson3", "lesson10", "lesson10a", "lesson11", "x9",        "x12345678901234567890",
    };
    std::vector<wxString> names = sorted;
    std::reverse(names.begin(), names.end());
    // The reverse and then the rotate leave the names in neither sorted nor reversed order, so the
    // sort must move entries in both directions.
    std::rotate(names.begin(), names.begin() + 5, names.end());
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, sorted);
}

TEST(NaturalOrder, IsAStrictOrder)
{
    // "a1", "A1", "a01" and "a001" have equal numbers, yet the checks below require a zero result
    // only for identical strings.
    const wxString names[] = {"a1", "A1", "a01", "a001", "a1b", "a", "", "1", "01", "b"};
    for (const wxString& a : names) {
        EXPECT_EQ(NaturalCompare(a, a), 0) << a;
        for (const wxString& b : names) {
            const int ab = NaturalCompare(a, b);
            const int ba = NaturalCompare(b, a);
            EXPECT_EQ(ab<0, ba> 0) << a << " " << b;
            EXPECT_EQ(ab == 0, a == b) << a << " " << b;
        }
    }
}

} // namespace
