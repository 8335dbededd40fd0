#include "LessonFolder.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "FolderSync.h"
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

} // namespace

LessonFolder::LessonFolder(const wxString& folder, FolderSync syncFolder)
    : m_folder(folder), m_syncFolder(syncFolder ? std::move(syncFolder) : SyncFolder)
{
}

wxArrayString LessonFolder::ListLessons() const
{
    // Only names that end in ".ScrTrn" are looked at further, so a folder of
    // a hundred thousand other files costs one pass over its names.
    const std::string ending(kScriptExt.utf8_str());
    std::vector<wxString> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(std::string(m_folder.fn_str()), error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= ending.size() || name[0] == '.' ||
            name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        std::error_code unknownType; // a broken link is no lesson, and no end of the listing
        if (it->is_regular_file(unknownType))
            names.emplace_back(name.c_str(), *wxConvFileName);
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    wxArrayString lessons;
    for (const wxString& name : names)
        lessons.Add(
            wxFileName(m_folder, name.Left(name.length() - kScriptExt.length())).GetFullPath());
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
    const wxString fromWave = stem + kWaveExt;
    const wxString fromScript = stem + kScriptExt;
    const wxString toWave = wxFileName(passed, name + kWaveExt).GetFullPath();
    const wxString toScript = wxFileName(passed, name + kScriptExt).GetFullPath();
    if (wxFileExists(toWave) || wxFileExists(toScript)) {
        outcome.result = PassResult::DestinationExists;
        return outcome;
    }

    // Both copies are attempted, then only the complete ones are kept.
    const bool waveCopied = CopyComplete(fromWave, toWave);
    const bool scriptCopied = CopyComplete(fromScript, toScript);
    auto removeCopies = [&] {
        if (waveCopied)
            wxRemoveFile(toWave);
        if (scriptCopied)
            wxRemoveFile(toScript);
    };
    // The copies' own contents are on the disk; their entries in `passed`
    // must be too before an original goes.
    if (!waveCopied || !scriptCopied || !m_syncFolder(passed)) {
        removeCopies();
        outcome.result = PassResult::CopyFailed;
        return outcome;
    }

    releaseRecording();
    outcome.recordingReleased = true;
    // The `.ScrTrn` goes first: while it stays, the lesson stays in the folder
    // whole, so a failure here is undone by removing the copies.
    if (!wxRemoveFile(fromScript)) {
        removeCopies();
        outcome.result = PassResult::DeleteFailed;
        return outcome;
    }
    outcome.result = wxRemoveFile(fromWave) ? PassResult::Passed : PassResult::PassedLeftWav;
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
        // A file that cannot be read gives no text; one with undecodable
        // bytes is searched in the text it still has.
        LessonText lesson;
        ReadLessonText(lessons[index] + kScriptExt, lesson);
        if (LowerAsciiLetters(lesson.script).find(wanted) != wxString::npos ||
            LowerAsciiLetters(lesson.translation).find(wanted) != wxString::npos)
            return index;
    }
    return -1;
}
