#pragma once

#include <string>

#include <wx/string.h>

#include "WxText.h"

// Lesson files for tests, made in a private temporary folder that is removed
// with everything in it when the object goes.
class LessonFiles
{
public:
    LessonFiles();
    ~LessonFiles();
    LessonFiles(const LessonFiles&) = delete;
    LessonFiles& operator=(const LessonFiles&) = delete;

    const wxString& Folder() const { return m_folder; }
    // The full path of `name` (which may have folders in it) inside the folder.
    wxString Path(const wxString& name) const;

    // A lesson: `stem`.ScrTrn holding `bytes` as they are, and a short valid
    // recording `stem`.wav.
    void AddLesson(const wxString& stem, const std::string& bytes) const;
    // A lesson whose two lines are written in Shift_JIS or in UTF-8.
    void AddShiftJisLesson(const wxString& stem, const wxString& script,
                           const wxString& translation) const;
    void AddUtf8Lesson(const wxString& stem, const wxString& script,
                       const wxString& translation) const;

    void Write(const wxString& name, const std::string& bytes) const;
    std::string Read(const wxString& name) const;
    bool Exists(const wxString& name) const;

private:
    wxString m_folder;
};

// A canonical 16-bit mono WAV file of `samples` samples at 16,000 Hz.
std::string TinyWave(int samples = 8000);

// Text as Shift_JIS (code page 932) or UTF-8 bytes.
std::string ShiftJisBytes(const wxString& text);
std::string Utf8Bytes(const wxString& text);
