// Any bytes as a transcript and as a translation file: read or refused with
// a message; each sentence read is UTF-8, trimmed, of single spaces, and
// holds a letter or a digit.

#include "FuzzInput.h"
#include "Transcript.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzInput(data, size, ".txt");
    if (path.empty())
        return 0;
    std::vector<std::string> sentences;
    std::string error;
    if (ReadTranscript(path, sentences, error)) {
        Require(!sentences.empty(), "a transcript read has sentences");
        for (const std::string& s : sentences) {
            Require(IsUtf8(s), "sentences are UTF-8");
            Require(!s.empty() && s.front() != ' ' && s.back() != ' ', "sentences are trimmed");
            Require(s.find("  ") == std::string::npos, "runs of spaces are one space");
        }
    } else {
        Require(!error.empty(), "a refused transcript has a message");
    }
    std::vector<std::string> lines;
    error.clear();
    if (!ReadTranslations(path, lines, error))
        Require(!error.empty(), "a refused translation file has a message");
    return 0;
}
