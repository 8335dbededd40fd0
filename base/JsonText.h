#pragma once
// JSON text pieces shared by every program that writes JSON (the practice
// record's detail, the judgments' command-line doors). No dependency.

#include <optional>
#include <string>

// `text` (UTF-8) as a quoted JSON string: '"' and '\\' escaped, control
// characters below 0x20 as \u00XX; other bytes are copied as they are.
std::string JsonString(const std::string& text);

// A finite number with up to ten significant digits; "null" for no value or a
// value that is not finite.
std::string JsonNumber(const std::optional<double>& value);
