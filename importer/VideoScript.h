#pragma once

#include <string>
#include <vector>

#include "CueSentences.h"
#include "MediaDecoder.h"

// The script of a video from its subtitles: the English subtitles become
// placed sentences, and the Japanese ones (when there are) their
// translations. One call for the command line and the window.

// Where one language's subtitles come from: a file, else a stream of the
// video, else found by language (a file beside the video first, then a text
// stream inside it).
struct SubtitleChoice {
    std::string file;     // a .srt, .vtt, .ass or .ssa file
    int stream = -1;      // a stream number of the video
    std::string language; // used when neither is given; empty: none wanted
};

struct VideoScriptRequest {
    std::string video;
    SubtitleChoice script{{}, -1, "en"};
    SubtitleChoice translation{{}, -1, "ja"};
    SentenceSplitter split;
    // Where the decoded audio's first sample lies on the container's clock
    // (MediaDecoder::StartSeconds): the sentences' times are on the audio's.
    double audioStartSeconds = 0.0;
    MediaCancel cancel;
};

struct VideoScript {
    bool ok = false;
    std::string error; // why there is no script
    // No subtitles were named and none were found by language (then `error`
    // says so): the video has no script rather than a bad one.
    bool noneFound = false;
    std::vector<CueSentence> sentences;
    // Where each came from, for the log: a file's path or "VIDEO #N"; the
    // translation's is empty when there is none.
    std::string scriptSource;
    std::string translationSource;
    // Lines for the log: a translation line paired with no sentence.
    std::vector<std::string> notes;
};

VideoScript ReadVideoScript(const VideoScriptRequest& request);
