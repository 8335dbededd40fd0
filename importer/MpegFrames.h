#pragma once

#include <string>

// How an MPEG audio (MP3) file ends, found by walking its frame headers from
// the first to the last. The decoder drops a last frame that the file cuts
// short without a word, and a length estimated from the file size shrinks
// with the file, so this is how a download that stopped half-way is told
// from a whole file.
enum class MpegEnd {
    Whole,          // the last frame ends with the file (tags after it allowed)
    CutInsideFrame, // the file ends inside a frame
    Unknown,        // the walk met something it does not know (free format, other data)
};

MpegEnd CheckMpegEnd(const std::string& path);
