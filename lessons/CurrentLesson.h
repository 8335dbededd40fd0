#pragma once

#include <optional>
#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>

// A lesson as the practice record names it: the folder's absolute path and
// the lesson's file name without extension, both UTF-8.
struct LessonKey {
    std::string folder;
    std::string name;
    bool operator==(const LessonKey& other) const
    {
        return folder == other.folder && name == other.name;
    }
};

// A folder as the practice record names it: absolute, with "." and ".."
// resolved and no trailing separator.
std::string FolderKey(const wxString& folder);

// The index of the lesson with this file name (no extension) in a listing of
// lessons (paths without extension); -1 when there is none.
int IndexOfLessonNamed(const wxArrayString& lessons, const wxString& name);

// The recording a lesson path stands for: a path that names the lesson's
// memo, script or translation file (its own ending ".wmo", ".txt" or ".trn")
// names its recording, with that ending made ".wav". Only the file name's
// ending counts: folder names and other dots in the name
// (notes.txt-lessons/, chapter.trn.part2.wav) stay as they are. Any other
// path is its own recording.
wxString RecordingPathOf(const wxString& lessonPath);

// The lesson folder being worked through and its current lesson: the folder,
// its listed lessons (paths without extension, as LessonFolder::ListLessons
// gives them), the current one's index (-1 for none), its recording's path
// and file name, and its script and translation lines. The frame owns one and
// its commands read and change it; nothing here touches a window.
class CurrentLesson
{
public:
    wxString folder;
    wxArrayString lessons;
    int index = -1;
    wxString wavePath;
    wxString waveName;
    wxString script;
    wxString translation;

    int Count() const { return static_cast<int>(lessons.size()); }
    // True when `index` names one of the listed lessons.
    bool Has() const { return index >= 0 && index < Count(); }

    // What reading the lesson's text file said.
    struct TextRead {
        bool read = true;     // false: the file could not be read (texts empty or partial)
        bool lineCut = false; // a line was longer than kLessonLineLimit bytes
    };
    // Makes the recording `lessonPath` stands for (RecordingPathOf) the
    // lesson's recording: its path and file name. The recording's load reads
    // them and never changes them.
    void SetRecording(const wxString& lessonPath);
    // Makes listed lesson `at` current: its recording's path (stem + ".wav")
    // and file name, its two text lines from stem + ".ScrTrn", then the index.
    // `at` must be a listed lesson's index.
    TextRead Select(int at);

    // The current lesson's file name without extension; empty without one.
    wxString Name() const;
    // IndexOfLessonNamed over the listed lessons.
    int Find(const wxString& name) const { return IndexOfLessonNamed(lessons, name); }
    // The current lesson's key; nothing without one.
    std::optional<LessonKey> Key() const;
    // The key an attempt at the recording is kept under: the current lesson's,
    // or for a recording opened without a lesson folder, its own folder and
    // file name without extension.
    LessonKey RecordingKey() const;

    // Takes the current lesson off the list (it has left the folder); the one
    // that followed it takes its index, or the last when it was the last.
    // False, with the index unchanged, when no lesson is left.
    bool DropCurrent();
};
