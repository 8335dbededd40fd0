#pragma once

#include <array>

#include <wx/string.h>

// What status field 0 shows when no menu help text is there: a few pieces of
// practice state, each kept up to date by its own feature and shown side by
// side in a fixed order. Field 1 keeps the maker's line.
class StatusSegments
{
public:
    enum Slot {
        Position,  // cursor time, playback range and recording length
        Playback,  // speed, repeat count and the pause between repeats
        Score,     // the current lesson's last and best score
        Recording, // the level meter while recording
        Review,    // the number of lessons due for review today
        SlotCount
    };

    // Sets one piece; returns true when the joined text changed.
    bool Set(Slot slot, const wxString& text);
    const wxString& Get(Slot slot) const { return m_parts[slot]; }
    // The non-empty pieces, separated by wide gaps.
    wxString Text() const;

private:
    std::array<wxString, SlotCount> m_parts;
};
