#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

// How passing a lesson ended. Every result but Passed and PassedLeftWav
// leaves both of the lesson's files where they were.
enum class PassResult {
    Passed,            // both files are in `passed` and gone from the folder
    PassedLeftWav,     // both files are in `passed`; the old `.wav` could not be deleted
    CannotMakeDir,     // `passed` does not exist and cannot be created
    NoName,            // the lesson path has no file name
    DestinationExists, // `passed` already holds a file of the same name
    CopyFailed,        // a copy could not be made complete; the copies are removed
    DeleteFailed,      // the old `.ScrTrn` could not be deleted; the copies are removed
};

// How undoing a pass ended. Every result but Restored and RestoredLeftWav
// leaves both of the lesson's files in `passed`.
enum class UnpassResult {
    Restored,        // both files are back in the folder and gone from `passed`
    RestoredLeftWav, // both files are back; the `.wav` in `passed` could not be deleted
    NothingPassed,   // `passed` holds no lesson
    NameClash,       // the folder already holds a file of the lesson's name
    CopyFailed,      // a copy could not be made complete; the copies are removed
    DeleteFailed,    // the `.ScrTrn` in `passed` could not be deleted; the copies are removed
};

struct UnpassOutcome {
    UnpassResult result = UnpassResult::NothingPassed;
    wxString stem; // the lesson's path in the folder, without extension (empty for NothingPassed)
};

struct PassOutcome {
    PassResult result = PassResult::CannotMakeDir;
    bool passedDirExisted = false;  // `passed` was there before
    bool passedDirMade = false;     // this command created `passed`
    bool recordingReleased = false; // the release callback ran
};

// A folder of lessons. A lesson is stem + ".ScrTrn" (the script and the
// translation) and stem + ".wav" (the recording); passed lessons move into
// the sub-folder `passed`.
class LessonFolder
{
public:
    explicit LessonFolder(const wxString& folder);

    // The lessons as full paths without extension, in the order a file
    // manager shows their names (digits compare as numbers). Empty when the
    // folder does not exist.
    wxArrayString ListLessons() const;

    wxString PassedFolder() const;

    // Moves a lesson into `passed` without ever losing it: both files are
    // copied and each copy checked complete before any original is deleted;
    // on a failure only the copies this call made are removed.
    // `releaseRecording` runs just before the originals are deleted, so the
    // program can close the recording it holds open. `passedFolderReady`, when
    // given, runs as soon as `passed` is known to exist (with the outcome so
    // far), so its report comes before anything the copying reports.
    PassOutcome
    PassLesson(const wxString& stem, const std::function<void()>& releaseRecording,
               const std::function<void(const PassOutcome&)>& passedFolderReady = nullptr) const;

    // The lesson in `passed` that was passed last, as a full path without
    // extension, or empty. Passing writes fresh copies, so it is the lesson
    // whose `.ScrTrn` there was written last (names decide a tie).
    wxString LastPassedLesson() const;

    // Moves the lesson passed last back from `passed` with the care passing
    // takes: nothing of the same name in the folder is ever overwritten, both
    // copies are checked complete before anything in `passed` is deleted, and
    // a failure removes only the copies this call made.
    UnpassOutcome UndoLastPass() const;

private:
    wxString m_folder;
};

enum class SearchDirection { Backward, Forward };

// Looks through the lessons' scripts and translations for `text`, A-Z
// without regard to case, starting next to `current` and visiting every
// lesson once, the current one last. A `.ScrTrn` file that cannot be read is
// skipped. Returns the index of the first match, or -1.
int FindLesson(const wxArrayString& lessons, int current, const wxString& text,
               SearchDirection direction);
