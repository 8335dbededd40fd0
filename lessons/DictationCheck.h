#pragma once

#include <optional>

#include <wx/string.h>

// Checks a typed dictation against a lesson's script, word by word.
//
// Both texts are split into words at spaces (a line feed counts as a space)
// and lower-cased (A-Z only). A script word is heard when some typed word,
// anywhere in the text, equals it after both are normalised (entities,
// punctuation and quotes removed, the typographic apostrophe made straight).
// The result begins with a space and has each script word followed by a
// space: the lower-cased word as written in the script when heard, otherwise
// as many "-" as the word has bytes in Shift_JIS.
//
// Returns nothing when the script has no words.
std::optional<wxString> CheckDictationText(const wxString& script, const wxString& typed);

// The comparison form of a lower-cased word.
wxString NormaliseDictationWord(const wxString& word);
