/*
 * Looks canvas colours up by name in the wx colour database and checks at start-up that each name
 * gives the RGB the pictures are designed for. The check walks a fixed table in order and stops at
 * the first colour that is missing or differs, describing it if asked.
 */
#include "CanvasColours.h"

#include <wx/gdicmn.h>

namespace
{

struct NamedColour {
    const char* name;
    unsigned char red, green, blue;
};

// Each name the canvas uses paired with its intended RGB; the lowercase "white" is checked
// alongside "WHITE".
constexpr NamedColour kExpected[] = {
    {CanvasColours::kWhite, 255, 255, 255},     {"white", 255, 255, 255},
    {CanvasColours::kCoral, 255, 127, 0},       {CanvasColours::kMidnightBlue, 47, 47, 79},
    {CanvasColours::kSpringGreen, 0, 255, 127}, {CanvasColours::kDarkGreen, 47, 79, 47},
    {CanvasColours::kMagenta, 255, 0, 255},
};

} // namespace

wxColour CanvasColour(const char* name)
{
    return wxTheColourDatabase->Find(name);
}

bool CheckCanvasColours(wxString* problem)
{
    for (const NamedColour& expected : kExpected) {
        const wxColour found = CanvasColour(expected.name);
        // A name the database does not know gives a colour that is not IsOk(), which fails the
        // check just as wrong RGB values do.
        if (found.IsOk() && found.Red() == expected.red && found.Green() == expected.green &&
            found.Blue() == expected.blue)
            continue;
        if (problem != nullptr) {
            *problem = wxString::Format("colour \"%s\" should be RGB %d, %d, %d but is %s",
                                        expected.name, expected.red, expected.green, expected.blue,
                                        found.IsOk() ? found.GetAsString(wxC2S_CSS_SYNTAX)
                                                     : wxString("unknown"));
        }
        // Stops at the first mismatch, so `problem` describes one colour only.
        return false;
    }
    return true;
}
