#include "LessonFolder.h"

#include <algorithm>
#include <filesystem>

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "LessonText.h"
#include "NaturalOrder.h"

namespace
{

const wxString kScriptExt = ".ScrTrn";
const wxString kWaveExt = ".wav";

// Copies `from` to the new file `to` (an existing `to` is never touched),
// flushed to the disk and checked to have the size of `from`. On a failure
// the partial copy is removed. Returns true when `to` is a complete copy.
bool CopyComplete(const wxString& from, const wxString& to)
{
    wxFile in(from, wxFile::read);
    if (!in.IsOpened())
        return false;
    wxFile out;
    if (!out.Create(to, false, wxS_DEFAULT))
        return false;
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = in.Read(buffer, sizeof buffer);
        if (got == wxInvalidOffset) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (out.Write(buffer, static_cast<size_t>(got)) != static_cast<size_t>(got)) {
            ok = false;
            break;
        }
    }
    ok = out.Flush() && ok;
    ok = out.Close() && ok;
    ok = ok && wxFileName::GetSize(to) == wxFileName::GetSize(from) &&
         wxFileName::GetSize(to) != wxInvalidSize;
    if (!ok)
        wxRemoveFile(to);
    return ok;
}

// In this order: the tables that turn it into a PassResult or an UnpassResult
// are indexed by it.
enum class MoveResult { Moved, MovedLeftWav, DestinationExists, CopyFailed, DeleteFailed };

// Moves a lesson's two files from `fromStem` to `toStem` (paths without
// extension) without ever losing it: an existing destination is refused,
// both files are copied and each copy checked complete before any original
// is deleted, and on a failure only the copies made here are removed.
// `beforeDelete` runs just before the originals are deleted.
MoveResult MoveLessonFiles(const wxString& fromStem, const wxString& toStem,
                           const std::function<void()>& beforeDelete)
{
    const wxString fromWave = fromStem + kWaveExt;
    const wxString fromScript = fromStem + kScriptExt;
    const wxString toWave = toStem + kWaveExt;
    const wxString toScript = toStem + kScriptExt;
    if (wxFileExists(toWave) || wxFileExists(toScript))
        return MoveResult::DestinationExists;

    // Both copies are attempted, then only the complete ones are kept.
    const bool waveCopied = CopyComplete(fromWave, toWave);
    const bool scriptCopied = CopyComplete(fromScript, toScript);
    auto removeCopies = [&] {
        if (waveCopied)
            wxRemoveFile(toWave);
        if (scriptCopied)
            wxRemoveFile(toScript);
    };
    if (!waveCopied || !scriptCopied) {
        removeCopies();
        return MoveResult::CopyFailed;
    }

    beforeDelete();
    // The `.ScrTrn` goes first: while it stays, the lesson stays where it was
    // whole, so a failure here is undone by removing the copies.
    if (!wxRemoveFile(fromScript)) {
        removeCopies();
        return MoveResult::DeleteFailed;
    }
    return wxRemoveFile(fromWave) ? MoveResult::Moved : MoveResult::MovedLeftWav;
}

} // namespace

LessonFolder::LessonFolder(const wxString& folder) : m_folder(folder) {}

wxArrayString LessonFolder::ListLessons() const
{
    wxArrayString lessons;
    if (!wxDir::Exists(m_folder))
        return lessons;
    wxArrayString files;
    wxDir::GetAllFiles(m_folder, &files, "*" + kScriptExt, wxDIR_FILES);
    for (const wxString& path : files)
        lessons.Add(path.Left(path.length() - kScriptExt.length()));
    std::sort(lessons.begin(), lessons.end(), [](const wxString& a, const wxString& b) {
        return NaturalLess(wxFileName(a).GetFullName(), wxFileName(b).GetFullName());
    });
    return lessons;
}

wxString LessonFolder::PassedFolder() const
{
    return wxFileName(m_folder, "passed").GetFullPath();
}

PassOutcome
LessonFolder::PassLesson(const wxString& stem, const std::function<void()>& releaseRecording,
                         const std::function<void(const PassOutcome&)>& passedFolderReady) const
{
    PassOutcome outcome;
    const wxString passed = PassedFolder();
    outcome.passedDirExisted = wxDirExists(passed);
    if (!outcome.passedDirExisted) {
        if (!wxFileName::Mkdir(passed, 0777)) {
            outcome.result = PassResult::CannotMakeDir;
            return outcome;
        }
        outcome.passedDirMade = true;
    }
    if (passedFolderReady)
        passedFolderReady(outcome);

    const wxString name = wxFileName(stem).GetFullName();
    if (name.empty()) {
        outcome.result = PassResult::NoName;
        return outcome;
    }
    const wxString toStem = wxFileName(passed, name).GetFullPath();
    const MoveResult moved = MoveLessonFiles(stem, toStem, [&] {
        releaseRecording();
        outcome.recordingReleased = true;
    });
    static const PassResult kByMove[] = {PassResult::Passed, PassResult::PassedLeftWav,
                                         PassResult::DestinationExists, PassResult::CopyFailed,
                                         PassResult::DeleteFailed};
    outcome.result = kByMove[static_cast<int>(moved)];
    return outcome;
}

wxString LessonFolder::LastPassedLesson() const
{
    const wxString passed = PassedFolder();
    if (!wxDir::Exists(passed))
        return wxString();
    wxArrayString files;
    wxDir::GetAllFiles(passed, &files, "*" + kScriptExt, wxDIR_FILES);
    wxString last;
    std::filesystem::file_time_type lastTime{};
    for (const wxString& path : files) {
        std::error_code error;
        const auto written = std::filesystem::last_write_time(path.fn_str().data(), error);
        if (error)
            continue;
        const wxString stem = path.Left(path.length() - kScriptExt.length());
        if (last.empty() || written > lastTime || (written == lastTime && stem > last)) {
            last = stem;
            lastTime = written;
        }
    }
    return last;
}

UnpassOutcome LessonFolder::UndoLastPass() const
{
    UnpassOutcome outcome;
    const wxString from = LastPassedLesson();
    if (from.empty()) {
        outcome.result = UnpassResult::NothingPassed;
        return outcome;
    }
    outcome.stem = wxFileName(m_folder, wxFileName(from).GetFullName()).GetFullPath();
    static const UnpassResult kByMove[] = {UnpassResult::Restored, UnpassResult::RestoredLeftWav,
                                           UnpassResult::NameClash, UnpassResult::CopyFailed,
                                           UnpassResult::DeleteFailed};
    outcome.result = kByMove[static_cast<int>(MoveLessonFiles(from, outcome.stem, [] {}))];
    return outcome;
}

int FindLesson(const wxArrayString& lessons, int current, const wxString& text,
               SearchDirection direction)
{
    const int n = static_cast<int>(lessons.size());
    if (n == 0 || text.empty())
        return -1;
    const wxString wanted = LowerAsciiLetters(text);
    for (int k = 0; k < n; ++k) {
        int index = direction == SearchDirection::Forward ? current + 1 + k : current - 1 - k;
        index = ((index % n) + n) % n;
        LessonText lesson;
        if (!ReadLessonText(lessons[index] + kScriptExt, lesson))
            continue;
        if (LowerAsciiLetters(lesson.script).find(wanted) != wxString::npos ||
            LowerAsciiLetters(lesson.translation).find(wanted) != wxString::npos)
            return index;
    }
    return -1;
}
