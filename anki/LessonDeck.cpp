/*
 * Builds an AnkiDeck from a lesson folder. The folder path is made absolute, and its last
 * directory names the deck. Each lesson stem, either listed by LessonFolder or built from the
 * given names, becomes one note when both its .ScrTrn and its .wav exist. A lesson that is
 * skipped, or read with replaced characters, adds a Japanese line to result.notes; it does not
 * fail the whole deck.
 */
#include "LessonDeck.h"

#include <wx/filename.h>

#include "LessonFolder.h"
#include "LessonText.h"

namespace
{

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

} // namespace

LessonDeckResult MakeLessonDeck(const std::string& folder, const std::vector<std::string>& lessons)
{
    LessonDeckResult result;
    wxFileName dir = wxFileName::DirName(wxString::FromUTF8(folder));
    dir.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    const wxString folderPath = dir.GetPath();
    const wxArrayString dirs = dir.GetDirs();
    // A root path has no directory components, so the whole path names the deck instead.
    const std::string folderName = dirs.IsEmpty() ? Utf8(folderPath) : Utf8(dirs.Last());
    result.deck.name = folderName;

    wxArrayString stems;
    if (lessons.empty()) {
        stems = LessonFolder(folderPath).ListLessons();
    } else {
        for (const std::string& name : lessons)
            stems.Add(wxFileName(folderPath, wxString::FromUTF8(name)).GetFullPath());
    }
    // Each stem is a full path without extension, so the script and recording names are made by
    // appending their extensions.
    for (const wxString& stem : stems) {
        const std::string name = Utf8(wxFileName(stem).GetFullName());
        const wxString scriptFile = stem + ".ScrTrn";
        const wxString soundFile = stem + ".wav";
        if (!wxFileName::FileExists(scriptFile)) {
            result.notes.push_back("課題 " + name + " は " + Utf8(folderPath) +
                                   " にないので入れません。");
            continue;
        }
        if (!wxFileName::FileExists(soundFile)) {
            result.notes.push_back("課題 " + name + " は録音 (" + Utf8(soundFile) +
                                   ") がないので入れません。");
            continue;
        }
        LessonText text;
        if (!ReadLessonText(scriptFile, text)) {
            // When ReadLessonText fails and both texts are empty, nothing was read and the lesson
            // is skipped. If some text came through, the lesson is kept and a note says characters
            // were replaced.
            if (text.script.empty() && text.translation.empty()) {
                result.notes.push_back("課題 " + name + " の " + Utf8(scriptFile) +
                                       " が読めないので入れません。");
                continue;
            }
            result.notes.push_back("課題 " + name + " の " + Utf8(scriptFile) +
                                   " には読めない文字があり、その文字は置き換えました。");
        }
        AnkiNote note;
        note.script = Utf8(text.script);
        note.translation = Utf8(text.translation);
        note.soundPath = Utf8(soundFile);
        // The key uses the folder's name rather than its path, e.g. folder /x/Spanish and lesson
        // 03 give "Spanish/03".
        note.key = folderName + "/" + name;
        result.deck.notes.push_back(std::move(note));
    }
    return result;
}
