#include "SettingsFile.h"

#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace
{

const char kAppFolder[] = "quillaby";

// $XDG_<kind>_HOME, or its default under the home folder.
wxString XdgFolder(const char* variable, const char* fallbackUnderHome)
{
    wxString folder;
    if (wxGetEnv(variable, &folder) && wxIsAbsolutePath(folder))
        return folder;
    // The fallback may hold several components (".local/share"), which
    // AppendDir refuses.
    return wxFileName::DirName(wxGetHomeDir() + "/" + fallbackUnderHome).GetPath();
}

// A settings file is UTF-8 text of blank lines, comments, [groups] and
// key=value lines; anything else is not ours to interpret.
bool LooksLikeSettings(const wxString& text)
{
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (lines.HasMoreTokens()) {
        const wxString line = lines.GetNextToken().Trim().Trim(false);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[' && line.EndsWith("]"))
            continue;
        if (line.Find('=') > 0)
            continue;
        return false;
    }
    return true;
}

// Reads the whole file; false when it exists but cannot be read or decoded.
bool ReadSettingsText(const wxString& path, wxString& text, wxString& why)
{
    wxLogNull quiet;
    wxFFile file(path, "rb");
    if (!file.IsOpened()) {
        why = wxString::FromUTF8("読み込めません");
        return false;
    }
    wxString content;
    if (!file.ReadAll(&content, wxConvUTF8) || (content.empty() && file.Length() > 0)) {
        why = wxString::FromUTF8("UTF-8 のテキストではありません");
        return false;
    }
    text = content;
    return true;
}

} // namespace

SettingsFile::SettingsFile(const wxString& path) : m_path(path)
{
    if (wxFileName::FileExists(path)) {
        wxString text;
        wxString why;
        if (!ReadSettingsText(path, text, why) || !LooksLikeSettings(text)) {
            if (why.empty())
                why = wxString::FromUTF8("設定ファイルの形式ではありません");
            const wxString aside = path + ".corrupt";
            wxLogNull quiet;
            const bool moved = wxRenameFile(path, aside, true);
            m_problem = wxString::Format(wxString::FromUTF8("設定ファイル %s は%s。"
                                                            "既定の設定で始めます%s"),
                                         path, why,
                                         moved ? wxString::FromUTF8(" (元のファイルは ") + aside +
                                                     wxString::FromUTF8(" に移しました)。")
                                               : wxString::FromUTF8("。"));
        }
    }
    // A missing file is an empty configuration; it is created by Flush.
    wxLogNull quiet;
    m_config = std::make_unique<wxFileConfig>(wxString(kAppFolder), wxString(), path, wxString(),
                                              wxCONFIG_USE_LOCAL_FILE);
    m_config->SetPath("/");
}

SettingsFile::~SettingsFile() = default;

wxString SettingsFile::DefaultPath()
{
    wxFileName file(XdgFolder("XDG_CONFIG_HOME", ".config"), "settings.ini");
    file.AppendDir(kAppFolder);
    return file.GetFullPath();
}

wxString SettingsFile::DataFolder()
{
    wxFileName data = wxFileName::DirName(XdgFolder("XDG_DATA_HOME", ".local/share"));
    data.AppendDir(kAppFolder);
    return data.GetPath();
}

long SettingsFile::ReadLong(const wxString& key, long fallback) const
{
    return m_config->ReadLong(key, fallback);
}

wxString SettingsFile::ReadString(const wxString& key, const wxString& fallback) const
{
    return m_config->Read(key, fallback);
}

void SettingsFile::WriteLong(const wxString& key, long value)
{
    m_config->Write(key, value);
}

void SettingsFile::WriteString(const wxString& key, const wxString& value)
{
    m_config->Write(key, value);
}

bool SettingsFile::Flush()
{
    wxLogNull quiet;
    const wxFileName file(m_path);
    if (!wxFileName::DirExists(file.GetPath()) &&
        !wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        m_problem = wxString::FromUTF8("設定を保存できません: フォルダ ") + file.GetPath() +
                    wxString::FromUTF8(" を作れません。");
        return false;
    }
    m_config->SetUmask(0077);
    if (!m_config->Flush()) {
        m_problem = wxString::FromUTF8("設定を保存できません: ") + m_path;
        return false;
    }
    return true;
}

wxString SettingsFile::TakeProblem()
{
    wxString problem;
    problem.swap(m_problem);
    return problem;
}
