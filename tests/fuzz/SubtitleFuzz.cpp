// Any bytes as a subtitle file (.srt, .vtt, .ass): read into cues or refused
// with a message; every cue read is UTF-8 with spoken text, in time order
// within itself.

#include "FuzzInput.h"
#include "SubtitleReader.h"
#include "Transcript.h" // IsUtf8

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the format, the rest is the file.
    static const char* const kExtensions[] = {".srt", ".vtt", ".ass"};
    const std::string path = WriteFuzzInput(data + 1, size - 1, kExtensions[data[0] % 3]);
    if (path.empty())
        return 0;
    std::vector<SubtitleCue> cues;
    std::string error;
    if (ReadSubtitleFile(path, cues, error)) {
        Require(!cues.empty(), "a subtitle file read has cues");
        for (const SubtitleCue& cue : cues) {
            Require(IsUtf8(cue.text), "cue texts are UTF-8");
            Require(!cue.text.empty(), "cues hold spoken text");
            Require(cue.end >= cue.start, "a cue ends after it starts");
        }
    } else {
        Require(!error.empty(), "a refused subtitle file has a message");
    }
    return 0;
}
