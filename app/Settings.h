#pragma once

#include <memory>

#include <wx/string.h>

class wxFileConfig;

// The program's settings, kept between runs in one file,
// $XDG_CONFIG_HOME/quillaby/settings.ini (~/.config/quillaby/settings.ini).
// Keys are paths such as "/Playback/Speed". A file that cannot be read or is
// not a settings file is moved aside (to the same name + ".corrupt") and the
// defaults are used; Problem() then says what happened, once, for the log.
class Settings
{
public:
    explicit Settings(const wxString& path);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The settings file of this user: XDG layout, folder "quillaby".
    static wxString DefaultPath();
    // The folder for the learner's data, $XDG_DATA_HOME/quillaby (not created here).
    static wxString DataFolder();

    // How many recorded attempts each lesson keeps (AttemptStore; 0: all).
    static constexpr const char* kKeptAttemptsKey = "/Shadowing/KeptAttempts";

    long ReadLong(const wxString& key, long fallback) const;
    wxString ReadString(const wxString& key, const wxString& fallback) const;
    void WriteLong(const wxString& key, long value);
    void WriteString(const wxString& key, const wxString& value);

    // Writes the file (atomically, through a temporary file). False, with
    // Problem() set, when it cannot be written.
    bool Flush();

    const wxString& Path() const { return m_path; }
    // What went wrong with the file since the last call, or empty; clears it.
    wxString TakeProblem();

private:
    wxString m_path;
    wxString m_problem;
    std::unique_ptr<wxFileConfig> m_config;
};
