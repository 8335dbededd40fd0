#pragma once

#include <wx/colour.h>
#include <wx/string.h>

// The canvas draws with colours named as in wx's colour database. The names
// and the RGB values the pictures are meant to show live together here.
namespace CanvasColours
{
inline constexpr const char* kWhite = "WHITE";
inline constexpr const char* kCoral = "CORAL";
inline constexpr const char* kMidnightBlue = "MIDNIGHT BLUE";
inline constexpr const char* kSpringGreen = "SPRING GREEN";
inline constexpr const char* kDarkGreen = "DARK GREEN";
inline constexpr const char* kMagenta = "MAGENTA"; // the learner's own pitch
} // namespace CanvasColours

// Looks a colour up by name in wx's colour database.
wxColour CanvasColour(const char* name);

// Start-up check: true when every colour name the canvas uses gives the RGB
// value the pictures are designed for. Otherwise false, and `problem` (if
// given) names the first colour that differs and what the database returned.
bool CheckCanvasColours(wxString* problem);
