/*
 * Checks CurrentLesson, which holds the selected lesson of a folder. Select loads its recording
 * path and texts. SetRecording maps a lesson's other files to its recording. Key and RecordingKey
 * give an identity made of the absolute folder and the name, and DropCurrent removes the selected
 * lesson from the list. The fixture writes three lessons into a LessonFiles folder and lists them
 * with LessonFolder, so the list starts in the order a folder listing gives.
 */
#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "CurrentLesson.h"
#include "LessonFiles.h"
#include "LessonFolder.h"

namespace
{

// A folder of three lessons, listed as the folder command lists them.
class CurrentLessonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The second lesson is stored in Shift_JIS and has a dot in its name, so the tests cover
        // both decoding and name parsing.
        files.AddUtf8Lesson("a", "First script.", U8("一つ目"));
        files.AddShiftJisLesson("b.part2", "Second script.", U8("二つ目"));
        files.AddUtf8Lesson("c", "Third script.", U8("三つ目"));
        lesson.folder = files.Folder();
        lesson.lessons = LessonFolder(files.Folder()).ListLessons();
    }

    LessonFiles files;
    CurrentLesson lesson;
};

TEST_F(CurrentLessonTest, SelectMakesTheLessonsFilesAndTextsCurrent)
{
    // Selects the Shift_JIS lesson. Its texts must come back as UTF-8 with a trailing newline.
    const CurrentLesson::TextRead read = lesson.Select(1);

    EXPECT_TRUE(read.read);
    EXPECT_FALSE(read.lineCut);
    EXPECT_EQ(lesson.index, 1);
    EXPECT_EQ(lesson.wavePath, files.Path("b.part2.wav"));
    EXPECT_EQ(lesson.waveName, "b.part2.wav");
    EXPECT_EQ(lesson.script, "Second script.\n");
    EXPECT_EQ(lesson.translation, U8("二つ目\n"));
    // A dot inside the name is part of it.
    EXPECT_EQ(lesson.Name(), "b.part2");
    EXPECT_EQ(lesson.Find("b.part2"), 1);
    // Find matches whole names only, so "b" does not find "b.part2".
    EXPECT_EQ(lesson.Find("b"), -1);
}

TEST(CurrentLessonRecording, APathOfTheLessonsOtherFilesStandsForItsRecording)
{
    struct Case {
        const char* given;
        const char* recording;
    };
    // Only the .wmo, .trn and .txt endings map to .wav, and only the final ending counts. A ".trn"
    // or "-lessons" earlier in the path is kept, and any other file stands for itself.
    const Case cases[] = {
        {"/l/x.wmo", "/l/x.wav"},
        {"/l/x.trn", "/l/x.wav"},
        {"/l/x.txt", "/l/x.wav"},
        // The memo's ending is the file's own, the ".txt" before it is part of the name.
        {"/l/a.txt.wmo", "/l/a.txt.wav"},
        {"/l/notes.txt-lessons/lesson.wav", "/l/notes.txt-lessons/lesson.wav"},
        {"/l/chapter.trn.part2.wav", "/l/chapter.trn.part2.wav"},
        {"/l/plain.raw", "/l/plain.raw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        CurrentLesson lesson;
        lesson.SetRecording(c.given);
        EXPECT_EQ(lesson.wavePath, c.recording);
        EXPECT_EQ(lesson.waveName, wxFileName(c.recording).GetFullName());
        // Mapping the resolved path again must give the same path back.
        EXPECT_EQ(RecordingPathOf(lesson.wavePath), lesson.wavePath) << "resolved once";
    }
}

TEST_F(CurrentLessonTest, AnUnreadableTextFileIsSaidAndLeavesTheTextsEmpty)
{
    lesson.Select(0);
    // Removing the third lesson's text file makes its read fail; wxLogNull keeps the logged error
    // quiet.
    ASSERT_TRUE(wxRemoveFile(files.Path("c.ScrTrn")));

    wxLogNull quiet;
    const CurrentLesson::TextRead read = lesson.Select(2);

    // A failed read still selects the lesson and its recording. Only the texts, left over from
    // lesson 0, are emptied.
    EXPECT_FALSE(read.read);
    EXPECT_EQ(lesson.index, 2);
    EXPECT_EQ(lesson.wavePath, files.Path("c.wav"));
    EXPECT_TRUE(lesson.script.empty());
    EXPECT_TRUE(lesson.translation.empty());
}

TEST_F(CurrentLessonTest, KeyIsTheAbsoluteFolderAndTheNameOnlyWhileALessonIsCurrent)
{
    // With no lesson selected there is neither a key nor a name.
    EXPECT_FALSE(lesson.Key());
    EXPECT_TRUE(lesson.Name().empty());

    // The same folder reached through a relative path with ".." and a
    // trailing separator has the same key.
    const wxFileName folder = wxFileName::DirName(files.Folder());
    const wxString parent = folder.GetDirs().Last();
    const wxString cwd = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(files.Folder()));
    // The folder is given relative to the lesson folder as working directory, with "..", "." and a
    // trailing slash, all of which Key must resolve away.
    lesson.folder = wxString("../") + parent + "/./";
    lesson.Select(2);
    const std::optional<LessonKey> key = lesson.Key();
    // The working directory is restored right after Key, before any assertion can end the test
    // early.
    wxSetWorkingDirectory(cwd);

    ASSERT_TRUE(key);
    EXPECT_EQ(key->folder, FolderKey(files.Folder()));
    EXPECT_NE(key->folder.back(), '/');
    EXPECT_EQ(key->name, "c");

    // Indices before the first lesson and past the last both count as no selection.
    for (const int outside : {-1, 3}) {
        lesson.index = outside;
        EXPECT_FALSE(lesson.Key()) << outside;
        EXPECT_TRUE(lesson.Name().empty()) << outside;
    }
}

TEST_F(CurrentLessonTest, ARecordingWithoutALessonIsKeptUnderItsOwnFolderAndName)
{
    lesson.Select(0);
    // With a lesson selected, RecordingKey equals Key.
    EXPECT_EQ(lesson.RecordingKey(), *lesson.Key());

    // Without lessons, the key comes from the recording path itself, normalized the same way and
    // named after its stem.
    lesson.lessons.clear();
    lesson.index = -1;
    lesson.wavePath = files.Path("sub/../talk.wav");
    const LessonKey key = lesson.RecordingKey();
    EXPECT_EQ(key.folder, FolderKey(files.Folder()));
    EXPECT_EQ(key.name, "talk");
}

TEST_F(CurrentLessonTest, DroppingThePassedLessonLeavesTheFollowingOneAtItsIndex)
{
    struct Case {
        int current;
        int indexAfter;
        wxString nameAfter;
    };
    // Dropping keeps the index unless the last lesson was dropped; then the index moves back to
    // the new last lesson.
    for (const Case& c : {Case{0, 0, "b.part2"}, Case{1, 1, "c"}, Case{2, 1, "b.part2"}}) {
        // Each case works on a copy, so every drop starts from all three lessons.
        CurrentLesson copy = lesson;
        copy.Select(c.current);
        ASSERT_TRUE(copy.DropCurrent()) << c.current;
        EXPECT_EQ(copy.Count(), 2);
        EXPECT_EQ(copy.index, c.indexAfter) << c.current;
        EXPECT_EQ(copy.Name(), c.nameAfter) << c.current;
    }

    // Removing two entries from index 1 leaves only "a". Dropping it returns false even though the
    // list is now empty, and the index stays 0 with no current lesson.
    lesson.lessons.RemoveAt(1, 2);
    lesson.Select(0);
    EXPECT_FALSE(lesson.DropCurrent());
    EXPECT_EQ(lesson.Count(), 0);
    EXPECT_EQ(lesson.index, 0);
    EXPECT_FALSE(lesson.Has());
}

} // namespace
