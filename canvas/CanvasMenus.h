#pragma once

#include <memory>

#include <wx/menu.h>

// Command ids of the canvas popup menus; the canvas forwards each to its
// listener.
namespace CanvasMenuId
{
enum : int {
    kPlay = 12,
    kStop = 13,
    kRedraw = 14,
    kStartTimeFreq = 20,
    kShowScript = 26,
    kShowTranslation = 27,
    kHideScript = 28,
    kDictationCheck = 29,
};
} // namespace CanvasMenuId

// Builds the popup menu of a canvas: the wave menu on the upper canvas
// (memoMode 0), the display menu on the lower one (memoMode 1), whose items
// depend on the display mode (1 spectrum, 2 time-frequency image). When the
// window size no longer matches the picture, the only item is the redraw.
std::unique_ptr<wxMenu> BuildCanvasMenu(int memoMode, int displayMode, bool sizeChanged);
