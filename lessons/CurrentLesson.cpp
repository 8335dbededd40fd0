/*
 * Keeps the lesson folder's working state: the listing, the current index, the recording's path
 * and the text lines. Select and SetRecording set the recording through RecordingPathOf. Key and
 * RecordingKey build practice-record keys through FolderKey, and DropCurrent keeps the index
 * inside the shortened list.
 */
#include "CurrentLesson.h"

#include <algorithm>

#include <wx/filename.h>

#include "LessonText.h"

std::string FolderKey(const wxString& folder)
{
    wxFileName path = wxFileName::DirName(folder);
    // Making the path absolute and resolving dots gives two spellings of one folder the same key.
    path.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return path.GetPath().utf8_string();
}

int IndexOfLessonNamed(const wxArrayString& lessons, const wxString& name)
{
    for (size_t i = 0; i < lessons.size(); ++i) {
        if (wxFileName(lessons[i]).GetFullName() == name)
            return static_cast<int>(i);
    }
    return -1;
}

wxString RecordingPathOf(const wxString& lessonPath)
{
    for (const char* other : {".wmo", ".txt", ".trn"}) {
        wxString stem;
        if (lessonPath.EndsWith(other, &stem))
            return stem + ".wav";
    }
    return lessonPath;
}

void CurrentLesson::SetRecording(const wxString& lessonPath)
{
    wavePath = RecordingPathOf(lessonPath);
    waveName = wxFileName(wavePath).GetFullName();
}

CurrentLesson::TextRead CurrentLesson::Select(int at)
{
    const wxString& stem = lessons[at];
    // A stem plus ".wav" matches none of RecordingPathOf's three endings, so it is used as it
    // stands.
    SetRecording(stem + ".wav");

    LessonText text;
    TextRead result;
    result.read = ReadLessonText(stem + ".ScrTrn", text);
    result.lineCut = text.lineCut;
    script = text.script;
    translation = text.translation;
    index = at;
    return result;
}

wxString CurrentLesson::Name() const
{
    return Has() ? wxFileName(lessons[index]).GetFullName() : wxString();
}

std::optional<LessonKey> CurrentLesson::Key() const
{
    if (!Has())
        return std::nullopt;
    // Key is built only while an index is valid.
    return LessonKey{FolderKey(folder), Name().utf8_string()};
}

LessonKey CurrentLesson::RecordingKey() const
{
    if (const std::optional<LessonKey> key = Key())
        return *key;
    const wxFileName wave(wavePath);
    return LessonKey{FolderKey(wave.GetPath()), wave.GetName().utf8_string()};
}

bool CurrentLesson::DropCurrent()
{
    lessons.RemoveAt(static_cast<size_t>(index));
    if (lessons.empty())
        return false;
    // Clamping keeps the index for the lesson that followed, except at the end: index 4 of 5
    // becomes 3 once the list holds 4.
    index = std::min(index, Count() - 1);
    return true;
}
