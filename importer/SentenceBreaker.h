#pragma once

#include <memory>
#include <string>
#include <vector>

// The sentences of a paragraph of running text (UTF-8), by ICU's sentence
// break rules. English keeps ICU's abbreviation exceptions ("Mr.", "a.m.",
// "i.e." ...) and a few titles of ours ("Dr.", "St."), and a quoted question
// or exclamation followed by a lower-case word ("“Are you sure?” she asked")
// stays one sentence. Japanese breaks after 。？！ (and their closing
// brackets); an opening bracket always begins the next sentence.
// ICU is used by this unit only.
enum class TextLanguage { English, Japanese };

class SentenceBreaker
{
public:
    explicit SentenceBreaker(TextLanguage language);
    ~SentenceBreaker();
    SentenceBreaker(const SentenceBreaker&) = delete;
    SentenceBreaker& operator=(const SentenceBreaker&) = delete;

    // Empty when ICU could be set up, else what went wrong.
    const std::string& Error() const { return m_error; }

    // The sentences of `paragraph` (line breaks already made spaces), each
    // with its white space made single spaces and trimmed; pieces without a
    // word (HasWord) are dropped.
    std::vector<std::string> Sentences(const std::string& paragraph);

private:
    struct Iterator;
    std::unique_ptr<Iterator> m_iterator;
    TextLanguage m_language;
    std::string m_error;
};

// True when `text` (UTF-8) holds a letter or a digit of any script.
bool HasWord(const std::string& text);
