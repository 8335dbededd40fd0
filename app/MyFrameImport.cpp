// Importing a recording or a video: "ファイル" > "取り込み…" and a file
// dropped on the window. A video's subtitle streams and files are offered for
// its script and translation. The importer runs on a worker thread behind a progress dialog; the
// new lesson folder opens when it is done.
#include "MyFrame.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/progdlg.h>

#include "CWavPara.h"
#include "ImportRun.h"
#include "MediaDecoder.h"
#include "ProgressDialogs.h"
#include "RecordingImporter.h"
#include "SettingsFile.h"
#include "SubtitleReader.h"
#include "SubtitleStreamDialog.h"
#include "WxText.h"
#include "myCanvasPanel.h"

namespace
{

std::string PathOf(const wxString& path)
{
    return std::string(path.fn_str());
}

const char* const kFolderKey = "/Import/Folder";

const char* const kAudioWildcard =
    "音声・動画ファイル|*.wav;*.WAV;*.mp3;*.MP3;*.flac;*.FLAC;*.ogg;*.OGG;*.oga;*.opus;*.aif;*."
    "aiff;"
    "*.AIF;*.AIFF;*.au;*.caf;*.w64;*.m4a;*.M4A;*.aac;*.wma;*.mka;*.mp4;*.MP4;*.m4v;*.mkv;*.MKV;"
    "*.webm;*.mov;*.MOV;*.avi;*.AVI;*.wmv;*.flv;*.mpg;*.mpeg;*.ts|"
    "音声ファイル|*.wav;*.WAV;*.mp3;*.MP3;*.flac;*.FLAC;*.ogg;*.OGG;*.oga;*.opus;*.aif;*.aiff;"
    "*.AIF;*.AIFF;*.au;*.caf;*.w64|すべてのファイル|*";
const char* const kTextWildcard = "テキスト|*.txt;*.TXT|すべてのファイル|*";

// A file dropped on the window is imported; only the first of several.
class ImportDropTarget : public wxFileDropTarget
{
public:
    using Import = std::function<void(const wxString&)>;
    explicit ImportDropTarget(wxEvtHandler& owner, Import import)
        : m_owner(owner), m_import(std::move(import))
    {
    }

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override
    {
        if (files.empty())
            return false;
        // After the drop has ended: the import asks questions in dialogs.
        m_owner.CallAfter([import = m_import, file = files[0]] { import(file); });
        return true;
    }

private:
    wxEvtHandler& m_owner;
    Import m_import;
};

} // namespace

void MyFrame::CreateImport()
{
    m_importRun = std::make_unique<ImportRun>();
    // Drops land on whichever of these is under the pointer; each window owns
    // its target.
    for (wxWindow* window :
         {static_cast<wxWindow*>(m_panel), static_cast<wxWindow*>(m_lboxLog),
          static_cast<wxWindow*>(m_canvasPanelUp), static_cast<wxWindow*>(m_canvasPanel)})
        window->SetDropTarget(new ImportDropTarget(
            *this, [this](const wxString& file) { ImportRecordingFile(file); }));
}

bool MyFrame::IsImportRunning() const
{
    return m_importRun && m_importRun->IsActive();
}

void MyFrame::OnImport(wxCommandEvent& WXUNUSED(event))
{
    const wxString folder = m_settings->ReadString(kFolderKey, m_lastFolder);
    wxFileDialog dialog(this, U8("取り込む録音を選んでください"), folder, wxEmptyString,
                        U8(kAudioWildcard), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    ImportRecordingFile(dialog.GetPath());
}

void MyFrame::ImportRecordingFile(const wxString& audio)
{
    if (IsImportRunning() || IsAnalysisRunning()) {
        wxLogMessage("%s", U8("ほかの処理の実行中は取り込めません。"));
        return;
    }
    const wxString folder = wxFileName(audio).GetPath();
    m_settings->WriteString(kFolderKey, folder);
    SaveSettings();

    ImportRequest request;
    request.audio = PathOf(audio);
    // A video (or any file FFmpeg reads) with subtitles: the learner picks
    // the script's and the translation's.
    std::vector<MediaStream> streams;
    std::string error;
    const std::vector<SidecarSubtitle> sidecars = FindSidecarSubtitles(request.audio);
    if ((UsesMediaDecoder(request.audio) || !sidecars.empty()) &&
        ListMediaStreams(request.audio, streams, error) &&
        SubtitleStreamDialog::OffersSubtitles(streams, sidecars)) {
        SubtitleStreamDialog choose(this, request.audio, streams, sidecars);
        if (choose.ShowModal() != wxID_OK)
            return;
        if (!choose.WantsTranscript()) {
            request.subtitles = choose.Script();
            request.translationSubtitles = choose.Translation();
            StartImport(request);
            return;
        }
    }
    // Without subtitles chosen, the script is a text file or nothing.
    request.findSubtitles = false;
    wxFileDialog transcript(
        this, U8("スクリプト（英文の UTF-8 テキスト）を選んでください。ないときはキャンセル"),
        folder, wxEmptyString, U8(kTextWildcard), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (transcript.ShowModal() == wxID_OK) {
        request.transcript = PathOf(transcript.GetPath());
        wxFileDialog translation(
            this, U8("訳（英文と同じ段落・同じ文の数）を選んでください。ないときはキャンセル"),
            folder, wxEmptyString, U8(kTextWildcard), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (translation.ShowModal() == wxID_OK)
            request.translation = PathOf(translation.GetPath());
    }
    StartImport(request);
}

void MyFrame::StartImport(const ImportRequest& request)
{
    if (IsImportRunning())
        return;
    wxCommandEvent none;
    OnStop(none);
    wxLogMessage("%s", U8("「" + request.audio + "」を取り込みます。"));
    ProgressDialogs::Open(m_importProgress, U8("取り込み"), U8("録音を読み込んでいます"), 1000,
                          this, wxPD_ELAPSED_TIME | wxPD_REMAINING_TIME);
    m_importRun->Start(
        request, this,
        [this](const std::string& stage, double fraction) { OnImportProgress(stage, fraction); },
        [this](const Outcome<ImportResult>& result) { OnImportDone(result); });
}

bool MyFrame::IsClosing()
{
    return IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(this);
}

void MyFrame::OnImportProgress(const std::string& stage, double fraction)
{
    // A frame on its way out stops the import as it goes.
    if (IsClosing())
        return;
    // An update of the dialog may let another report through; it is dropped.
    if (m_importProgress == nullptr || m_progress.IsUpdating())
        return;
    // Never the maximum: there the dialog would wait for the user to close it.
    const int value = std::min(999, static_cast<int>(fraction * 1000));
    if (!m_progress.Update(*m_importProgress, value, U8(stage)))
        m_importRun->Cancel();
}

void MyFrame::OnImportDone(const Outcome<ImportResult>& result)
{
    if (IsClosing())
        return;
    if (m_progress.IsUpdating()) {
        // Reached through the dialog's update: handled once that has returned.
        CallAfter([this, result] { OnImportDone(result); });
        return;
    }
    ProgressDialogs::Close(m_importProgress);
    m_importRun->Stop();
    if (!result) {
        wxLogMessage("%s", U8(result.Problem()));
        return;
    }
    for (const std::string& note : result->notes)
        wxLogMessage("%s", U8(note));
    wxLogMessage("%s", U8(ImportSummary(*result)));
    OpenLessonFolder(wxString(result->folder.c_str(), *wxConvFileName));
}

void MyFrame::LogImportHintForRefusedFile(OpenResult openResult)
{
    // A file that is missing or could not be held in memory is no matter
    // for the importer.
    if (openResult != OpenResult::NoSampleArrays && CanImport(PathOf(m_wavePath)))
        wxLogMessage("%s",
                     U8("このファイルは「ファイル」>「取り込み…」でレッスンに変換できます。"));
}

void MyFrame::LogImportHintForLongRecording()
{
    const CWavPara& wave = *m_wavePara;
    if (wave.m_totalLength <= wave.m_analysisLength || wave.m_sampleFreq <= 0)
        return;
    const double rate = wave.m_sampleFreq;
    wxLogMessage(
        U8("録音は %.1f 秒ありますが、使うのは最初の %.1f 秒です。「ファイル」>「取り込み…」で "
           "9.9 秒までのレッスンに分割できます。"),
        wave.m_totalLength / rate, wave.m_analysisLength / rate);
}
