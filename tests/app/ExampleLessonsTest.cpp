/*
 * Tests copying the installed example lessons into an examples folder under the given data folder.
 * Lesson files are copied but hidden files are skipped. A second call leaves an existing copy
 * alone and reports that nothing was made. A missing source gives an empty folder and a problem
 * text naming the missing path, and creates nothing.
 */
#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "ExampleLessons.h"
#include "LessonFiles.h"

// The copy takes the lesson files and nothing hidden, and an existing copy
// (the learner's, maybe practised on) is never touched.
TEST(ExampleLessons, CopiesTheLessonsOnceAndNeverOverwrites)
{
    const LessonFiles installed;
    installed.AddUtf8Lesson("lesson1", "script", "translation");
    installed.Write(".hidden", "x");
    const LessonFiles data;

    const ExampleCopy first = CopyExampleLessons(installed.Folder(), data.Path("quillaby"));
    ASSERT_TRUE(first.problem.empty()) << first.problem;
    EXPECT_TRUE(first.made);
    EXPECT_EQ(first.folder, data.Path("quillaby/examples"));
    EXPECT_EQ(data.Read("quillaby/examples/lesson1.ScrTrn"), installed.Read("lesson1.ScrTrn"));
    EXPECT_TRUE(data.Exists("quillaby/examples/lesson1.wav"));
    EXPECT_FALSE(data.Exists("quillaby/examples/.hidden"));

    // A copied file is deleted so the second call can show it does not put the file back.
    wxRemoveFile(data.Path("quillaby/examples/lesson1.wav"));
    const ExampleCopy again = CopyExampleLessons(installed.Folder(), data.Path("quillaby"));
    EXPECT_FALSE(again.made);
    EXPECT_EQ(again.folder, first.folder);
    EXPECT_FALSE(data.Exists("quillaby/examples/lesson1.wav"));
}

TEST(ExampleLessons, MissingExamplesAreReportedWithoutAFolder)
{
    const LessonFiles data;
    const wxString missing = data.Path("not-installed");
    const ExampleCopy copy = CopyExampleLessons(missing, data.Path("quillaby"));
    EXPECT_TRUE(copy.folder.empty());
    EXPECT_TRUE(copy.problem.Contains(missing)) << copy.problem;
    EXPECT_FALSE(data.Exists("quillaby/examples"));
}
