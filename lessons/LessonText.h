#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

#include "TextEncoding.h"

// The two text lines of a lesson's `.ScrTrn` file: the English script and the
// Japanese translation. Each keeps its line end ("\n") when the file had one.
struct LessonText {
    wxString script;
    wxString translation;
    // A line was longer than kLessonLineLimit bytes and was cut there.
    bool lineCut = false;
};

// The longest line read, in bytes of the file. A longer line is cut at the
// last whole character within it; the rest of that line is skipped.
constexpr std::size_t kLessonLineLimit = 64 * 1024;

// Reads the first two lines of a `.ScrTrn` file. The file may be Shift_JIS
// (code page 932) or UTF-8, with or without a byte order mark; both lines are
// decoded together (DecodeLessonBytes). Line ends are read as text mode does
// on the platform the lessons are written on: CR LF becomes "\n". A missing
// line gives an empty text. Returns false when the file cannot be opened or
// read (`text` then stays empty) or when some of its bytes are neither UTF-8
// nor Shift_JIS (`text` then holds the rest, each such byte as U+FFFD).
bool ReadLessonText(const wxString& path, LessonText& text);

// Lower-cases the letters A-Z only; every other character stays as it is.
wxString LowerAsciiLetters(const wxString& text);
