/*
 * Tests lesson folders on disk: listing lesson stems in natural order, listing them off the
 * calling thread, searching lesson texts around a current index, moving a lesson's script and
 * recording into a passed subfolder, and undoing that move. Fixtures build lessons with
 * LessonFiles in a temporary folder. LessonFolder can be given a sync function, so tests can watch
 * and fail the sync that must come between copying and deleting. The pass and undo tests force
 * failures through the file system itself (a file in place of a folder, permissions, a symbolic
 * link, a file size limit) and check that both files stay together in one place.
 */
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "FolderSync.h"
#include "LessonFiles.h"
#include "LessonFolder.h"
#include "LessonListing.h"
#include "LessonText.h"

namespace
{

bool RunningAsRoot()
{
    // Root ignores permission bits, so tests that make a write fail through chmod alone must skip.
    return geteuid() == 0;
}

TEST(LessonListing, GivesTheListingOffTheCallersThread)
{
    LessonFiles files;
    for (int i = 1; i <= 300; ++i)
        files.AddLesson(wxString::Format("lesson%d", i), "script\n");
    const wxArrayString direct = LessonFolder(files.Folder()).ListLessons();
    for (const wxString& folder : {files.Folder(), files.Path("missing")}) {
        wxArrayString listed;
        std::thread::id ranOn;
        {
            const LessonListing listing(folder, [&](wxArrayString lessons) {
                ranOn = std::this_thread::get_id();
                listed = std::move(lessons);
            });
        } // waits for the listing
        // The callback must run on another thread, for a missing folder too, which lists nothing.
        EXPECT_NE(ranOn, std::this_thread::get_id());
        EXPECT_EQ(listed, folder == files.Folder() ? direct : wxArrayString());
    }
    EXPECT_EQ(direct.size(), 300u);
}

// Lessons come back as full paths without extension, sorted by the number within the name and
// without regard to case. A lone recording, an unrelated file and a folder named like a script are
// left out.
TEST(LessonFolder, ListsLessonsInFileManagerOrder)
{
    LessonFiles files;
    for (const char* stem : {"lesson10", "lesson2", "Lesson1", "lesson1b"})
        files.AddLesson(stem, "script\n");
    files.Write("notes.txt", "not a lesson");
    files.Write("lone.wav", TinyWave());
    wxMkdir(files.Path("folder.ScrTrn"));

    const wxArrayString lessons = LessonFolder(files.Folder()).ListLessons();
    ASSERT_EQ(lessons.size(), 4u);
    EXPECT_EQ(lessons[0], files.Path("Lesson1"));
    EXPECT_EQ(lessons[1], files.Path("lesson1b"));
    EXPECT_EQ(lessons[2], files.Path("lesson2"));
    EXPECT_EQ(lessons[3], files.Path("lesson10"));

    // A missing folder lists nothing rather than failing.
    EXPECT_TRUE(LessonFolder(files.Path("missing")).ListLessons().empty());
}

// Three lessons 0, 1, 2; `texts` gives each one's file content.
class LessonSearch : public ::testing::Test
{
protected:
    // Lessons are named l0, l1, … so the listing order matches the index in texts.
    void Make(const std::vector<std::string>& texts)
    {
        for (size_t i = 0; i < texts.size(); ++i)
            m_files.AddLesson(wxString::Format("l%zu", i), texts[i]);
        m_lessons = LessonFolder(m_files.Folder()).ListLessons();
    }
    int Find(int current, const wxString& text, SearchDirection direction) const
    {
        // FindLesson gives the index of the lesson found, or −1.
        return FindLesson(m_lessons, current, text, direction);
    }

    LessonFiles m_files;
    wxArrayString m_lessons;
};

// The search starts at the neighbour in the given direction and wraps around the list: forward
// from 2 reaches 0, and backward from 0 reaches 2.
TEST_F(LessonSearch, VisitsNeighboursFirstAndTheCurrentLessonLast)
{
    Make({"x\n", "x\n", "x\n"});
    const struct {
        int current;
        SearchDirection direction;
        int found;
    } cases[] = {
        {0, SearchDirection::Forward, 1},
        {2, SearchDirection::Forward, 0},
        {0, SearchDirection::Backward, 2},
        {2, SearchDirection::Backward, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.current, "x", c.direction), c.found) << c.current;
}

TEST_F(LessonSearch, FindsTheCurrentLessonOnlyWhenNoOtherMatches)
{
    Make({"only here\n", "other\n", "other\n"});
    // The current lesson is tried last, so it is found only when no other lesson matches; an empty
    // search finds nothing at all.
    EXPECT_EQ(Find(0, "here", SearchDirection::Forward), 0);
    EXPECT_EQ(Find(0, "here", SearchDirection::Backward), 0);
    EXPECT_EQ(Find(0, "nowhere", SearchDirection::Forward), -1);
    EXPECT_EQ(Find(0, "", SearchDirection::Forward), -1);
}

// The search compares decoded text, in the script and translation alike, without regard to ASCII
// letter case, so "sCRIPT" finds lesson 1.
TEST_F(LessonSearch, MatchesScriptOrTranslationAtoZWithoutCase)
{
    // Lesson 1's translation is "ア" in Shift_JIS: 0x83 0x41, an "A" as its second byte.
    Make({"nothing\n", "Script\n\x83\x41\n", "xyz abc def\n\x93\xFA\x96\x7B\n"});
    EXPECT_EQ(Find(0, "ABC", SearchDirection::Forward), 2);
    EXPECT_EQ(Find(0, U8("日本"), SearchDirection::Forward), 2);
    EXPECT_EQ(Find(0, U8("ア"), SearchDirection::Forward), 1);
    EXPECT_EQ(Find(0, "sCRIPT", SearchDirection::Forward), 1);
    EXPECT_EQ(Find(0, "a", SearchDirection::Backward), 2); // no "a" inside "ア"
}

TEST_F(LessonSearch, SkipsLessonsThatCannotBeRead)
{
    Make({"x\n", "x\n", "x\n"});
    // The file goes after the listing is made, so the search meets a listed lesson it cannot read
    // and moves past it.
    wxRemoveFile(m_files.Path("l1.ScrTrn"));
    EXPECT_EQ(Find(0, "x", SearchDirection::Forward), 2);
}

TEST_F(LessonSearch, SearchesWhatALessonWithUndecodableBytesStillHas)
{
    Make({"x\n", "needle \xFF\n", "x\n"});
    // The byte that can't be decoded doesn't stop the rest of the line from being searched.
    EXPECT_EQ(Find(0, "needle", SearchDirection::Forward), 1);
}

// One lesson "one" and a way to pass it.
class PassLesson : public ::testing::Test
{
protected:
    // Saves the recording's bytes so that later checks can tell it is unchanged.
    void SetUp() override
    {
        m_files.AddLesson("one", "script\n");
        m_wave = m_files.Read("one.wav");
    }
    PassOutcome Pass()
    {
        wxLogNull quiet; // the reasons wx gives for a failed copy are not under test
        return LessonFolder(m_files.Folder()).PassLesson(m_files.Path("one"), [this] {
            // Counts calls of the callback: once when the pass succeeds, and never when the lesson
            // stays.
            ++m_released;
        });
    }
    void ExpectUntouched(const char* what)
    {
        // Compared with == so that a failure doesn't print the recording's bytes.
        EXPECT_TRUE(m_files.Read("one.wav") == m_wave) << what;
        EXPECT_EQ(m_files.Read("one.ScrTrn"), "script\n") << what;
        EXPECT_EQ(m_released, 0) << what;
    }

    LessonFiles m_files;
    std::string m_wave;
    int m_released = 0;
};

TEST_F(PassLesson, MovesBothFilesIntoPassed)
{
    const PassOutcome outcome = Pass();
    EXPECT_EQ(outcome.result, PassResult::Passed);
    EXPECT_TRUE(outcome.passedDirMade);
    EXPECT_FALSE(outcome.passedDirExisted);
    EXPECT_EQ(m_released, 1);
    EXPECT_FALSE(m_files.Exists("one.wav"));
    EXPECT_FALSE(m_files.Exists("one.ScrTrn"));
    EXPECT_TRUE(m_files.Read("passed/one.wav") == m_wave);
    EXPECT_EQ(m_files.Read("passed/one.ScrTrn"), "script\n");

    m_files.AddLesson("one", "again\n");
    // The lesson added again finds passed already made, and the outcome reports this.
    EXPECT_TRUE(Pass().passedDirExisted);
}

// The entries of `passed` reach the disk after both copies are complete and
// before either original is deleted; when they cannot, nothing is deleted.
TEST_F(PassLesson, SyncsPassedBeforeDeletingAnOriginal)
{
    struct Sync {
        wxString folder;
        bool copiesThere = false;
        bool originalsThere = false;
    };
    for (const bool syncWorks : {false, true}) { // a failed pass leaves all for the next
        std::vector<Sync> syncs;
        // The sync function records, at the moment it runs, whether both copies and both originals
        // exist, and its result decides the pass.
        const LessonFolder folder(m_files.Folder(), [&](const wxString& path) {
            syncs.push_back(
                {path, m_files.Exists("passed/one.wav") && m_files.Exists("passed/one.ScrTrn"),
                 m_files.Exists("one.wav") && m_files.Exists("one.ScrTrn")});
            return syncWorks;
        });
        const PassResult result = folder.PassLesson(m_files.Path("one"), [] {}).result;
        // Sync is asked for exactly once, on the passed folder.
        ASSERT_EQ(syncs.size(), 1u) << syncWorks;
        EXPECT_EQ(syncs[0].folder, folder.PassedFolder());
        EXPECT_TRUE(syncs[0].copiesThere);
        EXPECT_TRUE(syncs[0].originalsThere);
        if (syncWorks) {
            EXPECT_EQ(result, PassResult::Passed);
        } else {
            // A failed sync removes the copies and deletes no original.
            EXPECT_EQ(result, PassResult::CopyFailed);
            ExpectUntouched("sync failed");
            EXPECT_FALSE(m_files.Exists("passed/one.wav"));
        }
    }
}

TEST(SyncFolder, SyncsAFolderAndFailsOnAMissingOne)
{
    LessonFiles files;
    EXPECT_TRUE(SyncFolder(files.Folder()));
    EXPECT_FALSE(SyncFolder(files.Path("missing")));
}

TEST_F(PassLesson, PassedThatCannotBeMadeLeavesTheLesson)
{
    // A file named passed blocks making the folder.
    m_files.Write("passed", "a file where the folder should be");
    EXPECT_EQ(Pass().result, PassResult::CannotMakeDir);
    ExpectUntouched("passed is a file");
}

TEST_F(PassLesson, ExistingDestinationIsNeitherTouchedNorOverwritten)
{
    for (const char* name : {"one.wav", "one.ScrTrn"}) {
        // Each round puts one older file in passed, under one of the lesson's two names, and
        // expects the pass to be refused.
        wxMkdir(m_files.Path("passed"));
        m_files.Write(wxString("passed/") + name, "older");
        EXPECT_EQ(Pass().result, PassResult::DestinationExists) << name;
        ExpectUntouched(name);
        EXPECT_EQ(m_files.Read(wxString("passed/") + name), "older");
        wxFileName::Rmdir(m_files.Path("passed"), wxPATH_RMDIR_RECURSIVE); // a plain folder
    }
}

TEST_F(PassLesson, VanishedSourceRemovesTheOtherCopy)
{
    wxRemoveFile(m_files.Path("one.ScrTrn")); // gone after the list was made
    EXPECT_EQ(Pass().result, PassResult::CopyFailed);
    EXPECT_TRUE(m_files.Read("one.wav") == m_wave);
    EXPECT_FALSE(m_files.Exists("passed/one.wav"));
    EXPECT_FALSE(m_files.Exists("passed/one.ScrTrn"));
    EXPECT_EQ(m_released, 0);
}

TEST_F(PassLesson, MissingRecordingKeepsTheScript)
{
    wxRemoveFile(m_files.Path("one.wav"));
    EXPECT_EQ(Pass().result, PassResult::CopyFailed);
    EXPECT_EQ(m_files.Read("one.ScrTrn"), "script\n");
    EXPECT_FALSE(m_files.Exists("passed/one.ScrTrn"));
}

TEST_F(PassLesson, UnwritablePassedLeavesTheLesson)
{
    // A `passed` that is a folder nobody may write into, not even root.
    const wxString passed = m_files.Path("passed");
    // The test stops here if the link can't be made, since a plain missing passed would simply be
    // created.
    ASSERT_EQ(symlink("/proc/self/fdinfo", passed.fn_str()), 0);
    const PassResult result = Pass().result;
    unlink(passed.fn_str());
    EXPECT_EQ(result, PassResult::CopyFailed);
    ExpectUntouched("unwritable passed");
}

TEST_F(PassLesson, FullDiskLeavesTheLesson)
{
    // A file size limit fails the writes as a full disk does.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 1000; // less than the recording
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const PassResult result = Pass().result;
    // The limit and the signal are restored before any check, so later writes, test output to a
    // file included, are not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(result, PassResult::CopyFailed);
    ExpectUntouched("full disk");
    EXPECT_FALSE(m_files.Exists("passed/one.wav"));
    EXPECT_FALSE(m_files.Exists("passed/one.ScrTrn"));
}

TEST_F(PassLesson, LessonWithoutANameIsRefused)
{
    // An empty stem and the folder path ending in a separator both lack a file name.
    for (const wxString& stem : {wxString(), m_files.Folder() + "/"}) {
        wxLogNull quiet;
        EXPECT_EQ(LessonFolder(m_files.Folder()).PassLesson(stem, [] {}).result, PassResult::NoName)
            << stem;
    }
    ExpectUntouched("no name");
}

TEST_F(PassLesson, ReadOnlyPassedLeavesTheLesson)
{
    if (RunningAsRoot())
        GTEST_SKIP() << "root may write into a read-only folder; the /proc case covers it";
    // The folder exists but can't be written into, so the copy fails.
    wxMkdir(m_files.Path("passed"), 0555);
    EXPECT_EQ(Pass().result, PassResult::CopyFailed);
    ExpectUntouched("read-only passed");
    chmod(m_files.Path("passed").fn_str(), 0755);
}

TEST_F(PassLesson, UndeletableSourceRemovesTheCopies)
{
    if (RunningAsRoot())
        GTEST_SKIP() << "root may delete from a read-only folder";
    // passed is made before the folder turns read-only, so the copies into it succeed and the
    // failure comes only when the originals are deleted.
    wxMkdir(m_files.Path("passed"));
    chmod(m_files.Folder().fn_str(), 0555);
    const PassOutcome outcome = Pass();
    // Write permission comes back before the checks, so the temporary folder can be emptied
    // afterwards.
    chmod(m_files.Folder().fn_str(), 0755);
    EXPECT_EQ(outcome.result, PassResult::DeleteFailed);
    EXPECT_TRUE(m_files.Read("one.wav") == m_wave);
    EXPECT_EQ(m_files.Read("one.ScrTrn"), "script\n");
    EXPECT_FALSE(m_files.Exists("passed/one.wav"));
    EXPECT_FALSE(m_files.Exists("passed/one.ScrTrn"));
}

// Lessons "a" and "b", both passed; `a` the last.
class UndoPass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files.AddLesson("a", "script a\n");
        m_files.AddLesson("b", "script b\n");
        m_wave = m_files.Read("a.wav");
        for (const char* stem : {"b", "a"})
            ASSERT_EQ(Folder().PassLesson(m_files.Path(stem), [] {}).result, PassResult::Passed);
        // Passing within one clock tick gives equal times; say which came last.
        const auto now = std::filesystem::file_time_type::clock::now();
        // Only the scripts' times are set, a minute apart, so a is the newest.
        SetWritten("passed/b.ScrTrn", now - std::chrono::minutes(1));
        SetWritten("passed/a.ScrTrn", now);
    }
    // Each call makes a fresh LessonFolder with no sync function given.
    LessonFolder Folder() const { return LessonFolder(m_files.Folder()); }
    void SetWritten(const char* name, std::filesystem::file_time_type when) const
    {
        std::filesystem::last_write_time(m_files.Path(name).fn_str().data(), when);
    }
    UnpassOutcome Undo() const
    {
        wxLogNull quiet; // the reasons wx gives for a failed copy are not under test
        return Folder().UndoLastPass();
    }

    LessonFiles m_files;
    std::string m_wave;
};

TEST_F(UndoPass, BringsBackTheLessonPassedLastAsItWas)
{
    // LastPassedLesson gives the stem inside passed, without extension.
    EXPECT_EQ(Folder().LastPassedLesson(), m_files.Path("passed/a"));
    UnpassOutcome outcome = Undo();
    EXPECT_EQ(outcome.result, UnpassResult::Restored);
    EXPECT_EQ(outcome.stem, m_files.Path("a"));
    EXPECT_TRUE(m_files.Read("a.wav") == m_wave);
    EXPECT_EQ(m_files.Read("a.ScrTrn"), "script a\n");
    EXPECT_FALSE(m_files.Exists("passed/a.wav"));
    EXPECT_FALSE(m_files.Exists("passed/a.ScrTrn"));

    // Each undo takes the next newest pass, so b comes back second. With passed empty there is
    // nothing to undo, and a missing folder gives the same result.
    EXPECT_EQ(Undo().stem, m_files.Path("b"));
    EXPECT_EQ(m_files.Read("b.ScrTrn"), "script b\n");
    outcome = Undo();
    EXPECT_EQ(outcome.result, UnpassResult::NothingPassed);
    EXPECT_TRUE(outcome.stem.empty());
    EXPECT_EQ(LessonFolder(m_files.Path("missing")).UndoLastPass().result,
              UnpassResult::NothingPassed);
}

TEST_F(UndoPass, ANameClashInTheFolderIsRefusedAndLosesNothing)
{
    for (const char* name : {"a.ScrTrn", "a.wav"}) {
        // A file already in the folder under one of the lesson's two names blocks the undo. It is
        // removed again before the next round.
        m_files.Write(name, "a newer lesson of the same name");
        EXPECT_EQ(Undo().result, UnpassResult::NameClash) << name;
        EXPECT_EQ(m_files.Read(name), "a newer lesson of the same name") << name;
        EXPECT_TRUE(m_files.Read("passed/a.wav") == m_wave) << name;
        EXPECT_EQ(m_files.Read("passed/a.ScrTrn"), "script a\n") << name;
        wxRemoveFile(m_files.Path(name));
    }
}

// Moving back takes the same care: the folder's entries reach the disk
// before anything in `passed` goes, and without them nothing goes.
TEST_F(UndoPass, SyncsTheFolderBeforeDeletingFromPassed)
{
    std::vector<wxString> synced;
    // Its sync always fails, so the copy back into the folder is undone.
    const LessonFolder failing(m_files.Folder(), [&](const wxString& folder) {
        synced.push_back(folder);
        return false;
    });
    EXPECT_EQ(failing.UndoLastPass().result, UnpassResult::CopyFailed);
    // Sync is asked for once, on the lesson folder in wxFileName's form without a trailing
    // separator.
    EXPECT_EQ(synced, std::vector<wxString>{wxFileName::DirName(m_files.Folder()).GetPath()});
    EXPECT_EQ(m_files.Read("passed/a.ScrTrn"), "script a\n");
    EXPECT_FALSE(m_files.Exists("a.ScrTrn"));
    // The failed undo left passed as it was, so a normal undo still works.
    EXPECT_EQ(Undo().result, UnpassResult::Restored);
}

TEST_F(UndoPass, AFailedCopyLeavesThePassedLessonWhereItIs)
{
    // Without the recording the copy back fails; the script stays in passed and nothing is left in
    // the folder.
    wxRemoveFile(m_files.Path("passed/a.wav"));
    EXPECT_EQ(Undo().result, UnpassResult::CopyFailed);
    EXPECT_EQ(m_files.Read("passed/a.ScrTrn"), "script a\n");
    EXPECT_FALSE(m_files.Exists("a.ScrTrn"));
    EXPECT_FALSE(m_files.Exists("a.wav"));
}

} // namespace

namespace
{

// The lessons shipped with the program read as they should, in either encoding.
TEST(ExampleLessons, ListAndReadInOrder)
{
    const wxArrayString lessons = LessonFolder(QUILLABY_EXAMPLE_LESSONS).ListLessons();
    ASSERT_EQ(lessons.size(), 6u);
    // The Nth entry must end in lessonN, so the listing is in number order.
    for (size_t i = 0; i < lessons.size(); ++i) {
        EXPECT_TRUE(lessons[i].EndsWith(wxString::Format("lesson%zu", i + 1))) << lessons[i];
        LessonText text;
        ASSERT_TRUE(ReadLessonText(lessons[i] + ".ScrTrn", text)) << lessons[i];
        EXPECT_TRUE(text.script.EndsWith(".\n") || text.script.EndsWith("?\n")) << lessons[i];
        // No carriage return may remain in the script once it is read.
        EXPECT_EQ(text.script.find('\r'), wxString::npos) << lessons[i];
        EXPECT_TRUE(text.translation.EndsWith(U8("。\n"))) << lessons[i];
        EXPECT_TRUE(wxFileExists(lessons[i] + ".wav")) << lessons[i];
    }
}

} // namespace
