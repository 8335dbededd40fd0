/*
 * Reads a video's subtitle script, and a translation when there is one, into sentences.
 * ReadVideoScript lists the video's streams once, then ReadChoice resolves each language's choice:
 * a named file, else a named stream, else a sidecar file by language, else a subtitle stream by
 * language. The script's cues are moved onto the audio's clock, tidied and cut into sentences.
 * Translation cues, moved the same way, are then paired onto those sentences. A missing
 * translation is no error, but a failed read of either one leaves the result not ok.
 */
#include "VideoScript.h"

#include "ImportText.h"
#include "SubtitleReader.h"

namespace
{

// Read: cues filled; None: nothing named and nothing found; Failed: a read was tried and `error`
// says why.
enum class Found { Read, None, Failed };

// Reads the cues `choice` names; None when it names nothing and nothing is
// found by its language.
Found ReadChoice(const VideoScriptRequest& request, const SubtitleChoice& choice,
                 const std::vector<MediaStream>& streams, std::vector<SubtitleCue>& cues,
                 std::string& source, std::string& error)
{
    std::string file = choice.file;
    int stream = choice.stream;
    if (file.empty() && stream < 0 && choice.language.empty())
        return Found::None;
    // The language search runs only when neither a file nor a stream is named; a sidecar beside
    // the video wins, and streams are searched only when no sidecar matched.
    if (file.empty() && stream < 0) {
        file = ChooseSidecar(FindSidecarSubtitles(request.video), choice.language);
        if (file.empty())
            stream = ChooseSubtitleStream(streams, choice.language);
    }
    if (!file.empty()) {
        source = file;
        return ReadSubtitleFile(file, cues, error) ? Found::Read : Found::Failed;
    }
    if (stream >= 0) {
        source = request.video + " #" + std::to_string(stream);
        return ReadSubtitleStream(request.video, stream, cues, error, request.cancel)
                   ? Found::Read
                   : Found::Failed;
    }
    return Found::None;
}

} // namespace

VideoScript ReadVideoScript(const VideoScriptRequest& request)
{
    VideoScript result;
    std::vector<MediaStream> streams;
    if (!ListMediaStreams(request.video, streams, result.error))
        return result;

    std::vector<SubtitleCue> english;
    switch (
        ReadChoice(request, request.script, streams, english, result.scriptSource, result.error)) {
    case Found::Failed:
        return result;
    case Found::None:
        result.error = importtext::Quoted(request.video) + "に言語 " + request.script.language +
                       " の文字の字幕が見つかりません（横に同じ名前の .srt・.vtt・.ass "
                       "もありません）。字幕ファイルか字幕ストリームを指定してください。";
        // The flag lets a caller tell a video with no subtitles at all from one whose subtitles
        // could not be read.
        result.noneFound = true;
        return result;
    case Found::Read:
        break;
    }
    // Shifting both ends by the audio's start puts cues on the decoded audio's clock, e.g. a cue
    // at 12.5 s with audio starting at 0.5 s becomes 12.0 s.
    for (SubtitleCue& cue : english) {
        cue.start -= request.audioStartSeconds;
        cue.end -= request.audioStartSeconds;
    }
    result.sentences = CuesToSentences(TidyCues(std::move(english)), request.split);
    if (result.sentences.empty()) {
        result.error = importtext::Quoted(result.scriptSource) + "の字幕から文が取れません。";
        return result;
    }

    std::vector<SubtitleCue> japanese;
    switch (ReadChoice(request, request.translation, streams, japanese, result.translationSource,
                       result.error)) {
    case Found::Failed:
        // A translation that was found but failed to read fails the whole script, so the sentences
        // are dropped and `ok` stays false.
        result.sentences.clear();
        return result;
    case Found::None:
        break;
    case Found::Read: {
        for (SubtitleCue& cue : japanese) {
            cue.start -= request.audioStartSeconds;
            cue.end -= request.audioStartSeconds;
        }
        // The count is translation lines with no sentence overlapping them in time; they become a
        // note for the log, not an error.
        const int leftOut = PairTranslations(result.sentences, japanese);
        if (leftOut > 0)
            result.notes.push_back(importtext::Quoted(result.translationSource) + "の訳 " +
                                   std::to_string(leftOut) +
                                   " 行は、時間の重なる文がないので使いませんでした。");
        break;
    }
    }
    result.ok = true;
    return result;
}
