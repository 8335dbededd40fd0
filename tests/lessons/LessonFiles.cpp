/*
 * Builds lesson files for tests in a fresh temporary folder that is removed with its contents on
 * destruction. A lesson is a .ScrTrn file holding the given bytes, plus a generated WAV recording
 * with the same stem. Script and translation can first be encoded as Shift_JIS with CRLF line ends
 * or as UTF-8 with LF ones.
 */
#include "LessonFiles.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/strconv.h>

LessonFiles::LessonFiles()
{
    // mkdtemp replaces the six X's in place and makes the folder accessible only to its owner, so
    // the array must stay writable.
    char pattern[] = "/tmp/quillaby-lessons-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    m_folder = pattern;
}

// std::filesystem removes symbolic links without following them.
LessonFiles::~LessonFiles()
{
    std::error_code ignored;
    // Errors go into the error_code so the destructor never throws.
    std::filesystem::remove_all(m_folder.fn_str().data(), ignored);
}

wxString LessonFiles::Path(const wxString& name) const
{
    return m_folder + wxFileName::GetPathSeparator() + name;
}

void LessonFiles::AddLesson(const wxString& stem, const std::string& bytes) const
{
    Write(stem + ".ScrTrn", bytes);
    Write(stem + ".wav", TinyWave());
}

void LessonFiles::AddShiftJisLesson(const wxString& stem, const wxString& script,
                                    const wxString& translation) const
{
    AddLesson(stem, ShiftJisBytes(script + "\r\n" + translation + "\r\n"));
}

void LessonFiles::AddUtf8Lesson(const wxString& stem, const wxString& script,
                                const wxString& translation) const
{
    AddLesson(stem, Utf8Bytes(script + "\n" + translation + "\n"));
}

void LessonFiles::Write(const wxString& name, const std::string& bytes) const
{
    std::ofstream out(Path(name).fn_str(), std::ios::binary);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write a test file");
}

std::string LessonFiles::Read(const wxString& name) const
{
    std::ifstream in(Path(name).fn_str(), std::ios::binary);
    // A file that can't be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool LessonFiles::Exists(const wxString& name) const
{
    return wxFileExists(Path(name));
}

namespace
{

void PutLe(std::string& out, std::uint32_t value, int bytes)
{
    // Lowest byte first: 16036 over 4 bytes gives A4 3E 00 00.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::string TinyWave(int samples)
{
    const std::uint32_t rate = 16000;
    const std::uint32_t dataBytes = 2 * static_cast<std::uint32_t>(samples);
    std::string wav = "RIFF";
    // The RIFF size counts everything after its own 8 bytes, which is 36 header bytes plus the
    // data. For the default 8000 samples that is 16036, in a 16044-byte file.
    PutLe(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);        // PCM
    PutLe(wav, 1, 2);        // mono
    PutLe(wav, rate, 4);     // samples per second
    PutLe(wav, 2 * rate, 4); // bytes per second
    PutLe(wav, 2, 2);        // block align
    PutLe(wav, 16, 2);       // bits per sample
    wav += "data";
    PutLe(wav, dataBytes, 4);
    for (int i = 0; i < samples; ++i)
        PutLe(wav, static_cast<std::uint32_t>((i % 40) * 400 - 8000) & 0xFFFF, 2);
    return wav;
}

std::string ShiftJisBytes(const wxString& text)
{
    const wxCharBuffer bytes = wxCSConv("CP932").cWC2MB(text.wc_str());
    // A null buffer means some character has no CP932 form.
    if (bytes.data() == nullptr)
        throw std::runtime_error("text has no Shift_JIS form");
    return std::string(bytes.data(), bytes.length());
}

std::string Utf8Bytes(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}
