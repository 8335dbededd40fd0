#pragma once

#include <string>

#include <wx/string.h>

// UTF-8 text to wx strings, for the rooms that use wx. The program's sources,
// its files and its record keep text as UTF-8; wx strings are made from it
// here, never by the locale's conversion, which would garble Japanese under a
// C locale. (The other way is wxString::utf8_string.)
inline wxString U8(const char* text)
{
    return wxString::FromUTF8(text);
}

inline wxString U8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}
