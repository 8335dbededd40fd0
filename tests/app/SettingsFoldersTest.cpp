#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/debug.h>

#include "SettingsFile.h"
#include "TempFolder.h"

namespace
{

int g_assertions = 0;

void CountAssertion(const wxString&, int, const wxString&, const wxString&, const wxString&)
{
    ++g_assertions;
}

// Without XDG variables the settings and data fall back to the home folder,
// as a new user's desktop leaves them.
TEST(SettingsFolders, FallBackUnderHomeWithoutXdgVariables)
{
    const TempFolder home;
    ::setenv("HOME", home.Path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    g_assertions = 0;
    const wxAssertHandler_t previous = wxSetAssertHandler(CountAssertion);

    EXPECT_EQ(SettingsFile::DataFolder().ToStdString(), home / ".local/share/quillaby");
    EXPECT_EQ(SettingsFile::DefaultPath().ToStdString(), home / ".config/quillaby/settings.ini");
    EXPECT_EQ(g_assertions, 0);
    wxSetAssertHandler(previous);
}

} // namespace
