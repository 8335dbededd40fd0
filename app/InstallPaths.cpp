#include "InstallPaths.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/textfile.h>

#ifndef QUILLABY_INSTALL_DOCDIR
#define QUILLABY_INSTALL_DOCDIR "share/doc/quillaby"
#endif
#ifndef QUILLABY_INSTALL_EXAMPLEDIR
#define QUILLABY_INSTALL_EXAMPLEDIR "share/quillaby/examples"
#endif

namespace
{

// The source tree named by the marker file nearest above the executable, or
// an empty string. The programs of a build lie one or two folders below it
// (build/app/, build/tests/app/).
wxString SourceTreeOf(const wxString& exePath)
{
    wxFileName folder = wxFileName::DirName(wxFileName(exePath).GetPath());
    for (int level = 0; level <= 3 && folder.GetDirCount() > 0; ++level, folder.RemoveLastDir()) {
        const wxFileName marker(folder.GetPath(), InstallPaths::kSourceTreeMarker);
        wxTextFile file;
        if (!marker.FileExists() || !file.Open(marker.GetFullPath()) || file.GetLineCount() == 0)
            continue;
        wxFileName source = wxFileName::DirName(file.GetFirstLine().Trim().Trim(false));
        source.Normalize(wxPATH_NORM_ABSOLUTE | wxPATH_NORM_DOTS, folder.GetPath());
        return source.GetPath();
    }
    return wxString();
}

// A folder given relative to the prefix (or absolute, where the packager chose so).
wxString UnderPrefix(const wxString& prefix, const wxString& relative)
{
    wxFileName folder = wxFileName::DirName(relative);
    folder.Normalize(wxPATH_NORM_ABSOLUTE | wxPATH_NORM_DOTS, prefix);
    return folder.GetPath();
}

} // namespace

InstallPaths InstallPaths::ForThisProgram()
{
    const wxStandardPaths& paths = wxStandardPaths::Get();
    return For(paths.GetExecutablePath(), paths.GetInstallPrefix());
}

InstallPaths InstallPaths::For(const wxString& exePath, const wxString& prefix)
{
    InstallPaths found;
    const wxString source = SourceTreeOf(exePath);
    if (!source.empty()) {
        found.m_inSourceTree = true;
        found.m_userGuide = wxFileName(source + "/docs", "index.html").GetFullPath();
        found.m_exampleLessons = wxFileName::DirName(source + "/examples/lessons").GetPath();
        return found;
    }
    found.m_userGuide =
        wxFileName(UnderPrefix(prefix, QUILLABY_INSTALL_DOCDIR), "index.html").GetFullPath();
    found.m_exampleLessons = UnderPrefix(prefix, QUILLABY_INSTALL_EXAMPLEDIR);
    return found;
}
