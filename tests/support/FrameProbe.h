/*
 * Gives GUI tests static access to a MyFrame's own units, state checks and operations. Each method
 * forwards straight to the matching frame member and adds no logic of its own. The members are
 * ones the frame keeps to itself, so this compiles only while MyFrame grants FrameProbe access.
 */
#pragma once

#include <string>
#include <vector>

#include "MyFrame.h"

// What the GUI tests read and run of the frame beyond its public members:
// the units it keeps to itself and the operations its commands call.
class FrameProbe
{
public:
    // The units.
    static CurrentLesson& Lesson(MyFrame& frame) { return frame.m_lesson; }
    // A mutable reference lets a test change the choices before calling PlaybackChoicesChanged.
    static PlaybackChoices& PlayChoices(MyFrame& frame) { return frame.m_playChoices; }
    // Status and Analysis hand out const references, so tests can only read them.
    static const StatusSegments& Status(const MyFrame& frame) { return frame.m_statusSegments; }
    static const AnalysisRun& Analysis(const MyFrame& frame) { return frame.m_analysisRun; }
    // The frame keeps these pointers; the probe neither owns nor checks them.
    static wxRichTextCtrl* GradedView(const MyFrame& frame) { return frame.m_gradedView; }
    static wxProgressDialog* ImportProgress(const MyFrame& frame) { return frame.m_importProgress; }
    // The frame's length limit is copied, so tests can build input around it.
    static constexpr unsigned long kDictationMaxLength = MyFrame::kDictationMaxLength;

    // Their states.
    static bool IsRecordingReady(const MyFrame& frame) { return frame.IsRecordingReady(); }
    // Each state check is forwarded unchanged to the frame's own predicate.
    static bool IsLoadingRecording(const MyFrame& frame) { return frame.IsLoadingRecording(); }
    static bool IsAnalysisRunning(const MyFrame& frame) { return frame.IsAnalysisRunning(); }
    static bool IsListingFolder(const MyFrame& frame) { return frame.IsListingFolder(); }
    static bool IsImportRunning(const MyFrame& frame) { return frame.IsImportRunning(); }
    static bool IsRecordingAttempt(const MyFrame& frame) { return frame.IsRecordingAttempt(); }
    static bool IsFinishingAttempt(const MyFrame& frame) { return frame.IsFinishingAttempt(); }
    static bool IsAnkiExportRunning(const MyFrame& frame) { return frame.IsAnkiExportRunning(); }

    // The operations.
    static wxString AboutText(const MyFrame& frame) { return frame.AboutText(); }
    static void OpenLessonFolder(MyFrame& frame, const wxString& folder)
    {
        frame.OpenLessonFolder(folder);
    }
    static void LoadCurrentLesson(MyFrame& frame) { frame.LoadCurrentLesson(); }
    static void PlaybackChoicesChanged(MyFrame& frame) { frame.PlaybackChoicesChanged(); }
    static void SetStatusSegment(MyFrame& frame, StatusSegments::Slot slot, const wxString& text)
    {
        frame.SetStatusSegment(slot, text);
    }
    static void StartImport(MyFrame& frame, const ImportRequest& request)
    {
        frame.StartImport(request);
    }
    static void RestoreLastSession(MyFrame& frame) { frame.RestoreLastSession(); }
    // An empty lesson list, the default, is passed on to the frame as is.
    static bool ExportLessonsToAnki(MyFrame& frame, const wxString& folder, const wxString& path,
                                    const std::vector<std::string>& lessons = {})
    {
        return frame.ExportLessonsToAnki(folder, path, lessons);
    }
};
