#pragma once

#include <string>
#include <vector>

#include "MediaDecoder.h"

// Subtitles as script: sidecar files (.srt, .vtt, .ass, .ssa) and the text
// subtitle streams of a video, read into cues whose text is what is spoken:
// styling and markup gone, speaker labels and sound descriptions gone.

// The cue text without what is not spoken:
//   - ASS override blocks ("{\i1}", "{\an8}") and HTML-like tags ("<i>",
//     "<font ...>", WebVTT's "<v Bob>", "<c.loud>", "<00:00:01.000>");
//   - anything in brackets, ASCII or full-width: speaker labels ("[JOHN]",
//     "（太郎）"), sound descriptions ("[music]", "(laughs)"), and 【】;
//   - a speaker label in capitals before a colon at a line's start
//     ("MAN: Hi" -> "Hi"), a dialogue dash at a line's start ("- Hi");
//   - sung lyrics between music signs ("♪ la la ♪") and the signs.
// Line breaks ("\N", "\n", real ones) and "\h" become spaces; white space is
// made single and trimmed. Empty when no letter or digit remains.
std::string CleanCueText(const std::string& text);

// The text of a subtitle file as UTF-8. Accepted, tried in this order: UTF-16
// with a byte-order mark, UTF-8 (with or without one), Shift_JIS (CP932),
// which Japanese subtitle files often are, when the text it gives has kana,
// and Windows-1252, which old English ones often are; `encoding` names the
// one found ("UTF-16LE", "UTF-16BE", "UTF-8", "CP932", "Windows-1252"), for a
// note. False, with `error` set (naming `path`), for anything else.
bool SubtitleBytesToUtf8(const std::string& bytes, const std::string& path, std::string& text,
                         std::string& encoding, std::string& error);

// A subtitle file next to a video.
struct SidecarSubtitle {
    std::string path;
    std::string language; // the suffix before the extension ("en", "ja", "en-US"), or empty
};

// True when `path`'s extension is one of the subtitle files read here.
bool IsSubtitleFile(const std::string& path);

// The subtitle files beside `videoPath` with the same stem, with or without a
// language suffix: for "talk.mp4", "talk.srt", "talk.en.srt", "talk.ja.vtt",
// "talk.en-US.ass". Sorted by name.
std::vector<SidecarSubtitle> FindSidecarSubtitles(const std::string& videoPath);

// The sidecar for `language`: the first whose suffix names it; for English
// (the script's language), else the first without a suffix. Empty when none.
std::string ChooseSidecar(const std::vector<SidecarSubtitle>& sidecars,
                          const std::string& language);

// The first text subtitle stream whose language matches `language`, or -1.
int ChooseSubtitleStream(const std::vector<MediaStream>& streams, const std::string& language);

// Reads a subtitle file (.srt, .vtt, .ass or .ssa, by its extension) into
// cleaned cues, those left empty dropped, ordered by start time. False, with
// `error` set, when the file cannot be read or converted, is not in its
// format, or holds no spoken text.
bool ReadSubtitleFile(const std::string& path, std::vector<SubtitleCue>& cues, std::string& error);

// Reads text subtitle stream `streamIndex` of a video into cleaned cues, as
// ReadSubtitleFile. Picture subtitles (PGS, VobSub) are refused with a
// message.
bool ReadSubtitleStream(const std::string& videoPath, int streamIndex,
                        std::vector<SubtitleCue>& cues, std::string& error,
                        const MediaCancel& cancel = {});
