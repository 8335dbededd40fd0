/*
 * Reads subtitles, from .srt, .vtt, .ass or .ssa files or from a stream inside a video, into cues
 * with clean, plain text. A file's bytes are turned into UTF-8 by SubtitleBytesToUtf8, which tries
 * a byte-order mark, then UTF-8, then CP932 and then Windows-1252. The text then goes to
 * DecodeSubtitleText along with the format chosen from the extension. Both paths end in Finish,
 * which cleans each cue through CleanCueText, drops empty or reversed cues and sorts the rest by
 * start. Separate helpers find subtitle files beside a video and pick one file or stream by
 * language.
 */
#include "SubtitleReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <iconv.h>

#include "ImportText.h"

namespace fs = std::filesystem;

namespace
{

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The code point of the UTF-8 sequence at `at` and its length (1 for a
// stray byte).
char32_t CodePoint(const std::string& text, std::size_t at, std::size_t& length)
{
    // The length comes from the lead byte: 0xC3 gives 2, 0xE3 gives 3 and 0xF0 gives 4. A
    // continuation byte or an invalid lead byte counts as a single byte.
    const auto c = static_cast<unsigned char>(text[at]);
    length = c < 0x80             ? 1
             : (c & 0xE0) == 0xC0 ? 2
             : (c & 0xF0) == 0xE0 ? 3
             : (c & 0xF8) == 0xF0 ? 4
                                  : 1;
    // A sequence cut short by the end of the text falls back to a single byte, so reads never pass
    // the end.
    if (at + length > text.size())
        length = 1;
    if (length == 1)
        return c;
    // The mask keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4.
    // For C3 A9 this gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t code = c & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return code;
}

// Letters and digits of the scripts subtitles come in: ASCII, accented
// Latin, Greek and Cyrillic, kana, CJK and Hangul, full-width forms.
bool IsWordCharacter(char32_t c)
{
    if (c < 0x80)
        return std::isalnum(static_cast<int>(c)) != 0;
    // The Latin range leaves out 0xD7 and 0xF7, the multiplication and division signs.
    return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x4FF) ||
           (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xFF10 && c <= 0xFF5A) ||
           (c >= 0xFF66 && c <= 0xFF9F);
}

// Replaces every `open` ... `close` span (nested ones within it too) with
// `instead`; a lone opener or closer is dropped alone.
std::string RemoveSpans(const std::string& text, const std::string& open, const std::string& close,
                        const char* instead)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, open.size(), open) == 0) {
            // Depth counts nested openers. In "[a [b] c] d" it rises to 2 and falls back to 0 at
            // the last "]", so the whole span is replaced and scanning resumes at " d".
            int depth = 0;
            std::size_t j = i;
            while (j < text.size()) {
                if (text.compare(j, open.size(), open) == 0) {
                    ++depth;
                    j += open.size();
                } else if (text.compare(j, close.size(), close) == 0) {
                    j += close.size();
                    if (--depth == 0)
                        break;
                } else {
                    ++j;
                }
            }
            // A nonzero depth means the text ended before the span closed. Only the opener is
            // skipped, so "(hi" becomes "hi".
            if (depth == 0) {
                out += instead;
                i = j;
            } else {
                i += open.size();
            }
            continue;
        }
        if (text.compare(i, close.size(), close) == 0) {
            i += close.size();
            continue;
        }
        out += text[i++];
    }
    return out;
}

// Removes "<...>" tags: a "<" followed by a letter, "/", "." or a digit (a
// WebVTT time) up to the next ">" on the line.
std::string RemoveTags(const std::string& text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<' && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            // The search stops at a newline, so a tag never spans two lines. "a < b" is kept
            // because a space follows the "<".
            const std::size_t end = text.find_first_of(">\n", i);
            if ((std::isalnum(next) || next == '/' || next == '.') && end != std::string::npos &&
                text[end] == '>') {
                i = end + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// The text without ASS drawings: what follows an override block that turns
// drawing on ("{\p1}") up to one that turns it off ("{\p0}") is shape
// commands, not words.
std::string WithoutDrawings(const std::string& text)
{
    std::string out;
    bool drawing = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '{') {
            if (!drawing)
                out += text[i];
            ++i;
            continue;
        }
        std::size_t end = text.find('}', i);
        // An unclosed block runs to the end of the text.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string block = text.substr(i, end - i);
        // Each "\p" followed by a digit sets the mode, and the last one in the block wins. "\pos"
        // does not count because 'o' is not a digit.
        for (std::size_t p = block.find("\\p"); p != std::string::npos;
             p = block.find("\\p", p + 2))
            if (p + 2 < block.size() && std::isdigit(static_cast<unsigned char>(block[p + 2])))
                drawing = block[p + 2] != '0';
        // The block itself is kept here; CleanCueText removes the braces afterwards, so this must
        // run first.
        out += block;
        i = end;
    }
    return out;
}

// Turns ASS's escapes into text: "\N" and "\n" line breaks, "\h" a space.
std::string UnescapeAss(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'N' || next == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == 'h') {
                out += ' ';
                ++i;
                continue;
            }
        }
        // A lone '\r' becomes a line break; "\r\n" becomes an empty line, which later collapses
        // into one space.
        out += text[i] == '\r' ? '\n' : text[i];
    }
    return out;
}

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The line without a leading dialogue dash or capitals speaker label.
std::string WithoutLineLabel(std::string line)
{
    line = Trim(line);
    // Only the first matching dash, of four forms, is removed.
    for (const char* dash : {"-", "\xE2\x80\x90", "\xE2\x80\x93", "\xE2\x80\x94"})
        if (line.compare(0, std::strlen(dash), dash) == 0) {
            line = Trim(line.substr(std::strlen(dash)));
            break;
        }
    const std::size_t colon = line.find(':');
    // A label must end with a colon within the first 30 bytes that is followed by a space. "JOHN:
    // Hi" becomes "Hi". "Note: x" stays because it has lower-case letters, and "A: x" stays
    // because it has only one capital.
    if (colon != std::string::npos && colon <= 30 && colon + 1 < line.size() &&
        line[colon + 1] == ' ') {
        int capitals = 0;
        bool label = true;
        for (std::size_t i = 0; i < colon && label; ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            capitals += std::isupper(c) ? 1 : 0;
            label =
                std::isupper(c) || std::isdigit(c) || c == ' ' || c == '.' || c == '\'' || c == '-';
        }
        if (label && capitals >= 2)
            line = Trim(line.substr(colon + 1));
    }
    return line;
}

// The line without sung lyrics: what lies between two music signs, and all
// of a line that one opens and none closes.
std::string WithoutLyrics(const std::string& line)
{
    static const std::string kNote = "\xE2\x99\xAA";  // ♪
    static const std::string kNotes = "\xE2\x99\xAB"; // ♫
    std::string text = line;
    std::size_t at = 0;
    // Both music signs are treated as one, so a span may open with either and close with either.
    while ((at = text.find(kNotes, at)) != std::string::npos)
        text.replace(at, kNotes.size(), kNote);
    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t open = text.find(kNote, from);
        if (open == std::string::npos) {
            out += text.substr(from);
            break;
        }
        // A space stands in for each removed span, so words on either side stay apart.
        out += text.substr(from, open - from) + ' ';
        const std::size_t close = text.find(kNote, open + kNote.size());
        if (close == std::string::npos) {
            // A line opened by the sign is sung to its end; a sign after
            // words is only a mark.
            if (!Trim(out).empty())
                out += text.substr(open + kNote.size());
            // For example, "♪ la la" leaves only a space, while "Hi ♪" keeps "Hi ".
            break;
        }
        from = close + kNote.size();
    }
    return out;
}

std::string Convert(const std::string& bytes, const char* from, bool& ok)
{
    ok = false;
    iconv_t converter = iconv_open("UTF-8", from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(bytes.size() * 2 + 16, '\0');
    // iconv takes a non-const input pointer; it only reads through it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    // Any error or unconverted input makes the whole result empty with `ok` false, so a partial
    // conversion is never used.
    if (result == static_cast<std::size_t>(-1) || inLeft != 0)
        return {};
    out.resize(out.size() - outLeft);
    ok = true;
    return out;
}

// True when the UTF-8 text holds a hiragana or katakana letter.
bool HasKana(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const char32_t c = CodePoint(text, i, length);
        if (c >= 0x3041 && c <= 0x30FA)
            return true;
        i += length;
    }
    return false;
}

std::string FormatOf(const std::string& path)
{
    // The extension is lower-cased so ".SRT" matches too.
    const std::string extension = Lower(fs::path(path).extension().string());
    if (extension == ".srt")
        return "srt";
    if (extension == ".vtt")
        return "webvtt";
    if (extension == ".ass" || extension == ".ssa")
        return "ass";
    return {};
}

// Cleans the cues' text, drops those left empty and orders them by start.
bool Finish(std::vector<SubtitleCue>& cues, const std::string& path, std::string& error)
{
    std::vector<SubtitleCue> kept;
    for (SubtitleCue& cue : cues) {
        cue.text = CleanCueText(cue.text);
        // A cue whose end equals its start is kept; only a cue that ends before it starts is
        // dropped.
        if (!cue.text.empty() && cue.end >= cue.start)
            kept.push_back(std::move(cue));
    }
    // A stable sort keeps cues with equal starts in their original order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const SubtitleCue& a, const SubtitleCue& b) { return a.start < b.start; });
    cues = std::move(kept);
    if (cues.empty()) {
        error = importtext::Quoted(path) + "には字幕の文がありません。";
        return false;
    }
    return true;
}

} // namespace

std::string CleanCueText(const std::string& text)
{
    // The order matters. Drawings are removed while their braces still exist, then the override
    // blocks go, then the ASS escapes, and last the tags.
    std::string work = RemoveTags(UnescapeAss(RemoveSpans(WithoutDrawings(text), "{", "}", "")));
    static const char* const kBrackets[][2] = {
        {"[", "]"},
        {"(", ")"},
        {"\xEF\xBC\x88", "\xEF\xBC\x89"}, // （ ）
        {"\xEF\xBC\xBB", "\xEF\xBC\xBD"}, // ［ ］
        {"\xE3\x80\x90", "\xE3\x80\x91"}, // 【 】
    };
    // Each bracketed span becomes one space, even when it is nested or spans lines.
    for (const auto& pair : kBrackets)
        work = RemoveSpans(work, pair[0], pair[1], " ");
    std::string joined;
    std::size_t start = 0;
    // The `<=` makes the text after the last newline, or an empty text, still count as a line;
    // `start` becomes size + 1 to end the loop.
    while (start <= work.size()) {
        std::size_t end = work.find('\n', start);
        if (end == std::string::npos)
            end = work.size();
        std::string line = Trim(work.substr(start, end - start));
        // What a bracketed label left: "(MAN): Hi".
        if (line.compare(0, 1, ":") == 0)
            line = line.substr(1);
        joined += WithoutLyrics(WithoutLineLabel(line)) + ' ';
        start = end + 1;
    }

    std::string out;
    bool word = false;
    for (std::size_t i = 0; i < joined.size();) {
        std::size_t length = 1;
        const char32_t c = CodePoint(joined, i, length);
        // 0x3000, the ideographic space, counts as white space too.
        if (c == ' ' || c == '\t' || c == '\n' || c == 0x3000) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            // A space that a removed tag or bracket left before punctuation.
            if (c != 0 && c < 0x80 && std::strchr(",.?!;:", static_cast<int>(c)) != nullptr &&
                !out.empty() && out.back() == ' ')
                out.pop_back();
            // For example, "Hello (laughs)." becomes "Hello  ." after the brackets are removed,
            // and this step yields "Hello.".
            word = word || IsWordCharacter(c);
            out.append(joined, i, length);
        }
        i += length;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    // A cue with no letter or digit, only punctuation or signs, becomes empty, so Finish drops it.
    return word ? out : std::string();
}

bool SubtitleBytesToUtf8(const std::string& bytes, const std::string& path, std::string& text,
                         std::string& encoding, std::string& error)
{
    bool ok = false;
    // FF FE marks little-endian and FE FF big-endian; the mark is removed before conversion.
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
        const bool little = bytes[0] == '\xFF';
        encoding = little ? "UTF-16LE" : "UTF-16BE";
        text = Convert(bytes.substr(2), encoding.c_str(), ok);
        if (!ok) {
            error = importtext::Quoted(path) + "は UTF-16 の印がありますが、正しい UTF-16 の"
                                               "テキストではありません。";
            return false;
        }
        return true;
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text = bytes.substr(3);
    } else {
        text = bytes;
    }
    // Converting UTF-8 to UTF-8 only checks the bytes: an invalid sequence makes it fail.
    const std::string checked = Convert(text, "UTF-8", ok);
    if (ok) {
        encoding = "UTF-8";
        text = checked;
        return true;
    }
    // Japanese text has kana; bytes that only happen to decode as CP932
    // (accented letters of an old Western file) do not.
    text = Convert(bytes, "CP932", ok);
    if (ok && HasKana(text)) {
        encoding = "CP932";
        return true;
    }
    text = Convert(bytes, "WINDOWS-1252", ok);
    if (ok) {
        encoding = "Windows-1252";
        return true;
    }
    text.clear();
    error = importtext::Quoted(path) + "の文字コードが分かりません。UTF-8・UTF-16（BOM 付き）・"
                                       "Shift_JIS のいずれかで保存してください。";
    return false;
}

bool IsSubtitleFile(const std::string& path)
{
    return !FormatOf(path).empty();
}

std::vector<SidecarSubtitle> FindSidecarSubtitles(const std::string& videoPath)
{
    std::vector<SidecarSubtitle> found;
    const fs::path video(videoPath);
    const std::string stem = video.stem().string();
    fs::path folder = video.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const fs::path path = entry.path();
        if (!IsSubtitleFile(path.string()) || !entry.is_regular_file(error))
            continue;
        const std::string name = path.stem().string(); // "talk" or "talk.en"
        // "talk.srt" gives language "", and "talk.en.srt" gives "en". "talk.en.forced.srt" has a
        // second dot after the stem and is skipped.
        if (name == stem) {
            found.push_back({path.string(), ""});
        } else if (name.size() > stem.size() + 1 && name.compare(0, stem.size(), stem) == 0 &&
                   name[stem.size()] == '.' &&
                   name.find('.', stem.size() + 1) == std::string::npos) {
            found.push_back({path.string(), name.substr(stem.size() + 1)});
        }
    }
    // Sorting by path makes the choice independent of the order the directory lists its entries.
    std::sort(found.begin(), found.end(),
              [](const SidecarSubtitle& a, const SidecarSubtitle& b) { return a.path < b.path; });
    return found;
}

std::string ChooseSidecar(const std::vector<SidecarSubtitle>& sidecars, const std::string& language)
{
    for (const SidecarSubtitle& s : sidecars)
        if (LanguageMatches(s.language, language))
            return s.path;
    // A file without a language tag is taken only when LanguageMatches matches the wanted language
    // with "en", and only after every tagged file has failed to match.
    if (LanguageMatches("en", language))
        for (const SidecarSubtitle& s : sidecars)
            if (s.language.empty())
                return s.path;
    return {};
}

int ChooseSubtitleStream(const std::vector<MediaStream>& streams, const std::string& language)
{
    // Takes the first matching text stream in list order; image-based subtitle streams are
    // skipped. Returns -1 when none matches.
    for (const MediaStream& s : streams)
        if (s.kind == MediaStream::Kind::Subtitle && !s.imageSubtitle &&
            LanguageMatches(s.language, language))
            return s.index;
    return -1;
}

bool ReadSubtitleFile(const std::string& path, std::vector<SubtitleCue>& cues, std::string& error)
{
    cues.clear();
    const std::string format = FormatOf(path);
    if (format.empty()) {
        error = importtext::Quoted(path) +
                "は字幕ファイルではありません（.srt・.vtt・.ass・.ssa を読めます）。";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = importtext::Quoted(path) + "を開けません（" + std::strerror(errno) + "）。";
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = importtext::Quoted(path) + "を読み取れません。";
        return false;
    }
    // A file holding only spaces and line breaks is rejected before any encoding is tried.
    if (bytes.find_first_not_of(" \t\r\n") == std::string::npos) {
        error = importtext::Quoted(path) + "は空の字幕ファイルです。";
        return false;
    }
    std::string text;
    std::string encoding;
    if (!SubtitleBytesToUtf8(bytes, path, text, encoding, error))
        return false;
    if (!DecodeSubtitleText(text, format, path, cues, error))
        return false;
    return Finish(cues, path, error);
}

bool ReadSubtitleStream(const std::string& videoPath, int streamIndex,
                        std::vector<SubtitleCue>& cues, std::string& error,
                        const MediaCancel& cancel)
{
    if (!DecodeSubtitleStream(videoPath, streamIndex, cues, error, cancel))
        return false;
    // The path with "#" and the stream index names the stream in Finish's message when no text is
    // left.
    return Finish(cues, videoPath + " #" + std::to_string(streamIndex), error);
}
