/*
 * Makes the learner's copy of the example lessons in one step that either fully succeeds or leaves
 * no copy. An existing target folder is returned as it is; otherwise the installed files are
 * copied into a uniquely named hidden folder inside the data folder, and that folder is then
 * renamed to the target. A failed file copy or rename removes the temporary folder, and each
 * failure is reported only through `problem`.
 */
#include "ExampleLessons.h"

#include <cstdio>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "WxText.h"

namespace
{

// Removes `folder` and the files in it (it has no sub-folders).
void RemoveFlatFolder(const wxString& folder)
{
    wxArrayString files;
    wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    for (const wxString& file : files)
        wxRemoveFile(file);
    wxRmdir(folder);
}

} // namespace

ExampleCopy CopyExampleLessons(const wxString& installed, const wxString& dataFolder)
{
    // Silences the toolkit's own log messages for the whole call; the reasons go into `problem`
    // instead.
    const wxLogNull quiet;
    ExampleCopy copy;
    const wxString target = wxFileName::DirName(dataFolder + "/examples").GetPath();
    // An existing folder, even an empty one, counts as the copy and is never overwritten; `made`
    // stays false.
    if (wxDirExists(target)) {
        copy.folder = target;
        return copy;
    }
    wxArrayString files;
    if (!wxDirExists(installed) ||
        wxDir::GetAllFiles(installed, &files, wxEmptyString, wxDIR_FILES) == 0) {
        copy.problem = wxString::Format(U8("例のレッスンが %s にありません。"), installed);
        return copy;
    }
    if (!wxFileName::Mkdir(dataFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        copy.problem = wxString::Format(U8("フォルダ %s を作れません。"), dataFolder);
        return copy;
    }
    // CreateTempFileName makes a unique file with this prefix; removing it keeps only the unique
    // name for the folder made next.
    const wxString partial = wxFileName::CreateTempFileName(dataFolder + "/.examples-");
    wxRemoveFile(partial); // the name only: a folder of it
    if (partial.empty() || !wxMkdir(partial)) {
        copy.problem = wxString::Format(U8("フォルダ %s に書き込めません。"), dataFolder);
        return copy;
    }
    for (const wxString& file : files) {
        const wxFileName name(file);
        // False: an existing file of that name is not overwritten, so the copy fails instead.
        if (!wxCopyFile(file, partial + "/" + name.GetFullName(), false)) {
            RemoveFlatFolder(partial);
            copy.problem =
                wxString::Format(U8("例のレッスン %s を %s にコピーできません。"), file, target);
            return copy;
        }
    }
    // The rename puts the whole folder in place at once, so the target never holds only some of
    // the files.
    if (std::rename(partial.fn_str(), target.fn_str()) != 0) {
        RemoveFlatFolder(partial);
        // Another instance may have made it meanwhile.
        if (wxDirExists(target)) {
            copy.folder = target;
            return copy;
        }
        copy.problem = wxString::Format(U8("例のレッスンを %s にコピーできません。"), target);
        return copy;
    }
    copy.folder = target;
    copy.made = true;
    return copy;
}
