#pragma once

#include <map>
#include <set>

#include <wx/string.h>

#include "Outcome.h"

// The program's settings, kept between runs in one file,
// $XDG_CONFIG_HOME/quillaby/settings.ini (~/.config/quillaby/settings.ini):
// lines of [Group] and Key=value. Keys are paths such as "/Playback/Speed".
// Every value reads back as it was written: backslash, quote and control
// characters are escaped (\\ \" \n \r \t \xHH) and a value with a space at
// either end is quoted. A file that cannot be read or is not a settings file
// is moved aside (to the same name + ".corrupt") and the defaults are used;
// TakeProblem() then says what happened, once, for the log.
//
// Several instances share the file: Flush reads it again and writes back
// only the values this instance changed, over what the others saved.
class SettingsFile
{
public:
    explicit SettingsFile(const wxString& path);
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // The settings file of this user: XDG layout, folder "quillaby".
    static wxString DefaultPath();
    // The folder for the learner's data, $XDG_DATA_HOME/quillaby (not created here).
    static wxString DataFolder();

    // How many recorded attempts each lesson keeps (AttemptStore; 0: all).
    static constexpr const char* kKeptAttemptsKey = "/Shadowing/KeptAttempts";
    // The desired retention of the review ("0.9"), and the lessons dropped
    // from the review while their files are gone.
    static constexpr const char* kReviewRetentionKey = "/Review/Retention";
    static constexpr const char* kReviewDroppedKey = "/Review/Dropped";

    long ReadLong(const wxString& key, long fallback) const;
    wxString ReadString(const wxString& key, const wxString& fallback) const;
    void WriteLong(const wxString& key, long value);
    void WriteString(const wxString& key, const wxString& value);

    // Writes the values changed since the last Flush into the file as it is
    // now (atomically, through a temporary file); the problem, when it cannot
    // be written, is one line for the log.
    Outcome<void> Flush();

    const wxString& Path() const { return m_path; }
    // What went wrong reading the file, or empty; clears it.
    wxString TakeProblem();

private:
    void Write(const wxString& key, const wxString& value);

    wxString m_path;
    wxString m_problem;
    std::map<wxString, wxString> m_values;
    std::set<wxString> m_changed;
};

// The settings in `text` (a settings file's content), by full key ("/Group/Name").
// A settings file is UTF-8 text of blank lines, comments, [groups] and
// key=value lines; false when it holds anything else, which is not ours to
// interpret.
bool ParseSettings(const wxString& text, std::map<wxString, wxString>& values);

// The settings file's text for `values`: the keys directly under "/" first,
// then each group in order. ParseSettings reads it back to `values`.
wxString SettingsText(const std::map<wxString, wxString>& values);
