#pragma once

#include <array>

#include <wx/string.h>

// What status field 0 shows when no menu help text is there: a few pieces of
// practice state, each kept up to date by its own feature and shown in a
// fixed order on two lines: where and how the range plays (position,
// playback) on the first, how the learner does (score, level meter, review
// count) on the second. Field 1 keeps the maker's line.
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
    // The non-empty pieces, separated by wide gaps, each line's after the
    // other's with a '\n' between them (no empty line).
    wxString Text() const;

    // The first piece of the second line.
    static constexpr Slot kSecondLine = Score;

private:
    std::array<wxString, SlotCount> m_parts;
};
