#pragma once

#include <string>
#include <vector>

#include "SentenceBreaker.h"

// The transcript of a recording and its translation: UTF-8 text in
// paragraphs (a blank line ends one; a single line break is a space, or
// nothing between two Japanese characters) of sentences (SentenceBreaker).
// Control characters other than tab and line breaks never get through.

using Paragraphs = std::vector<std::vector<std::string>>;

// A sentence longer than this many words is refused: no one speaks it in one
// go, and the aligner's cost grows with it.
constexpr int kMaxSentenceWords = 2000;

// The paragraphs of `text`, each a list of sentences; paragraphs without a
// sentence are left out.
Paragraphs SplitParagraphs(const std::string& text, TextLanguage language = TextLanguage::English);

// The English sentences of `text`, paragraph after paragraph.
std::vector<std::string> SplitSentences(const std::string& text);

// All sentences of `paragraphs`, in order.
std::vector<std::string> Flatten(const Paragraphs& paragraphs);

// True when `bytes` are well-formed UTF-8.
bool IsUtf8(const std::string& bytes);

// Reads a transcript file. False, with `error` set, when the file cannot be
// read, is not UTF-8, holds not a single word or a sentence longer than
// kMaxSentenceWords words.
bool ReadTranscript(const std::string& path, Paragraphs& paragraphs, std::string& error);

// How a translation file is laid out.
enum class TranslationLayout {
    // Paragraphs and sentences as in the transcript, each paired with its own.
    Paragraphs,
    // One line per sentence of the transcript, in order; a blank line is an
    // empty translation.
    Lines,
};

// Reads the translation of `transcript`: `translations` gets one entry per
// sentence of the transcript. False, with `error` set, when the file cannot
// be read or does not pair with the transcript (the message names the first
// paragraph, or says the counts, that differ).
bool ReadTranslation(const std::string& path, const Paragraphs& transcript,
                     TranslationLayout layout, std::vector<std::string>& translations,
                     std::string& error);
