#pragma once

#include <string>

#include <wx/string.h>

// The two text lines of a lesson's `.ScrTrn` file: the English script and the
// Japanese translation. Each keeps its line end ("\n") when the file had one.
struct LessonText {
    wxString script;
    wxString translation;
};

// Reads the first two lines of a `.ScrTrn` file, whatever their length.
// The file may be Shift_JIS (code page 932) or UTF-8, with or without a byte
// order mark; it is decoded once here. Line ends are read as text mode does on
// the platform the lessons are written on: CR LF becomes "\n". A missing line
// gives an empty text. Returns false, leaving `text` empty, when the file
// cannot be opened or its bytes are neither UTF-8 nor Shift_JIS.
bool ReadLessonText(const wxString& path, LessonText& text);

// Decodes bytes that are UTF-8 (a leading byte order mark is dropped) or, when
// they are not valid UTF-8, Shift_JIS. Returns false when neither fits.
bool DecodeLessonBytes(const std::string& bytes, wxString& decoded);

// Lower-cases the letters A-Z only; every other character stays as it is.
wxString LowerAsciiLetters(const wxString& text);

// The number of bytes `text` takes in Shift_JIS (code page 932): "don’t" is 6.
// A character that Shift_JIS cannot hold counts as 2 bytes.
size_t ShiftJisLength(const wxString& text);
