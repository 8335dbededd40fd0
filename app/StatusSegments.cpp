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
    wxString joined;
    for (const wxString& part : m_parts) {
        if (part.empty())
            continue;
        if (!joined.empty())
            joined += "    ";
        joined += part;
    }
    return joined;
}
