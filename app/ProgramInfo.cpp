/*
 * Builds the maker's name line and the program version; the home page is the QUILLABY_HOME_PAGE
 * variable when it is set and non-empty, otherwise a file URL to the installed user guide.
 */
#include "ProgramInfo.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include "InstallPaths.h"

#ifndef QUILLABY_VERSION
// Applies only when the build defines no version of its own.
#define QUILLABY_VERSION "1.0.0"
#endif

namespace ProgramInfo
{

wxString MakerNameJapanese()
{
    return wxString::FromUTF8("クイラビー開発室");
}

wxString MakerNameLatin()
{
    return "Quillaby Developers";
}

wxString HomePageUrl()
{
    wxString url;
    if (wxGetEnv("QUILLABY_HOME_PAGE", &url) && !url.empty())
        return url;
    return wxFileName::FileNameToURL(wxFileName(InstallPaths::ForThisProgram().UserGuide()));
}

wxString MakerLine()
{
    return wxString::FromUTF8("「") + MakerNameJapanese() + "(" + MakerNameLatin() +
           wxString::FromUTF8(")」 ") + HomePageUrl() + " ";
}

wxString ProgramVersion()
{
    return QUILLABY_VERSION;
}

} // namespace ProgramInfo
