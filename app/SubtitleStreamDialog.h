#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "MediaDecoder.h"
#include "SubtitleReader.h"
#include "VideoScript.h"

class wxChoice;

// "字幕の選択": the streams a video holds and the subtitle files beside it,
// and two choices: the subtitles of the script (or a text file instead) and
// those of the translation (or none). Each starts at what the importer would
// take by itself: the English subtitles and the Japanese ones.
class SubtitleStreamDialog : public wxDialog
{
public:
    SubtitleStreamDialog(wxWindow* parent, const std::string& video,
                         const std::vector<MediaStream>& streams,
                         const std::vector<SidecarSubtitle>& sidecars);

    // True when the script is to come from a text file rather than subtitles.
    bool WantsTranscript() const;
    // The script's subtitles (meaningless when WantsTranscript()).
    SubtitleChoice Script() const;
    // The translation's subtitles; its language is empty when none is wanted.
    SubtitleChoice Translation() const;

    // True when a video offers subtitles that can become a script: a text
    // subtitle stream or a subtitle file beside it.
    static bool OffersSubtitles(const std::vector<MediaStream>& streams,
                                const std::vector<SidecarSubtitle>& sidecars);

private:
    std::vector<SubtitleChoice> m_sources; // the text subtitles, in the choices' order
    wxChoice* m_script = nullptr;          // m_sources, then "a text file"
    wxChoice* m_translation = nullptr;     // "none", then m_sources
};
