/*
 * Orders two names for sorting: digit runs present in both compare by numeric value, other
 * characters one at a time with only A-Z folded to lower case, and when those rules find no
 * difference the plain comparison of the whole strings decides, so distinct names never compare
 * equal.
 */
#include "NaturalOrder.h"

namespace
{

bool IsDigit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}

wxUniChar::value_type Fold(wxUniChar c)
{
    return (c >= 'A' && c <= 'Z') ? c.GetValue() + ('a' - 'A') : c.GetValue();
}

// Compares the digit runs that start at a[i] and b[j] by value and moves both
// positions past them. Any number of digits works: no conversion is made.
int CompareNumbers(const wxString& a, size_t& i, const wxString& b, size_t& j)
{
    // A zero is skipped only while a digit follows it, so "007" and "7" both compare as the run
    // "7", and a lone "0" stays a run of one digit.
    while (i < a.length() && a[i] == '0' && i + 1 < a.length() && IsDigit(a[i + 1]))
        ++i;
    while (j < b.length() && b[j] == '0' && j + 1 < b.length() && IsDigit(b[j + 1]))
        ++j;
    size_t endA = i;
    size_t endB = j;
    while (endA < a.length() && IsDigit(a[endA]))
        ++endA;
    while (endB < b.length() && IsDigit(b[endB]))
        ++endB;
    // Without leading zeros the longer run is the larger number; equal lengths compare digit by
    // digit, e.g. "12" against "9" gives 2 - 1 = 1.
    int result = static_cast<int>(endA - i) - static_cast<int>(endB - j);
    if (result == 0)
        result = a.compare(i, endA - i, b, j, endB - j);
    i = endA;
    j = endB;
    return result;
}

} // namespace

int NaturalCompare(const wxString& a, const wxString& b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.length() && j < b.length()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const int numbers = CompareNumbers(a, i, b, j);
            if (numbers != 0)
                return numbers;
            continue;
        }
        const auto ca = Fold(a[i]);
        const auto cb = Fold(b[j]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One name ran out first: "a1" is less than "a1b".
    if (i < a.length() || j < b.length())
        return i < a.length() ? 1 : -1;
    // Same by the rules above, as "File07" and "file7", so the code-unit comparison of the whole
    // strings gives the fixed order.
    return a.compare(b);
}
