#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include "AnalysisRun.h"
#include "CommandLine.h"
#include "CurrentLesson.h"
#include "GradingSession.h"
#include "HistoryRecorder.h"
#include "LessonListing.h"
#include "Outcome.h"
#include "PhraseNavigator.h"
#include "PlaybackChoices.h"
#include "PlaybackSession.h"
#include "ProgressDialogs.h"
#include "RecordingLoad.h"
#include "StatusSegments.h"
#include "UnusedListenerOperations.h"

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
class SettingsFile;
class myCanvasPanel;
struct Attempt;
struct ImportRequest;
struct ImportResult;
struct LessonRecord;
struct ShadowingState;
struct ShadowScores;
struct ReviewState;
struct TodaysReview;
class Fsrs;
struct VoiceAnalysis;

// Frees the shadowing state where its type is complete (MyFrameShadowing.cpp).
struct ShadowingStateDeleter {
    void operator()(ShadowingState* state) const;
};
// The same for today's review (MyFrameReview.cpp).
struct ReviewStateDeleter {
    void operator()(ReviewState* state) const;
};

// The main window. It is a switchboard: each command reads its controls,
// calls the unit that does the work, writes the controls back and logs. The
// state of each feature lives in a unit the frame owns (the current lesson,
// the recording being read, the playback session, the analysis run, the
// import run, the shadowing state, the practice record).
//
// The files, one per subsystem:
//   MyFrame.cpp           construction (controls, menus, status bar), event
//                         table, destruction
//   MyFrameCommands.cpp   quit, about, developer's page, redraw, analysis start
//   MyFrameLessons.cpp    lesson folder, navigation, search, passing, script
//                         and translation line, dictation check
//   MyFrameRecording.cpp  loading the current lesson's recording, and what the
//                         canvases show of it
//   MyFramePlayback.cpp   play and stop, the ticker and the end timer, the
//                         spectrum under the cursor
//   MyFramePractice.cpp   the practice menu: phrases, repeats, speed; the
//                         status bar's pieces
//   MyFrameAnalysis.cpp   the whole-recording analysis run and the pitch tracks
//   MyFrameListener.cpp   the canvas command interface (the operations that act)
//   MyFrameGrading.cpp    graded dictation, hints, the practice record, undoing
//                         a pass
//   MyFrameImport.cpp     importing a recording or a video into a new lesson folder
//   MyFrameShadowing.cpp  recording an attempt, comparing it with the range,
//                         its contour
//   MyFrameSession.cpp    the settings kept between runs: last folder and
//                         lesson, choices, window
//   MyFrameReview.cpp     today's review of the due lessons, its count in the
//                         status bar, and lessons out to Anki
class MyFrame : public wxFrame, public UnusedListenerOperations
{
    // The feature units whose fields the named members below stand for; they
    // come first so that they exist before those names are bound to them.
    //
    // The lesson folder and its current lesson (folder, list, index, paths,
    // texts).
    CurrentLesson m_lesson;
    // The last play command's playback: its program, the ticker's bookkeeping
    // and the sound on the device.
    PlaybackSession m_playback;

public:
    explicit MyFrame(const wxString& title);
    ~MyFrame() override;

    // ------------------------------------------------------------------
    // The window: controls (owned by the window hierarchy) and the objects
    // the frame owns (MyFrame.cpp).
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

    std::unique_ptr<LboxLogger> m_logTarget;
    std::unique_ptr<CWavPara> m_wavePara;
    std::unique_ptr<CWorkMemory> m_workPara;
    std::unique_ptr<wxTimer> m_refreshTimerStreamPlay;
    std::unique_ptr<wxTimer> m_refreshTimer;
    std::unique_ptr<CSound> m_sound;

    // ------------------------------------------------------------------
    // Frame commands (MyFrameCommands.cpp).
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnDevPage(wxCommandEvent& event);
    // The user guide in a window of the program (one at a time).
    void OnGuide(wxCommandEvent& event);
    void OpenGuide(const wxString& path);
    void OnRedraw(wxCommandEvent& event);
    void OnStartAnalysis(wxCommandEvent& event);

    // ------------------------------------------------------------------
    // Lessons: the folder, the current lesson, the script line and the
    // dictation check (MyFrameLessons.cpp).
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
    // Makes listed lesson `index` current and loads its recording; false when
    // there is no such lesson or a recording is being read.
    bool SelectLesson(int index);

    // The current lesson's fields under the names the commands know them by.
    wxString& m_lessonFolder = m_lesson.folder;
    wxArrayString& m_lessonList = m_lesson.lessons;
    int& m_lessonIndex = m_lesson.index;
    wxString& m_wavePath = m_lesson.wavePath;
    wxString& m_waveName = m_lesson.waveName;
    wxString& m_scriptText = m_lesson.script;
    wxString& m_translationText = m_lesson.translation;
    // Where the folder dialog opens.
    wxString m_lastFolder;
    // Whether the script or translation is shown in m_postext.
    bool m_scriptShown = false;

    // ------------------------------------------------------------------
    // Playback (MyFramePlayback.cpp).
    void OnPlay(wxCommandEvent& event);
    void PlayRange(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    // The playback ticker (every 47 ms) and the end timer.
    void OnPlaybackTick(wxTimerEvent& event);
    void OnPlaybackEnd(wxTimerEvent& event);
    // The WAV image of the upper canvas's playback range, into `sound`.
    bool MakeWaveImage(CSound& sound);
    // The ticker's bookkeeping: the playback session's fields.
    int& m_playRemainMs = m_playback.ticker.remainMs;
    int& m_playCursorPos = m_playback.ticker.cursorPos;
    int& m_playCursorStep = m_playback.ticker.cursorStep;

    // ------------------------------------------------------------------
    // The whole-recording analysis run (MyFrameAnalysis.cpp).
    void StartAnalysisRun();
    bool IsAnalysisCancelled();
    // The worker's report (command 5069): progress, or the end when negative.
    void OnAnalysisProgress(wxCommandEvent& event);
    bool m_analysisCancelled = false;
    wxCriticalSection m_cancelLock;
    wxCriticalSection m_workMemoryLock;

    // ------------------------------------------------------------------
    // The canvas command interface: the operations that act
    // (MyFrameListener.cpp; the script ones in MyFrameLessons.cpp). The others
    // do nothing (UnusedListenerOperations.h).
    void ProcPlay() override;
    void ProcStop() override;
    void ProcRedraw() override;
    void ProcStartTimeFreq() override;
    void ProcShowScript() override;
    void ProcShowTranslation() override;
    void ProcHideScript() override;
    void ProcDictationCheck() override;
    bool ProcCanRedraw() override;

    // ------------------------------------------------------------------
    // The start (MyFrameSession.cpp).
    // Opens what the command line named: nothing brings back the last
    // session (or, when there was none, the example lessons); a folder opens as the folder command
    // opens it; a lesson opens its folder at that lesson; any other file starts its import.
    void OpenAtStart(const CommandLine::StartTarget& target);

private:
    // The GUI tests reach the units below through it (tests/support/FrameProbe.h).
    friend class FrameProbe;

    // --- construction (MyFrame.cpp) ---
    void CreateControls();
    // Every button, choice and text box at least as large as GTK draws it.
    void GrowControlsToBestSize();
    // The same once the frame is shown, with the frame's minimum to match.
    void RefitControls();
    // Each button's tooltip: what it does and the key of its menu command.
    void AddButtonTooltips();
    void CreateMenus();
    void CreateStatusLine();
    // The most characters the dictation box takes. Each key typed into a
    // single-line control costs time in proportion to its length (about
    // 30 ms at this length, 100 ms at 64 K characters), so a longer box
    // would let typing fall behind the keys; no dictation comes near it.
    static constexpr unsigned long kDictationMaxLength = 16 * 1024;

    // --- frame commands (MyFrameCommands.cpp) ---
    wxString AboutText() const;

    // --- lessons (MyFrameLessons.cpp) ---
    // What choosing `folder` in the folder dialog does (also the command-line folder).
    void OpenLessonFolder(const wxString& folder);
    // The same as OpenLessonFolder with the folder's lessons already listed,
    // at lesson `index`.
    void OpenListedFolder(const wxString& folder, const wxArrayString& lessons, int index);
    void RebuildLessonList();
    // Lists `folder` on the listing's thread and hands the lessons to `then`
    // on this thread: at once when the listing ends within a moment, else
    // from the event queue once it is ready. Refused (false, logged) while
    // another listing runs.
    bool ListFolderThen(const wxString& folder, std::function<void(const wxArrayString&)> then);
    // True while a folder is being listed; its lessons come when it ends.
    bool IsListingFolder() const { return m_listing != nullptr; }
    // Logs why a command that needs the lesson list cannot run while a
    // folder is being listed; true then.
    bool RefuseWhileListing();
    void SearchLessons(bool forward);
    void CheckDictation();
    // Makes the lesson of the folder with this file name (no extension)
    // current and plays it; logs and returns false when there is none
    // (MyFrameGrading.cpp).
    bool OpenLessonNamed(const wxString& name);

    // --- loading the current lesson's recording (MyFrameRecording.cpp) ---
    // Reads the recording the current lesson names and shows it; every
    // outcome is logged.
    void LoadCurrentLesson();
    // Plays the lesson just made current (SelectLesson has stopped playback
    // already): now, or once its recording has been read.
    void PlayNewLesson();
    // True when the last load succeeded, so playback and analysis may use the
    // recording, the working memory and the canvases together.
    bool IsRecordingReady() const { return m_recordingReady; }
    // True while a long recording is being read; meanwhile no other load,
    // lesson change, playback or analysis may start.
    bool IsLoadingRecording() const { return m_recordingLoad.IsActive(); }
    void AnalyseSingleFrame(int position);
    // The presentation steps of a successful load: waveform above, the first
    // frame's spectrum below.
    void ShowLoadedRecording();
    // After a failed load: nothing of the previous lesson may be shown,
    // redrawn, played or analysed.
    void ForgetLoadedRecording();
    // The rest of a load once the file has been read (at once, or later on
    // the main thread for a long recording): the parameters, the first frame
    // and the messages of a failed step, then OnRecordingLoaded.
    void FinishRecordingLoad(LoadedRecording loaded);
    // The one place where every successful load ends: the recording is shown
    // and ready for playback and analysis.
    void OnRecordingLoaded();
    // Logs why a command cannot run while a recording is being read; true then.
    bool RefuseWhileLoading();
    RecordingLoad m_recordingLoad;
    bool m_playWhenLoaded = false;
    bool m_recordingReady = false;

    // --- playback (MyFramePlayback.cpp) ---
    // PlayRange's checks: false when there is no recording ready to play,
    // or no range of it; the range is first limited to the analysed span.
    bool CanPlayRange();
    // PlayRange once playback has been stopped: the range's sound, the
    // ticker and the end timer.
    void StartRangePlayback();
    // Whether the learner works in listening mode (the script shows between
    // playbacks).
    bool IsListeningMode() const;
    // Rebuilds both pictures if the window has been resized since they were drawn.
    void RefreshDisplay();
    void RunPlaybackAnalysis();
    // Whether the sound started by the last play command is still being played.
    bool SoundStillPlaying();
    // Closes the device once a sound played without the cursor (an attempt,
    // the range then the attempt) has ended, as the end of playback does.
    void CloseSoundWhenEnded();
    void OnSoundEndWatch(wxTimerEvent& event);
    std::unique_ptr<wxTimer> m_soundEndWatch;
    uint64_t m_soundEndSerial = 0;

    // --- the practice loop and the status bar (MyFramePractice.cpp) ---
    wxMenu* CreatePracticeMenu();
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
    // Logs why a practice command cannot run, and returns true, when no
    // recording is ready to play.
    bool RefuseWithoutRecording();
    // The "where am I" piece of the status bar, for the cursor at `position`
    // (a sample of the analysed span).
    void ShowPosition(int position);
    // Shows the speed, repeat count and pause, and keeps them in the settings.
    void PlaybackChoicesChanged();
    // Shows `text` as one piece of status field 0.
    void SetStatusSegment(StatusSegments::Slot slot, const wxString& text);
    // Writes the session (folder, lesson, the two choices) and the settings
    // file; a failure is logged once.
    void SaveSettings();
    // The same once the events in hand are handled: the file's write (and
    // its wait for the disk) comes after the paint of what changed. Several
    // calls before then write once; a SaveSettings meanwhile takes their place.
    void SaveSettingsSoon();
    bool m_settingsSaveQueued = false;
    PhraseNavigator m_phrases;
    PlaybackChoices m_playChoices;
    StatusSegments m_statusSegments;

    // --- the analysis run (MyFrameAnalysis.cpp) ---
    void ComputePitchTracks(CWorkMemory* memory, myCanvasPanel* canvas);
    // True from the start of a whole-recording analysis until its end report
    // has been handled. Meanwhile nothing may load a recording or use the
    // working memory: the worker is writing it.
    bool IsAnalysisRunning() const { return m_analysisRun.IsActive(); }
    const AnalysisRun& Analysis() const { return m_analysisRun; }

    // --- importing (MyFrameImport.cpp) ---
    void CreateImport();
    // "ファイル" > "取り込み…": asks for a recording, then as ImportRecordingFile.
    void OnImport(wxCommandEvent& event);
    // Imports `audio`, a recording or a video: for a file with subtitles,
    // asks which are the script and the translation (SubtitleStreamDialog);
    // otherwise, or when the learner prefers a text, asks for the transcript
    // and its translation (both optional). What dropping a file on the
    // window does, and the one way in for a file named elsewhere.
    void ImportRecordingFile(const wxString& audio);
    // Runs the import on a worker thread behind a progress dialog that can
    // cancel it; when it is done the new folder opens as the lesson folder.
    void StartImport(const ImportRequest& request);
    bool IsImportRunning() const;
    void OnImportProgress(const std::string& stage, double fraction);
    void OnImportDone(const Outcome<ImportResult>& result);
    // True once the frame has been closed and waits to be deleted.
    bool IsClosing();
    // The lines a load adds: after a refused file that the importer can
    // read, and after a recording longer than the analysis block.
    void LogImportHintForRefusedFile(OpenResult openResult);
    void LogImportHintForLongRecording();
    wxProgressDialog* m_importProgress = nullptr;

    // --- graded dictation, the practice record, undoing a pass (MyFrameGrading.cpp) ---
    void CreateGradingControls();
    void OnGrade(wxCommandEvent& event);
    void OnHint(wxCommandEvent& event);
    void OnRecordDialog(wxCommandEvent& event);
    void OnUndoPass(wxCommandEvent& event);
    void OnGradingKey(wxKeyEvent& event);
    // Grades the dictation box against the script, shows the result under
    // the box and records the attempt (on the record's thread).
    void RunGradedCheck();
    void ShowGradedView();
    void CloseGradedView();
    // The result view takes its height from the lower canvas, whose picture is
    // then drawn again at its new size.
    void RelayoutGradedView();
    // Another lesson is current: the result view closes and the status bar
    // gets that lesson's record.
    void GradingLessonChanged();
    // Reads (after recording `attempt`, when given) the lesson's record on the
    // record's thread and shows it.
    void RefreshLessonRecord(const LessonKey& key, const std::optional<Attempt>& attempt);
    // Puts a lesson's record into the status bar once the record has been read,
    // unless another lesson has been made current meanwhile. Without a readable
    // record, a check just made still shows its own score.
    void ShowLessonRecord(const LessonKey& key, const std::optional<LessonRecord>& record,
                          const std::string& problem, std::optional<double> checked);
    wxButton* m_gradeButton = nullptr;
    wxRichTextCtrl* m_gradedView = nullptr;
    // The current lesson's last graded check and its hints.
    GradingSession m_grading;

    // --- shadowing (MyFrameShadowing.cpp) ---
    void CreateShadowing();
    bool IsRecordingAttempt() const;
    // True from the stop of a recording until its scores are shown (it is
    // saved and analysed on the worker's thread meanwhile).
    bool IsFinishingAttempt() const;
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
    // The scores of an attempt back from the worker: log, status bar, contour.
    void ShowAttemptScores(const VoiceAnalysis& model, const ShadowScores& scores,
                           const wxString& wavePath, int rangeStart);
    // The contour of an attempt at the range from `rangeStart` of the
    // recording at `wavePath`, if the display still shows that recording.
    void ShowOwnContour(const VoiceAnalysis& model, const ShadowScores& scores,
                        const wxString& wavePath, int rangeStart);
    // Hands the last contours (the model's and the learner's) to the display,
    // or takes them away when they are not to be shown.
    void DrawContours();
    // Posts the attempt to the practice record; safe on any thread while
    // the record exists.
    void RecordShadowingAttempt(const LessonKey& key, const ShadowScores& scores,
                                const std::string& path);
    // Finishes every attempt handed to the worker and ends its thread.
    void EndShadowingWorker();
    void PlayShadowingSound(bool withModel);
    void AppendShadowingItems(wxMenu& menu);

    // --- today's review and lessons out to Anki (MyFrameReview.cpp) ---
    void CreateReview();
    void AppendReviewItems(wxMenu& menu);
    // "今日の復習" (Ctrl+R), "復習の次へ" (Ctrl+Shift+R), "復習から外す",
    // "ファイル" > "Anki に書き出す…".
    void OnTodaysReview(wxCommandEvent& event);
    void OnNextReview(wxCommandEvent& event);
    void OnDropReview(wxCommandEvent& event);
    void OnExportAnki(wxCommandEvent& event);
    // Reads the practice record (on its thread) for the lessons due today and
    // shows their count; with `walk`, lists them and opens the first.
    void ReadReviewQueue(bool walk);
    // Asks where to write the deck of the current folder's lessons (all, or
    // those named), then exports them.
    void AskAndExportToAnki(const std::vector<std::string>& lessons);
    // Writes the lessons of `folder` (all, or those named) as an Anki deck
    // package to `path` off the window's thread and logs the outcome; false
    // when an export is still running.
    bool ExportLessonsToAnki(const wxString& folder, const wxString& path,
                             const std::vector<std::string>& lessons = {});
    bool IsAnkiExportRunning() const;
    // The scheduler with the desired retention of the settings.
    Fsrs ReviewScheduler();
    void TodaysReviewRead(const TodaysReview& review, bool walk);
    // Opens the next lesson of the walk, or says the walk is over.
    void StepReview();
    // The status bar's count again, after an attempt has been recorded.
    void RefreshReviewCount();

    // --- the session kept between runs (MyFrameSession.cpp) ---
    // The two choices and the window as they were, then the last folder at
    // the last lesson, opened as the folder command would and then moving to
    // that lesson; when either is gone, logs why and leaves the start state.
    // A frame that is not restored starts with the defaults.
    void RestoreLastSession();
    // The start when no folder was ever opened: the learner's copy of the
    // example lessons (made now, the first time), and where lessons come from.
    void OpenExamplesAtFirstStart();
    // The two choices and the window's size and place as they were last time.
    void ApplySavedWindowSettings();
    void WriteSessionSettings();
    void WriteWindowGeometry();
    void OnCloseWindow(wxCloseEvent& event);
    void OnChoiceChanged(wxCommandEvent& event);

    // The units with threads, in the order they must go: the members below
    // are destroyed before everything above, last first.
    //
    // The running analysis. Declared after the recording and the working
    // memory so that it is destroyed before them: its destructor stops and
    // joins the worker and leaves the application lock.
    AnalysisRun m_analysisRun;
    // The progress dialogs' update mark.
    ProgressDialogs m_progress;
    // The settings file, open for the life of the frame.
    std::unique_ptr<SettingsFile> m_settings;
    std::unique_ptr<ImportRun> m_importRun;
    std::unique_ptr<ShadowingState, ShadowingStateDeleter> m_shadowing;
    std::unique_ptr<ReviewState, ReviewStateDeleter> m_review;
    // The folder being listed (none between listings).
    std::unique_ptr<LessonListing> m_listing;
    // The practice record. Last of the members, so it goes first: its thread
    // ends, with every attempt posted recorded, while the frame can still
    // take the replies it posts.
    std::unique_ptr<HistoryRecorder> m_history;

    wxDECLARE_EVENT_TABLE();
};
