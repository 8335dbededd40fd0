#pragma once

#include <string>
#include <vector>

// The transcript of a recording: UTF-8 text cut into sentences, and the
// optional translation file beside it.

// Splits text into sentences: after a run of ".", "?" or "!" (with any
// closing quotes or brackets) that is followed by white space or the end,
// and at every line end. Each sentence has its runs of white space made one
// space and is trimmed; a piece without a letter or a digit is dropped.
std::vector<std::string> SplitSentences(const std::string& text);

// True when `bytes` are well-formed UTF-8.
bool IsUtf8(const std::string& bytes);

// Reads a transcript file into sentences. False, with `error` set, when the
// file cannot be read, is not UTF-8 or holds no sentence.
bool ReadTranscript(const std::string& path, std::vector<std::string>& sentences,
                    std::string& error);

// Reads a translation file: one translation per sentence, one per non-empty
// line, in order. False, with `error` set, as for the transcript.
bool ReadTranslations(const std::string& path, std::vector<std::string>& lines, std::string& error);
