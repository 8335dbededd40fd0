#pragma once

#include <wx/string.h>

// Orders names the way a file manager shows them: runs of digits compare as
// numbers ("lesson2" before "lesson10"), letters without regard to case.
// Names that differ only in case or leading zeros still get a fixed order.
// Returns a negative number, 0 or a positive number like strcmp.
int NaturalCompare(const wxString& a, const wxString& b);

inline bool NaturalLess(const wxString& a, const wxString& b)
{
    return NaturalCompare(a, b) < 0;
}
