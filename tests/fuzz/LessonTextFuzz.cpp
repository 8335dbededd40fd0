// Any bytes as a lesson text, decoded, then graded as the script against a
// typed answer made of the same bytes: the decoder always gives text, and the
// graded check's counts, score, hints and record hold together.

#include "FuzzInput.h"
#include "GradedCheck.h"
#include "TextEncoding.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    wxString decoded;
    DecodeLessonBytes(bytes, decoded);
    Require(WholeCharacterPrefix(bytes) <= bytes.size(), "a prefix is inside the text");
    const std::string script = decoded.utf8_string();
    // The typed answer: the second half of the bytes, decoded the same way.
    wxString typedText;
    DecodeLessonBytes(bytes.substr(size / 2), typedText);
    const GradedResult result = GradeDictation(script, typedText.utf8_string());
    Require(result.score >= 0 && result.score <= 100, "the score is a percentage");
    Require(result.correct + result.nearMisses + result.missing == result.scriptWords,
            "every script word is marked once");
    Require(static_cast<int>(result.words.size()) == result.scriptWords + result.extra,
            "every word is listed once");
    Require(!GradedDetailJson(result).empty(), "the record's detail is written");
    const std::vector<int> hints = HintLetters(result, 3);
    Require(hints.size() == result.words.size(), "a hint per word");
    const GradedResult self = GradeDictation(script, script);
    Require(self.score == (self.scriptWords > 0 ? 100 : 0), "the script typed is all correct");
    return 0;
}
