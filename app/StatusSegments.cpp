/*
 * Keeps one text per status slot and joins them for display: Set reports whether a slot's text
 * really changed, and Text puts the non-empty Position and Playback pieces on one line and the
 * rest on a second.
 */
#include "StatusSegments.h"

bool StatusSegments::Set(Slot slot, const wxString& text)
{
    if (m_parts[slot] == text)
        return false;
    m_parts[slot] = text;
    return true;
}

wxString StatusSegments::Text() const
{
    wxString lines[2];
    for (int slot = 0; slot < SlotCount; ++slot) {
        const wxString& part = m_parts[slot];
        wxString& line = lines[slot < kSecondLine ? 0 : 1];
        if (part.empty())
            continue;
        if (!line.empty())
            line += "    ";
        line += part;
    }
    if (lines[0].empty() || lines[1].empty())
        return lines[0] + lines[1];
    return lines[0] + "\n" + lines[1];
}
