#include "SettingsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <wx/ffile.h>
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

// `path` as a key the file writes back the same: "/" and each component,
// trimmed, without empty ones; empty when there is no name, or one that
// would read as a group or a comment.
wxString NormalKey(const wxString& path)
{
    wxString key;
    wxStringTokenizer components(path, "/");
    while (components.HasMoreTokens()) {
        wxString component = components.GetNextToken();
        component.Trim().Trim(false);
        if (!component.empty())
            key += "/" + component;
    }
    const wxString name = key.AfterLast('/');
    if (name.StartsWith("[") || name.StartsWith(";") || name.StartsWith("#"))
        return wxString();
    return key;
}

bool IsControl(wxUniChar c)
{
    return c.GetValue() < 0x20 || c.GetValue() == 0x7f;
}

// `value` as it is written after "Key=": read back by Unescape unchanged.
wxString Escape(const wxString& value)
{
    wxString out;
    for (const wxUniChar c : value) {
        switch (c.GetValue()) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (IsControl(c))
                out += wxString::Format("\\x%02x", static_cast<unsigned>(c.GetValue()));
            else
                out += c;
        }
    }
    // Spaces at either end would be taken for the layout of the line.
    if (!out.empty() && (out[0] == ' ' || out.Last() == ' '))
        out = "\"" + out + "\"";
    return out;
}

int HexDigit(wxUniChar c)
{
    const auto v = c.GetValue();
    if (v >= '0' && v <= '9')
        return static_cast<int>(v - '0');
    if (v >= 'a' && v <= 'f')
        return static_cast<int>(v - 'a' + 10);
    if (v >= 'A' && v <= 'F')
        return static_cast<int>(v - 'A' + 10);
    return -1;
}

// The value of a line's text after "=" (without the spaces around it).
wxString Unescape(const wxString& raw)
{
    wxString text = raw;
    if (text.length() >= 2 && text[0] == '"' && text.Last() == '"')
        text = text.Mid(1, text.length() - 2);
    wxString out;
    for (size_t i = 0; i < text.length(); ++i) {
        if (text[i] != '\\' || i + 1 == text.length()) {
            out += text[i];
            continue;
        }
        const wxUniChar next = text[++i];
        switch (next.GetValue()) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x':
            if (i + 2 < text.length() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
                out += wxUniChar(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
                i += 2;
            } else {
                out += next;
            }
            break;
        default: // \\, \" and anything else: the character itself
            out += next;
        }
    }
    return out;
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

// An exclusive lock on a folder among the instances of the program, held
// while it lives (none when the folder cannot be opened).
class FolderLock
{
public:
    explicit FolderLock(const wxString& folder)
        : m_fd(::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

// Replaces `path` with `text` (UTF-8), whole or not at all; only the user
// may read it.
bool WriteWholeFile(const wxString& path, const wxString& text)
{
    const std::string bytes = text.utf8_string();
    const wxString partial = path + wxString::Format(".%ld.part", static_cast<long>(::getpid()));
    const int fd = ::open(partial.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(partial.fn_str(), path.fn_str()) == 0)
        return true;
    ::unlink(partial.fn_str());
    return false;
}

} // namespace

SettingsFile::SettingsFile(const wxString& path) : m_path(path)
{
    if (!wxFileName::FileExists(path))
        return; // an empty configuration; the file is created by Flush
    wxString text;
    wxString why;
    std::map<wxString, wxString> values;
    if (ReadSettingsText(path, text, why) && ParseSettings(text, values)) {
        m_values = std::move(values);
        return;
    }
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
    const auto found = m_values.find(NormalKey(key));
    long value = 0;
    if (found == m_values.end() || !found->second.ToLong(&value))
        return fallback;
    return value;
}

wxString SettingsFile::ReadString(const wxString& key, const wxString& fallback) const
{
    const auto found = m_values.find(NormalKey(key));
    return found == m_values.end() ? fallback : found->second;
}

void SettingsFile::WriteLong(const wxString& key, long value)
{
    Write(key, wxString::Format("%ld", value));
}

void SettingsFile::WriteString(const wxString& key, const wxString& value)
{
    Write(key, value);
}

void SettingsFile::Write(const wxString& key, const wxString& value)
{
    const wxString full = NormalKey(key);
    const auto found = m_values.find(full);
    // Writing back what was read is no change: another instance's newer
    // value then stays.
    if (found != m_values.end() && found->second == value)
        return;
    m_values[full] = value;
    m_changed.insert(full);
}

Outcome<void> SettingsFile::Flush()
{
    wxLogNull quiet;
    const wxFileName file(m_path);
    if (!wxFileName::DirExists(file.GetPath()) &&
        !wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        return Outcome<void>::Failed("設定を保存できません: フォルダ " +
                                     file.GetPath().utf8_string() + " を作れません。");
    }
    // One instance at a time reads the file again and writes it.
    const FolderLock lock(file.GetPath());
    std::map<wxString, wxString> merged;
    wxString text;
    wxString why;
    if (!wxFileName::FileExists(m_path) || !ReadSettingsText(m_path, text, why) ||
        !ParseSettings(text, merged))
        merged.clear(); // nothing of the others' to keep
    for (const wxString& key : m_changed)
        merged[key] = m_values[key];
    if (!WriteWholeFile(m_path, SettingsText(merged))) {
        return Outcome<void>::Failed("設定を保存できません: " + m_path.utf8_string());
    }
    m_values = std::move(merged);
    m_changed.clear();
    return {};
}

wxString SettingsFile::TakeProblem()
{
    wxString problem;
    problem.swap(m_problem);
    return problem;
}

bool ParseSettings(const wxString& text, std::map<wxString, wxString>& values)
{
    wxString group;
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (lines.HasMoreTokens()) {
        wxString line = lines.GetNextToken();
        line.Trim(false);
        // Only spaces, tabs and the line's own end are layout; any other
        // character belongs to the value.
        while (!line.empty() && (line.Last() == ' ' || line.Last() == '\t' || line.Last() == '\r'))
            line.RemoveLast();
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[' && line.EndsWith("]")) {
            group = line.Mid(1, line.length() - 2).Trim().Trim(false);
            continue;
        }
        const int equals = line.Find('=');
        if (equals <= 0)
            return false;
        const wxString key = NormalKey(group + "/" + line.Left(static_cast<size_t>(equals)));
        wxString raw = line.Mid(static_cast<size_t>(equals) + 1);
        raw.Trim(false);
        if (!key.empty())
            values[key] = Unescape(raw);
    }
    return true;
}

wxString SettingsText(const std::map<wxString, wxString>& values)
{
    std::map<wxString, wxString> groups; // group -> its lines
    for (const auto& [key, value] : values) {
        const wxString group = key.BeforeLast('/').Mid(1);
        groups[group] += key.AfterLast('/') + "=" + Escape(value) + "\n";
    }
    wxString text;
    for (const auto& [group, lines] : groups) {
        if (!group.empty())
            text += (text.empty() ? "[" : "\n[") + group + "]\n";
        text += lines;
    }
    return text;
}
