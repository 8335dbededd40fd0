#pragma once

#include <wx/string.h>

// The maker's name and home page, kept in one place. The address may be
// overridden with the environment variable QUILLABY_HOME_PAGE; by default it
// is the user guide shipped with the program (InstallPaths says where).
namespace ProgramInfo
{
wxString MakerNameJapanese();
wxString MakerNameLatin();
wxString HomePageUrl();
// The fixed line of status field 1: 「name(Latin)」 address, with a trailing space.
wxString MakerLine();
wxString ProgramVersion();
} // namespace ProgramInfo
