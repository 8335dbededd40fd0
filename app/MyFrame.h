#pragma once

#include <memory>
#include <optional>
#include <string>

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include "AnalysisRun.h"
#include "GradedCheck.h"
#include "HistoryRecorder.h"
#include "IProcMemoListener.h"
#include "PhraseNavigator.h"
#include "PlayProgram.h"
#include "PlaybackChoices.h"
#include "RecordingLoad.h"
#include "StatusSegments.h"

class wxBoxSizer;
class wxButton;
class wxChoice;
class wxKeyEvent;
class wxListBox;
class wxMenu;
class wxPanel;
class wxRichTextCtrl;
class wxProgressDialog;
class wxTextCtrl;
class CSound;
class ImportRun;
class CWavPara;
class CWorkMemory;
class LboxLogger;
class Settings;
class myCanvasPanel;

// The main window. It is a switchboard: each operation reads its controls,
// calls a small unit that does the work, writes the controls back and logs.
// The implementation is split by subsystem:
//   MyFrame.cpp           construction, event table, destruction
//   MyFrameCommands.cpp   quit, about, developer's page, redraw, analysis start
//   MyFrameLessons.cpp    lesson folder, navigation, search, passing, script, dictation
//   MyFrameRecording.cpp  loading a lesson's recording, single-frame analysis
//   MyFramePlayback.cpp   playback, ticker, end timer, analysis during playback
//   MyFrameAnalysis.cpp   whole-recording analysis run and pitch tracks
//   MyFrameListener.cpp   the canvas command interface
//   MyFramePractice.cpp   the practice menu and the status pieces
//   MyFrameGrading.cpp    graded dictation, hints, the practice record, undoing a pass
//   MyFrameImport.cpp     importing a recording into a new lesson folder
//   MyFrameShadowing.cpp  recording an attempt, comparing it with the range, its contour
struct ImportRequest;
struct ImportResult;
struct ShadowingState;
struct ShadowScores;
struct VoiceAnalysis;

// Frees the shadowing state where its type is complete (MyFrameShadowing.cpp).
struct ShadowingStateDeleter {
    void operator()(ShadowingState* state) const;
};

class MyFrame : public wxFrame, public IProcMemoListener
{
public:
    explicit MyFrame(const wxString& title);
    ~MyFrame() override;

    // --- commands (MyFrameCommands.cpp) ---
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnDevPage(wxCommandEvent& event);
    void OnRedraw(wxCommandEvent& event);
    void OnStartAnalysis(wxCommandEvent& event);
    wxString AboutText() const;

    // --- lessons and practice (MyFrameLessons.cpp) ---
    void OnSelectFolder(wxCommandEvent& event);
    void OnPassed(wxCommandEvent& event);
    void OnPrevLesson(wxCommandEvent& event);
    void OnNextLesson(wxCommandEvent& event);
    void OnSearchBackward(wxCommandEvent& event);
    void OnSearchForward(wxCommandEvent& event);
    void OnCheckDictation(wxCommandEvent& event);
    void OnShowScript(wxCommandEvent& event);
    void OnShowTranslation(wxCommandEvent& event);
    void OnHideScript(wxCommandEvent& event);
    // What choosing `folder` in the folder dialog does (also the command-line folder).
    void OpenLessonFolder(const wxString& folder);
    // The same with the folder's lessons already listed, at lesson `index`.
    void OpenListedFolder(const wxString& folder, const wxArrayString& lessons, int index);
    void RebuildLessonList();
    bool SelectLesson(int index);
    void CheckDictation();

    // --- loading a recording (MyFrameRecording.cpp) ---
    void LoadCurrentLesson();
    void AnalyseSingleFrame(int position);
    // True when the last load succeeded, so playback and analysis may use the
    // recording, the working memory and the canvases together.
    bool IsRecordingReady() const { return m_recordingReady; }

    // --- playback (MyFramePlayback.cpp) ---
    void OnPlay(wxCommandEvent& event);
    void PlayRange(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    bool MakeWaveImage(CSound& sound);
    void OnPlaybackTick(wxTimerEvent& event);
    void OnPlaybackEnd(wxTimerEvent& event);
    void RunPlaybackAnalysis();

    // --- whole-recording analysis (MyFrameAnalysis.cpp) ---
    void StartAnalysisRun();
    bool IsAnalysisCancelled();
    void OnAnalysisProgress(wxCommandEvent& event);
    void ComputePitchTracks(CWorkMemory* memory, myCanvasPanel* canvas);

    // --- IProcMemoListener (MyFrameListener.cpp) ---
    void ProcMemoMoved() override;
    void ProcReserved() override;
    void ProcShowMemo(int memoId) override;
    void ProcMemoListCommand() override;
    void ProcShowNextMemo(int memoId) override;
    void ProcShowPrevMemo(int memoId) override;
    void ProcShowAllMemosInView(int memoId) override;
    void ProcMemoCommand(int memoId) override;
    void ProcAddMemo(int x, int y, wxString text) override;
    void ProcEditMemo(int memoId, int scope) override;
    void ProcDeleteMemo(int memoId, int scope) override;
    void ProcSortMemoList() override;
    void ProcMoveMemoToListTop(int memoId) override;
    void ProcMoveMemoToListEnd(int memoId) override;
    void ProcPlay() override;
    void ProcStop() override;
    void ProcRedraw() override;
    void ProcOpenDailyPage() override;
    void ProcShowTimeFreqAlt() override;
    void ProcShowTimeFreq() override;
    void ProcAnalyzeSelection() override;
    void ProcAnalyzeWhole() override;
    void ProcStartTimeFreq() override;
    void ProcSetMemoPriority(int memoId, int priority) override;
    void ProcMemoSummary() override;
    void ProcPitchTrack() override;
    void ProcShowScript() override;      // MyFrameLessons.cpp
    void ProcShowTranslation() override; // MyFrameLessons.cpp
    void ProcHideScript() override;      // MyFrameLessons.cpp
    void ProcDictationCheck() override;  // MyFrameLessons.cpp
    bool ProcCanRedraw() override;

    // --- controls (owned by the window hierarchy) ---
    wxPanel* m_panel = nullptr;
    wxBoxSizer* m_sizerFrame = nullptr;
    wxTextCtrl* m_memopostext = nullptr;
    wxChoice* m_seqOrRandChoice = nullptr;
    wxTextCtrl* m_waveNameCtrl = nullptr;
    wxTextCtrl* m_searchTextCtrl = nullptr;
    wxTextCtrl* m_postext = nullptr;
    wxChoice* m_hearingOrDictChoice = nullptr;
    wxTextCtrl* m_decttext = nullptr;
    wxListBox* m_lboxLog = nullptr;
    myCanvasPanel* m_canvasPanelUp = nullptr;
    myCanvasPanel* m_canvasPanel = nullptr;
    wxProgressDialog* m_dlgProgress = nullptr;

    // --- objects owned by the frame ---
    std::unique_ptr<LboxLogger> m_logTarget;
    std::unique_ptr<CWavPara> m_wavePara;
    std::unique_ptr<CWorkMemory> m_workPara;
    std::unique_ptr<wxTimer> m_refreshTimerStreamPlay;
    std::unique_ptr<wxTimer> m_refreshTimer;
    std::unique_ptr<CSound> m_sound;

    // --- playback state ---
    bool m_scriptShown = false;
    int m_playRemainMs = 0;
    int m_playCursorPos = 0;
    int m_playCursorStep = 0;
    bool m_recordingReady = false;

    // --- lesson state ---
    wxString m_lastFolder;
    wxString m_lessonFolder;
    wxArrayString m_lessonList;
    int m_lessonIndex = -1;
    wxString m_wavePath;
    wxString m_waveName;
    wxString m_scriptText;
    wxString m_translationText;

    // --- analysis run state ---
    bool m_analysisCancelled = false;
    wxCriticalSection m_cancelLock;
    wxCriticalSection m_workMemoryLock;

    // --- members added by the lessons code ---
    // The most characters the dictation box takes. Each key typed into a
    // single-line control costs time in proportion to its length (about
    // 30 ms at this length, 100 ms at 64 K characters), so a longer box
    // would let typing fall behind the keys; no dictation comes near it.
    static constexpr unsigned long kDictationMaxLength = 16 * 1024;

    // --- members added by the playback and loading code ---
    // The presentation steps of a successful load: waveform above, the first
    // frame's spectrum below.
    void ShowLoadedRecording();
    // After a failed load: nothing of the previous lesson may be shown,
    // redrawn, played or analysed.
    void ForgetLoadedRecording();
    // The rest of a load once the file has been read (at once, or later on
    // the main thread for a long recording): the open result's messages, the
    // parameters, the first frame, then OnRecordingLoaded.
    void FinishRecordingLoad(LoadedRecording loaded);
    // The one place where every successful load ends: the recording is shown
    // and ready for playback and analysis.
    void OnRecordingLoaded();
    // True while a long recording is being read; meanwhile no other load,
    // lesson change, playback or analysis may start.
    bool IsLoadingRecording() const { return m_recordingLoad.IsActive(); }
    // Logs why a command cannot run while a recording is being read; true then.
    bool RefuseWhileLoading();
    // Plays the lesson just made current: now, or once its recording has
    // been read.
    void PlayNewLesson();
    RecordingLoad m_recordingLoad;
    bool m_playWhenLoaded = false;

    // --- members added by the analysis-run and command code ---
    // True from the start of a whole-recording analysis until its end report
    // has been handled. Meanwhile nothing may load a recording or use the
    // working memory: the worker is writing it.
    bool IsAnalysisRunning() const { return m_analysisRun.IsActive(); }
    // The running analysis. Declared after the recording and the working
    // memory so that it is destroyed before them: its destructor stops and
    // joins the worker and leaves the application lock.
    AnalysisRun m_analysisRun;
    // Set while the progress dialog is being updated, which may dispatch events.
    bool m_updatingProgress = false;

    // --- settings and the practice status (MyFramePractice.cpp) ---
    // The settings file, open for the life of the frame.
    std::unique_ptr<Settings> m_settings;
    StatusSegments m_statusSegments;
    // Shows `text` as one piece of status field 0.
    void SetStatusSegment(StatusSegments::Slot slot, const wxString& text);
    // Writes the session (folder, lesson, the two choices) and the settings
    // file; a failure is logged once.
    void SaveSettings();

    // --- the practice loop: phrases, repeats, speed (MyFramePractice.cpp) ---
    void OnPrevPhrase(wxCommandEvent& event);
    void OnNextPhrase(wxCommandEvent& event);
    void OnPlayAgain(wxCommandEvent& event);
    void OnRepeatCount(wxCommandEvent& event);
    void OnRepeatPause(wxCommandEvent& event);
    void OnSlower(wxCommandEvent& event);
    void OnFaster(wxCommandEvent& event);
    // Makes the phrase before (-1) or after (+1) the current one the playback
    // range and plays it; the first step after a load takes the first phrase.
    void StepPhrase(int direction);
    // Finds the phrases of the analysed span and shows the playback choices;
    // run by every successful load.
    void FindSpanPhrases();
    // Shows the speed, repeat count and pause, and keeps them in the settings.
    void PlaybackChoicesChanged();
    // Logs why a practice command cannot run, and returns true, when no
    // recording is ready to play.
    bool RefuseWithoutRecording();
    // The "where am I" piece of the status bar, for the cursor at `position`
    // (a sample of the analysed span).
    void ShowPosition(int position);
    PlaybackChoices m_playChoices;
    PhraseNavigator m_phrases;

    // --- playback on the device's clock (MyFramePlayback.cpp) ---
    // The program the last play command started: range, speed, repeats, pause.
    PlayProgram m_playProgram;
    // True while the sound of that command plays on the device, whose clock
    // then drives the cursor and the end; false when it could not be started.
    bool m_soundOnDevice = false;
    uint64_t m_playSerial = 0;
    int m_playPass = 0;
    // The device's last progress, to end playback on a device that stalls.
    int64_t m_lastHeardFrames = -1;
    int64_t m_lastProgressMs = 0; // steady clock
    // Whether the sound started by the last play command is still being played.
    bool SoundStillPlaying();
    // --- the session kept between runs (MyFrameSession.cpp) ---
    // The two choices and the window as they were, then the last folder at
    // the last lesson, opened as the folder command would and then moving to
    // that lesson; when either is gone, logs why and leaves the start state.
    // A frame that is not restored starts with the defaults.
    void RestoreLastSession();
    // The two choices and the window's size and place as they were last time.
    void ApplySavedWindowSettings();
    void WriteSessionSettings();
    void WriteWindowGeometry();
    void OnCloseWindow(wxCloseEvent& event);
    void OnChoiceChanged(wxCommandEvent& event);

    // --- importing recordings (MyFrameImport.cpp) ---
    // "ファイル" > "取り込み…": asks for a recording, then as below.
    void OnImport(wxCommandEvent& event);
    // Asks for the transcript and its translation (both optional) and
    // imports `audio`; also what dropping a file on the window does.
    void ImportRecordingFile(const wxString& audio);
    // Runs the import on a worker thread behind a progress dialog that can
    // cancel it; when it is done the new folder opens as the lesson folder.
    void StartImport(const ImportRequest& request);
    bool IsImportRunning() const;
    void OnImportProgress(const std::string& stage, double fraction);
    void OnImportDone(const ImportResult& result);
    // True once the frame has been closed and waits to be deleted.
    bool IsClosing();
    // The lines a load adds: after a refused file that the importer can
    // read, and after a recording longer than the analysis block.
    void LogImportHintForRefusedFile(int openResult);
    void LogImportHintForLongRecording();
    std::unique_ptr<ImportRun> m_importRun;
    wxProgressDialog* m_importProgress = nullptr;

    // --- graded dictation, the practice record, undoing a pass (MyFrameGrading.cpp) ---
    void OnGrade(wxCommandEvent& event);
    void OnHint(wxCommandEvent& event);
    void OnRecordDialog(wxCommandEvent& event);
    void OnUndoPass(wxCommandEvent& event);
    // Grades the dictation box against the script, shows the result under
    // the box and records the attempt (on the record's thread).
    void RunGradedCheck();
    void CloseGradedView();
    // Another lesson is current: the result view closes and the status bar
    // gets that lesson's record.
    void GradingLessonChanged();
    // Makes the lesson of the folder with this file name (no extension)
    // current and plays it; logs and returns false when there is none.
    bool OpenLessonNamed(const wxString& name);
    wxButton* m_gradeButton = nullptr;
    wxRichTextCtrl* m_gradedView = nullptr;
    // The current lesson's last graded check, while it stays current.
    std::optional<GradedResult> m_gradedResult;
    int m_hintPresses = 0;
    // --- shadowing (MyFrameShadowing.cpp) ---
    // "録音" (F3) and "重ねて録音" (Shift+F3, plays the range meanwhile): start
    // recording the learner, or stop when a recording runs.
    void OnRecordAttempt(wxCommandEvent& event);
    void OnShadowAttempt(wxCommandEvent& event);
    // "自分の録音を再生" (Shift+F2), "交互に再生" (the range, then the attempt).
    void OnPlayAttempt(wxCommandEvent& event);
    void OnPlayModelThenAttempt(wxCommandEvent& event);
    // The menu's check item: the learner's contour over the display or not.
    void OnShowOwnContour(wxCommandEvent& event);
    // The level meter while recording; stops the recording at its limit
    // (1.5 times the range and a second).
    void OnAttemptMeter(wxTimerEvent& event);
    void StartAttempt(bool shadowing);
    // Ends the recording: keeps the attempt, compares it with the range, logs
    // and shows the summary, draws the contour and records the scores.
    void FinishAttempt();
    bool IsRecordingAttempt() const;
    void ShowOwnContour(const VoiceAnalysis& model, const ShadowScores& scores);
    void RecordShadowingAttempt(const ShadowScores& scores, const std::string& path);
    void PlayShadowingSound(bool withModel);
    void AppendShadowingItems(wxMenu& menu);
    std::unique_ptr<ShadowingState, ShadowingStateDeleter> m_shadowing;

    // The practice record. Last of the members, so it goes first: its thread
    // ends, with every attempt posted recorded, while the frame can still
    // take the replies it posts.
    std::unique_ptr<HistoryRecorder> m_history;

private:
    void CreateControls();
    // Every button, choice and text box at least as large as GTK draws it.
    void GrowControlsToBestSize();
    // The same once the frame is shown, with the frame's minimum to match.
    void RefitControls();
    // Each button's tooltip: what it does and the key of its menu command.
    void AddButtonTooltips();
    void CreateImport();
    void CreateShadowing();
    void CreateMenus();
    wxMenu* CreatePracticeMenu();
    void CreateStatusLine();
    void CreateGradingControls();
    void ShowGradedView();
    void OnGradingKey(wxKeyEvent& event);

    wxDECLARE_EVENT_TABLE();
};
