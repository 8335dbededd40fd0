/*
 * Builds the canvas popup menus from fixed lists of entries, each a command id with a UTF-8
 * Japanese label or a separator. BuildCanvasMenu chooses the list from the canvas, its display
 * mode and whether the window size changed, and returns a new menu the caller owns.
 */
#include "CanvasMenus.h"

namespace
{

// One menu line: a command, or a separator when the id is wxID_SEPARATOR.
struct Entry {
    int id;
    const char* label; // UTF-8
};

// Its label is never used, because MakeMenu turns any wxID_SEPARATOR entry into a separator.
constexpr Entry kSeparator{wxID_SEPARATOR, ""};
constexpr Entry kPlay{CanvasMenuId::kPlay, "&再生"};
constexpr Entry kStop{CanvasMenuId::kStop, "&停止"};
constexpr Entry kRedraw{CanvasMenuId::kRedraw, "&再描画"};
constexpr Entry kDictationCheck{CanvasMenuId::kDictationCheck, "書き取り確認"};
constexpr Entry kShowScript{CanvasMenuId::kShowScript, "スクリプト表示"};
constexpr Entry kShowTranslation{CanvasMenuId::kShowTranslation, "日本語訳表示"};
constexpr Entry kHideScript{CanvasMenuId::kHideScript, "スクリプト非表示"};
constexpr Entry kStartTimeFreq{CanvasMenuId::kStartTimeFreq, "&時間-周波数表示"};

std::unique_ptr<wxMenu> MakeMenu(std::initializer_list<Entry> entries)
{
    auto menu = std::make_unique<wxMenu>();
    for (const Entry& entry : entries) {
        // Labels are stored as UTF-8 bytes and converted with FromUTF8, so they read correctly
        // whatever the locale's encoding.
        if (entry.id == wxID_SEPARATOR)
            menu->AppendSeparator();
        else
            menu->Append(entry.id, wxString::FromUTF8(entry.label));
    }
    return menu;
}

} // namespace

std::unique_ptr<wxMenu> BuildCanvasMenu(int memoMode, int displayMode, bool sizeChanged)
{
    // A size change outranks both modes: the only item then is the redraw.
    if (sizeChanged)
        return MakeMenu({kRedraw});
    if (memoMode == 0) {
        return MakeMenu({kPlay, kStop, kSeparator, kDictationCheck, kShowScript, kShowTranslation,
                         kHideScript, kSeparator, kStartTimeFreq});
    }
    // In the time-frequency image mode the lower menu has dictation check and no time-frequency
    // item; in any other mode it has the time-frequency item and no dictation check.
    if (displayMode == 2) {
        return MakeMenu({kPlay, kStop, kSeparator, kDictationCheck, kShowScript, kShowTranslation,
                         kHideScript});
    }
    return MakeMenu({kPlay, kStop, kSeparator, kShowScript, kShowTranslation, kHideScript,
                     kSeparator, kStartTimeFreq});
}
