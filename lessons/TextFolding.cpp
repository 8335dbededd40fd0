/*
 * Converts text between UTF-8 and code points, brings it to a comparison form with utf8proc, and
 * sorts characters into the kinds a word splitter uses. DecodeUtf8 and EncodeUtf8 accept any
 * input: a bad byte or an invalid code point becomes U+FFFD. FoldText lowers ASCII text directly.
 * Any other text is encoded to UTF-8, and StraightenQuotes rewrites each code point before
 * utf8proc applies NFKC, case folding and lumping; the result is then decoded. KindOfChar and
 * StraightenQuotes share the apostrophe and hyphen tests, so the splitter and the folder treat the
 * same characters alike.
 */
#include "TextFolding.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <utf8proc.h>

namespace
{

const char32_t kReplacement = 0xFFFD;

bool IsApostrophe(char32_t c)
{
    return c == U'\'' || c == 0x2018 || c == 0x2019 || c == 0x201B || c == 0x2032 || c == 0xFF07;
}

bool IsHyphen(char32_t c)
{
    return c == U'-' || c == 0x2010 || c == 0x2011 || c == 0xFE63 || c == 0xFF0D;
}

bool IsDoubleQuote(char32_t c)
{
    return c == 0x201C || c == 0x201D || c == 0x201E || c == 0x201F || c == 0xFF02;
}

// Applied to each code point before normalisation.
utf8proc_int32_t StraightenQuotes(utf8proc_int32_t c, void*)
{
    const auto ch = static_cast<char32_t>(c);
    if (IsApostrophe(ch))
        return '\'';
    if (IsDoubleQuote(ch))
        return '"';
    if (IsHyphen(ch))
        return '-';
    return c;
}

} // namespace

CharKind KindOfChar(char32_t c)
{
    if (IsApostrophe(c))
        return CharKind::Apostrophe;
    if (IsHyphen(c))
        return CharKind::Hyphen;
    if (c == U'&' || c == 0xFF06)
        return CharKind::Ampersand;
    // Values above U+10FFFF are not code points, so they are settled here before utf8proc_category
    // is asked.
    if (c > 0x10FFFF)
        return CharKind::Separator;
    // Marks and every number category count as letters, so a letter with a combining accent or "½"
    // stays inside a word. Punctuation not caught above falls to the default and becomes a
    // separator.
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return CharKind::Letter;
    default:
        return CharKind::Separator;
    }
}

bool IsSpaceChar(char32_t c)
{
    // These ASCII controls are category Cc, not Z*, so they must be listed before the category
    // test.
    if (c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f')
        return true;
    if (c > 0x10FFFF)
        return false;
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
           category == UTF8PROC_CATEGORY_ZP;
}

std::u32string DecodeUtf8(const std::string& utf8)
{
    std::u32string text;
    text.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(utf8.size());
    while (left > 0) {
        utf8proc_int32_t c = 0;
        // utf8proc_iterate returns the bytes used or a negative error. Skipping only one byte on
        // error resynchronises at the next byte: "\xC3A" gives U+FFFD and then "A".
        const utf8proc_ssize_t used = utf8proc_iterate(bytes, left, &c);
        if (used <= 0) { // not UTF-8: one byte becomes one replacement character
            text.push_back(kReplacement);
            ++bytes;
            --left;
            continue;
        }
        text.push_back(static_cast<char32_t>(c));
        bytes += used;
        left -= used;
    }
    return text;
}

std::string EncodeUtf8(const std::u32string& text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (char32_t c : text) {
        utf8proc_uint8_t buffer[4];
        auto cp = static_cast<utf8proc_int32_t>(c);
        // Surrogates and values past U+10FFFF cannot be encoded. Every valid code point takes 1 to
        // 4 bytes, which the buffer holds.
        if (!utf8proc_codepoint_valid(cp))
            cp = static_cast<utf8proc_int32_t>(kReplacement);
        const utf8proc_ssize_t n = utf8proc_encode_char(cp, buffer);
        utf8.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    }
    return utf8;
}

std::u32string FoldText(const std::u32string& text)
{
    // Plain ASCII, the common case, only needs its capitals lowered.
    if (std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; })) {
        // Each ASCII code point maps to exactly one, so the output keeps the input's length, and
        // only A to Z shift by 32.
        std::u32string lower(text.size(), U' ');
        std::transform(text.begin(), text.end(), lower.begin(),
                       [](char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; });
        return lower;
    }

    const std::string utf8 = EncodeUtf8(text);
    utf8proc_uint8_t* folded = nullptr;
    const auto options =
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_COMPOSE |
                                       UTF8PROC_CASEFOLD | UTF8PROC_LUMP | UTF8PROC_IGNORE);
    const utf8proc_ssize_t length = utf8proc_map_custom(
        reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
        static_cast<utf8proc_ssize_t>(utf8.size()), &folded, options, StraightenQuotes, nullptr);
    // utf8proc allocates the result with malloc, so it is freed with std::free on every return
    // below.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(folded, &std::free);
    // The input was encoded above, so it is valid; only memory can run out.
    if (length < 0)
        return text;
    // One input code point may become several, as "ﬁ" becomes "fi", so the result's length can
    // differ from the input's.
    return DecodeUtf8(
        std::string(reinterpret_cast<const char*>(folded), static_cast<size_t>(length)));
}
