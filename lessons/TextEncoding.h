#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

// The two encodings lesson texts come in: Shift_JIS (code page 932), the
// lessons' own, and UTF-8.

// Decodes the bytes of a lesson text. UTF-8 is chosen when the bytes begin
// with a byte order mark (which is dropped), or when they are valid UTF-8 and
// either hold a sequence of three or more bytes (as any Japanese text in
// UTF-8 does) or are not valid Shift_JIS; everything else is read as
// Shift_JIS. So half-width katakana pairs such as "ﾃｽ" (C3 BD), which also
// happen to be valid UTF-8, stay katakana.
// When the bytes fit neither encoding, the reading with fewer undecodable
// bytes is taken and each undecodable byte becomes U+FFFD; the result is
// then false, with `decoded` holding that text.
bool DecodeLessonBytes(const std::string& bytes, wxString& decoded);

// The length of the longest start of `bytes` that ends on a whole character,
// for text cut at an arbitrary byte: a UTF-8 sequence or a Shift_JIS pair
// that the cut split is left out. The encoding is judged as above, from
// the bytes themselves.
std::size_t WholeCharacterPrefix(const std::string& bytes);

// The number of bytes `text` takes in Shift_JIS (code page 932): "don’t" is 6.
// A character that Shift_JIS cannot hold counts as 2 bytes.
std::size_t ShiftJisLength(const wxString& text);
