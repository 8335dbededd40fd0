/*
 * Builds the subtitle choice dialog from a video's probed streams and the subtitle files found
 * beside it. The constructor lists every stream and file, then collects the text subtitle streams
 * and the files into m_sources in that order. Both choice controls are built from the same list,
 * so a selection maps straight back to an m_sources index. The script control adds one trailing
 * transcript entry, and the translation control adds one leading "none" entry. After the dialog
 * closes, Script and Translation read the selections back and tag the result with "en" or "ja".
 */
#include "SubtitleStreamDialog.h"

#include <filesystem>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "WxText.h"

namespace
{

// The index in `sources` of what the importer would take for `language`
// by itself (a file beside the video first, then a stream), or -1.
int DefaultFor(const std::vector<SubtitleChoice>& sources, const std::vector<MediaStream>& streams,
               const std::vector<SidecarSubtitle>& sidecars, const std::string& language)
{
    // A file beside the video wins: the stream search runs only when no file matches the language,
    // so at most one of the two is set.
    const std::string file = ChooseSidecar(sidecars, language);
    const int stream = file.empty() ? ChooseSubtitleStream(streams, language) : -1;
    // Stream entries carry an empty file and file entries carry stream -1, so each test can only
    // match its own kind of entry.
    for (std::size_t i = 0; i < sources.size(); ++i)
        if ((!file.empty() && sources[i].file == file) ||
            (stream >= 0 && sources[i].stream == stream))
            return static_cast<int>(i);
    return -1;
}

} // namespace

bool SubtitleStreamDialog::OffersSubtitles(const std::vector<MediaStream>& streams,
                                           const std::vector<SidecarSubtitle>& sidecars)
{
    // Any file beside the video counts, whatever its language; image-based subtitle streams do
    // not, since they give no text.
    if (!sidecars.empty())
        return true;
    for (const MediaStream& stream : streams)
        if (stream.kind == MediaStream::Kind::Subtitle && !stream.imageSubtitle)
            return true;
    return false;
}

SubtitleStreamDialog::SubtitleStreamDialog(wxWindow* parent, const std::string& video,
                                           const std::vector<MediaStream>& streams,
                                           const std::vector<SidecarSubtitle>& sidecars)
    : wxDialog(parent, wxID_ANY, U8("字幕の選択"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // `found` lists every stream, including audio, video and image subtitles, for information
    // only, while `sources` keeps just the usable entries, in step with m_sources.
    wxArrayString found;
    wxArrayString sources;
    for (const MediaStream& stream : streams) {
        found.Add(U8(DescribeStream(stream)));
        if (stream.kind == MediaStream::Kind::Subtitle && !stream.imageSubtitle) {
            m_sources.push_back({{}, stream.index, {}});
            sources.Add(U8(DescribeStream(stream)));
        }
    }
    // Files go after all streams, so their indexes follow the streams' in every list built from
    // m_sources.
    for (const SidecarSubtitle& sidecar : sidecars) {
        const std::string name = std::filesystem::path(sidecar.path).filename().string();
        const std::string line = "字幕ファイル " + name + " 言語 " +
                                 (sidecar.language.empty() ? "不明" : sidecar.language);
        found.Add(U8(line));
        m_sources.push_back({sidecar.path, -1, {}});
        sources.Add(U8(line));
    }

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const wxString name = U8(std::filesystem::path(video).filename().string());
    sizer->Add(new wxStaticText(this, wxID_ANY, U8("「") + name + U8("」で見つかったもの：")), 0,
               wxALL, 8);
    sizer->Add(new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(520, 140), found), 1,
               wxLEFT | wxRIGHT | wxEXPAND, 8);

    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    // The transcript entry sits at index m_sources.size(), past every source; WantsTranscript
    // relies on that position.
    wxArrayString scriptItems = sources;
    scriptItems.Add(U8("字幕を使わない（英文のテキストを選ぶ）"));
    m_script = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, scriptItems);
    const int script = DefaultFor(m_sources, streams, sidecars, "en");
    // With nothing found, the fallback 0 is the source list's first entry. When there are no
    // sources at all, 0 is the transcript entry itself, since it is the only item.
    m_script->SetSelection(script >= 0 ? script : 0);
    grid->Add(new wxStaticText(this, wxID_ANY, U8("英文の字幕")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_script, 1, wxEXPAND);

    wxArrayString translationItems;
    translationItems.Add(U8("訳なし"));
    for (const wxString& source : sources)
        translationItems.Add(source);
    m_translation =
        new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, translationItems);
    // The "none" entry at index 0 shifts every source up by one, so a missing default (-1) lands
    // on "none".
    m_translation->SetSelection(DefaultFor(m_sources, streams, sidecars, "ja") + 1);
    grid->Add(new wxStaticText(this, wxID_ANY, U8("訳の字幕")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_translation, 1, wxEXPAND);
    sizer->Add(grid, 0, wxALL | wxEXPAND, 8);

    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

bool SubtitleStreamDialog::WantsTranscript() const
{
    // A negative selection (nothing chosen) and the trailing transcript entry both mean that no
    // subtitles give the script.
    return m_script->GetSelection() < 0 ||
           m_script->GetSelection() >= static_cast<int>(m_sources.size());
}

SubtitleChoice SubtitleStreamDialog::Script() const
{
    if (WantsTranscript())
        return {{}, -1, {}};
    SubtitleChoice choice = m_sources[static_cast<std::size_t>(m_script->GetSelection())];
    choice.language = "en";
    return choice;
}

SubtitleChoice SubtitleStreamDialog::Translation() const
{
    // Undoes the one-place shift of the leading "none" entry, so "none" becomes -1 and falls into
    // the empty result.
    const int selected = m_translation->GetSelection() - 1;
    if (selected < 0 || selected >= static_cast<int>(m_sources.size()))
        return {{}, -1, {}};
    SubtitleChoice choice = m_sources[static_cast<std::size_t>(selected)];
    choice.language = "ja";
    return choice;
}
