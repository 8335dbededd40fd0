#pragma once

#include <wx/string.h>

// Where the files shipped with the program are: the user guide and the
// example lessons. An installed program finds them under its install prefix
// (<prefix>/share/doc/quillaby/index.html, <prefix>/share/quillaby/examples).
// A program run from its build folder finds them in the source tree instead:
// the build writes a file "quillaby-source-tree" into the build folder that
// names the source tree relative to it, and nothing is installed with it.
class InstallPaths
{
public:
    // The build's marker file, looked for in the executable's folder and up
    // to three folders above it.
    static constexpr const char* kSourceTreeMarker = "quillaby-source-tree";

    // For the running program, through wxStandardPaths (its executable and
    // install prefix). Needs the application object.
    static InstallPaths ForThisProgram();

    // For the executable at exePath (a full path), installed under prefix
    // unless a marker file names a source tree.
    static InstallPaths For(const wxString& exePath, const wxString& prefix);

    // Full path of the user guide's index.html.
    const wxString& UserGuide() const { return m_userGuide; }
    // Full path of the folder of example lessons.
    const wxString& ExampleLessons() const { return m_exampleLessons; }
    // Whether the paths are in a source tree rather than an install prefix.
    bool InSourceTree() const { return m_inSourceTree; }

private:
    wxString m_userGuide;
    wxString m_exampleLessons;
    bool m_inSourceTree = false;
};
