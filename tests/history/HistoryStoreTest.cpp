/*
 * Tests HistoryStore, the SQLite record of practice attempts, together with its CSV export,
 * HistoryRecorder and several processes sharing one file. Connection opens a second handle on the
 * file to inspect or lock it as another program would. The tests check summaries per lesson and
 * kind, files that are damaged or foreign being moved aside, and read-only and full-disk records.
 * They also check lock spells, a newer schema left alone, paging against whole queries, and a
 * helper program that is killed or run twice at once. TakeProblem hands over a pending problem
 * once and then returns empty until a new one arises.
 */
#include <sys/wait.h>

#include <csignal>
#include <map>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "AttemptsCsv.h"
#include "HistoryFolder.h"
#include "HistoryRecorder.h"
#include "HistoryStore.h"

extern char** environ;

namespace
{

// A second connection to the record, as another program would have.
class Connection
{
public:
    // sqlite3_open makes the file if it is missing, so a Connection can create a database for a
    // case.
    explicit Connection(const std::string& path) { sqlite3_open(path.c_str(), &m_db); }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int Exec(const std::string& sql) const
    {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // The first column of the first row of `sql`, as text.
    std::string Value(const std::string& sql) const
    {
        sqlite3_stmt* statement = nullptr;
        // A failed prepare or a query with no row gives "(error)", and a NULL gives "(null)".
        // Either way an expected value compares unequal instead of crashing.
        std::string value = "(error)";
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            value = text != nullptr ? reinterpret_cast<const char*>(text) : "(null)";
        }
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* m_db = nullptr;
};

TEST(HistoryStore, RecordsAttemptsAndSumsThemUpPerLessonAndKind)
{
    HistoryFolder folder;
    HistoryStore store(folder.DatabasePath());
    Attempt hostile = MakeAttempt("y", 40, "2024-05-01T10:00:00.000Z");
    hostile.typed = "it's'); DROP TABLE attempts; --";
    Attempt elsewhere = MakeAttempt("x", 100, "2024-05-01T11:00:00.000Z");
    elsewhere.lessonFolder = "/other";
    for (const Attempt& a : {MakeAttempt("x", 50, "2024-05-01T09:00:00.000Z"),
                             MakeAttempt("x", 90, "2024-05-01T09:10:00.000Z"),
                             MakeAttempt("x", 70, "2024-05-01T09:20:00.000Z"), hostile, elsewhere,
                             MakeAttempt("x", 10, "2024-05-01T12:00:00.000Z", "shadowing")})
        ASSERT_TRUE(store.Record(a)) << store.TakeProblem();
    EXPECT_EQ(store.TakeProblem(), "");

    // Only dictation attempts at x in /lessons count: 50, 90 and 70. Last is the one checked
    // latest (09:20, 70), and best is 90. The /other attempt and the shadowing one are left out.
    const std::optional<LessonRecord> x = store.Lesson("/lessons", "x", "dictation");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->attempts, 3);
    EXPECT_EQ(x->lastScore, 70);
    EXPECT_EQ(x->bestScore, 90);
    EXPECT_EQ(x->lastCheckedAt, "2024-05-01T09:20:00.000Z");
    // A lesson with no attempts gives a record with 0 attempts, not an empty optional.
    EXPECT_EQ(store.Lesson("/lessons", "none", "dictation")->attempts, 0);

    const auto lessons = store.Lessons("/lessons", "dictation");
    ASSERT_TRUE(lessons);
    // Two dictation lessons, x and y, listed in that order.
    ASSERT_EQ(lessons->size(), 2u);
    EXPECT_EQ((*lessons)[0].lessonName, "x");
    EXPECT_EQ((*lessons)[1].lessonName, "y");
    EXPECT_EQ((*lessons)[1].lastScore, 40);

    const auto attempts = store.Attempts("/lessons");
    ASSERT_TRUE(attempts);
    // Attempts covers every kind in the folder: four dictation and one shadowing. They are listed
    // in recording order, so hostile is at index 3.
    ASSERT_EQ(attempts->size(), 5u);
    EXPECT_EQ((*attempts)[3].typed, hostile.typed);
    EXPECT_EQ((*attempts)[4].kind, "shadowing");

    // The file is what other programs expect to find.
    const Connection other(folder.DatabasePath());
    EXPECT_EQ(other.Value("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(other.Value("PRAGMA user_version"), std::to_string(HistoryStore::kSchemaVersion));
    // The stored score 50 reads back as "50.0", showing it is held as a real number.
    EXPECT_EQ(other.Value("SELECT lesson_folder || '|' || lesson_name || '|' || checked_at || '|'"
                          " || kind || '|' || score || '|' || typed || '|' || detail"
                          " FROM attempts ORDER BY id LIMIT 1"),
              "/lessons|x|2024-05-01T09:00:00.000Z|dictation|50.0|typed for x|"
              "{\"words\":[],\"extra\":[]}");
}

TEST(HistoryStore, ADamagedFileIsMovedAsideAndAFreshOneWorks)
{
    HistoryFolder folder;
    const std::filesystem::path db = folder.DatabasePath();
    // 5000 'x' bytes are not a SQLite file, so the store must move them aside and start a new one.
    const std::string garbage(5000, 'x');
    WriteBytes(db, garbage);

    HistoryStore store(db.string());
    ASSERT_TRUE(store.Record(MakeAttempt("x", 80, IsoUtcNow())));
    const std::string problem = store.TakeProblem();
    // The problem names the moved file, <db>.corrupt-<time>, on one line.
    EXPECT_NE(problem.find(db.string() + ".corrupt-"), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << "one line: " << problem;

    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(db.parent_path()))
        if (entry.path().filename().string().rfind("history.sqlite.corrupt-", 0) == 0)
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), garbage);
    EXPECT_EQ(store.Lesson("/lessons", "x", "dictation")->attempts, 1);
    // The problem was taken once above, so the next take is empty.
    EXPECT_EQ(store.TakeProblem(), "");
}

// The files at the record's path moved aside to <name>.corrupt-<time>.
std::vector<std::filesystem::path> MovedAside(const std::filesystem::path& db)
{
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(db.parent_path()))
        if (entry.path().filename().string().rfind(db.filename().string() + ".corrupt-", 0) == 0)
            aside.push_back(entry.path());
    return aside;
}

TEST(HistoryStore, AStoreThatIsNotTheRecordIsMovedAsideUnwritten)
{
    const std::string ours = std::to_string(HistoryStore::kApplicationId);
    const struct Case {
        const char* what;
        const char* sql; // makes the file at the record's path
        // Whether the store is expected to move this file aside rather than adopt it.
        bool movedAside;
    } cases[] = {
        {"another program's id", "CREATE TABLE notes (x); PRAGMA application_id = 1234", true},
        {"another id over the record's own table",
         "CREATE TABLE attempts (id INTEGER PRIMARY KEY, lesson_folder, lesson_name, checked_at,"
         " kind, score, typed, detail); PRAGMA user_version = 1; PRAGMA application_id = 7",
         true},
        {"no id, other tables", "CREATE TABLE bookmarks (url TEXT, title TEXT)", true},
        {"no id, a table named attempts of other columns",
         "CREATE TABLE attempts (x, y); PRAGMA user_version = 1", true},
        {"a record from before the id",
         "CREATE TABLE attempts (id INTEGER PRIMARY KEY, lesson_folder TEXT NOT NULL,"
         " lesson_name TEXT NOT NULL, checked_at TEXT NOT NULL, kind TEXT NOT NULL,"
         " score REAL NOT NULL, typed TEXT NOT NULL, detail TEXT NOT NULL);"
         " INSERT INTO attempts VALUES (1, '/lessons', 'x', '2024-05-01T09:00:00.000Z',"
         " 'dictation', 60, '', '{}'); PRAGMA user_version = 1",
         false},
        {"an empty file", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryFolder folder;
        const std::filesystem::path db = folder.DatabasePath();
        std::filesystem::create_directories(db.parent_path());
        // The file exists before Connection opens it. In the empty-SQL case it stays at 0 bytes,
        // which the store adopts without moving.
        WriteBytes(db, "");
        if (*c.sql != 0) {
            ASSERT_EQ(Connection(db.string()).Exec(c.sql), SQLITE_OK);
        }
        const std::string before = ReadBytes(db);

        HistoryStore store(db.string());
        ASSERT_TRUE(store.Record(MakeAttempt("x", 80, "2024-05-02T09:00:00.000Z")));
        const std::string problem = store.TakeProblem();
        const std::vector<std::filesystem::path> aside = MovedAside(db);
        if (c.movedAside) {
            ASSERT_EQ(aside.size(), 1u) << problem;
            // The moved file is byte-for-byte what the other program left: the store wrote nothing
            // into it.
            EXPECT_EQ(ReadBytes(aside[0]), before) << "the other program's file was written";
            EXPECT_NE(problem.find(aside[0].string()), std::string::npos) << problem;
            EXPECT_EQ(problem.find('\n'), std::string::npos) << "one line: " << problem;
            EXPECT_EQ(store.Lesson("/lessons", "x", "dictation")->attempts, 1);
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(problem, "");
        }
        const Connection check(db.string());
        // However the case began, the file now at the path carries the record's application id.
        // The matching table with no id is adopted and stamped rather than moved.
        EXPECT_EQ(check.Value("PRAGMA application_id"), ours);
        EXPECT_EQ(store.TakeProblem(), "");
    }
}

// What went wrong with `store`'s readings of the record made by the tests
// below (2 attempts at "x"), or empty.
std::string ReadsTwoAttempts(HistoryStore& store)
{
    const auto lesson = store.Lesson("/lessons", "x", "dictation");
    // Expects the two attempts (50 and 70) written before permissions are taken away.
    if (!lesson || lesson->attempts != 2)
        return "the lesson's record is not shown: " + store.TakeProblem();
    const auto attempts = store.Attempts("/lessons");
    if (!attempts || attempts->size() != 2)
        return "the attempts are not listed: " + store.TakeProblem();
    return std::string();
}

TEST(HistoryStore, AReadOnlyRecordStillShowsPastResults)
{
    const struct Case {
        const char* what;
        std::filesystem::perms folder;
        std::filesystem::perms file;
    } cases[] = {
        {"a read-only file", std::filesystem::perms::all, std::filesystem::perms(0444)},
        {"a read-only folder", std::filesystem::perms(0555), std::filesystem::perms(0666)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryFolder folder;
        const std::filesystem::path db = folder.DatabasePath();
        {
            HistoryStore store(db.string());
            ASSERT_TRUE(store.Record(MakeAttempt("x", 50, "2024-05-01T09:00:00.000Z")));
            ASSERT_TRUE(store.Record(MakeAttempt("x", 70, "2024-05-01T09:10:00.000Z")));
        }
        // The root is opened to 0755 so that the unprivileged child can reach the record. Then
        // each case's file and folder permissions are applied.
        std::filesystem::permissions(folder.Root(), std::filesystem::perms(0755));
        std::filesystem::permissions(db, c.file);
        std::filesystem::permissions(db.parent_path(), c.folder);
        // Root writes anything: the learner here is a user without rights.
        const std::string said = InChild([&]() -> std::string {
            // The group is changed first because, once the user id is dropped, setgid is no longer
            // allowed.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                return "skip: cannot become another user";
            HistoryStore store(db.string());
            // The write must fail with the expected message text, while past results stay
            // readable.
            if (store.Record(MakeAttempt("x", 90, IsoUtcNow())))
                return "recorded into a read-only record";
            const std::string problem = store.TakeProblem();
            if (problem.find("書き込めません") == std::string::npos)
                return "no clear message: " + problem;
            if (std::string wrong = ReadsTwoAttempts(store); !wrong.empty())
                return wrong;
            // A second failing write must neither succeed nor report again, so the problem is
            // shown once.
            if (store.Record(MakeAttempt("x", 90, IsoUtcNow())) || store.TakeProblem() != "")
                return "the second attempt was tried or reported again";
            return ReadsTwoAttempts(store);
        });
        // Write permission is given back so HistoryFolder's destructor can remove the folder.
        std::filesystem::permissions(db.parent_path(), std::filesystem::perms::all);
        if (said.rfind("skip:", 0) == 0)
            GTEST_SKIP() << said;
        EXPECT_EQ(said, "");
        // A record that is only read-only is never mistaken for a damaged one.
        EXPECT_TRUE(MovedAside(db).empty());
    }
}

TEST(HistoryStore, AFullDiskIsNamedWithTheFolder)
{
    HistoryFolder folder;
    const std::filesystem::path db = folder.DatabasePath();
    const std::string said = InChild([&]() -> std::string {
        if (std::string cannot = MountSmallFileSystem(folder.Root()); !cannot.empty())
            return cannot;
        HistoryStore store(db.string());
        if (!store.Record(MakeAttempt("x", 50, "2024-05-01T09:00:00.000Z")))
            return "the first attempt was not recorded: " + store.TakeProblem();
        // The disk is filled after the first attempt, so the file exists and any growth must fail.
        // The 64 KiB typed text makes sure the next write needs room.
        FillUp(db.parent_path());
        Attempt big = MakeAttempt("x", 60, IsoUtcNow());
        big.typed.assign(64 * 1024, 'a');
        if (store.Record(big))
            return "recorded on a full disk";
        const std::string problem = store.TakeProblem();
        if (problem.find("ディスクがいっぱい") == std::string::npos ||
            problem.find(db.parent_path().string()) == std::string::npos)
            return "the full disk is not named with the folder: " + problem;
        // Room made again: the next attempt is recorded.
        std::filesystem::remove(db.parent_path() / "filler");
        // Once the filler is removed, recording works again. Two attempts (50 and 70) show the one
        // reported saved survived and the failed one was not half-kept.
        if (!store.Record(MakeAttempt("x", 70, IsoUtcNow())))
            return "not recorded once there was room: " + store.TakeProblem();
        const auto lesson = store.Lesson("/lessons", "x", "dictation");
        if (!lesson || lesson->attempts != 2)
            return "an attempt reported as saved was lost";
        return std::string();
    });
    if (said.rfind("skip:", 0) == 0)
        GTEST_SKIP() << said;
    EXPECT_EQ(said, "");
}

TEST(HistoryStore, ALockedFileIsLeftAloneAndReportedOncePerSpell)
{
    HistoryFolder folder;
    HistoryStore store(folder.DatabasePath(), 100);
    ASSERT_TRUE(store.Record(MakeAttempt("x", 80, "2024-05-01T09:00:00.000Z")));
    const Connection other(folder.DatabasePath());

    for (int spell = 0; spell < 2; ++spell) {
        // The other connection's exclusive transaction blocks the store. The first failed write
        // reports, the second stays silent, and after COMMIT a write succeeds and ends the spell.
        // The next spell reports again, and 3 attempts (80 and 90 twice) remain.
        ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        EXPECT_FALSE(store.Record(MakeAttempt("x", 10, IsoUtcNow())));
        EXPECT_NE(store.TakeProblem(), "") << spell;
        EXPECT_FALSE(store.Record(MakeAttempt("x", 20, IsoUtcNow())));
        EXPECT_EQ(store.TakeProblem(), "") << "reported again in spell " << spell;
        ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
        EXPECT_TRUE(store.Record(MakeAttempt("x", 90, IsoUtcNow())));
    }
    EXPECT_EQ(store.Lesson("/lessons", "x", "dictation")->attempts, 3);
    EXPECT_TRUE(std::filesystem::exists(folder.DatabasePath()));
}

TEST(HistoryStore, AnUnwritableFolderIsReportedOnceAndNothingMoreIsTried)
{
    HistoryFolder folder;
    // A folder nobody may write into, not even root.
    std::filesystem::create_directory_symlink("/proc/self/fdinfo", folder.Root() / "data");
    HistoryStore store((folder.Root() / "data" / "quillaby" / "history.sqlite").string());
    EXPECT_FALSE(store.Record(MakeAttempt("x", 80, IsoUtcNow())));
    EXPECT_NE(store.TakeProblem(), "");
    // Reading fails too, as an empty optional, and the later failing write reports nothing more.
    EXPECT_FALSE(store.Lesson("/lessons", "x", "dictation"));
    EXPECT_FALSE(store.Record(MakeAttempt("x", 80, IsoUtcNow())));
    EXPECT_EQ(store.TakeProblem(), "");
}

TEST(HistoryStore, ARecordFromANewerProgramIsLeftAlone)
{
    HistoryFolder folder;
    {
        std::filesystem::create_directories(folder.Root() / "quillaby");
        const Connection newer(folder.DatabasePath());
        // user_version 99 is above the store's schema version, so the store must refuse. It must
        // leave the version as it is and add no attempts table.
        ASSERT_EQ(newer.Exec("CREATE TABLE future (x); PRAGMA user_version = 99"), SQLITE_OK);
    }
    HistoryStore store(folder.DatabasePath());
    EXPECT_FALSE(store.Record(MakeAttempt("x", 80, IsoUtcNow())));
    EXPECT_NE(store.TakeProblem(), "");
    const Connection check(folder.DatabasePath());
    EXPECT_EQ(check.Value("PRAGMA user_version"), "99");
    EXPECT_EQ(check.Value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'attempts'"), "0");
}

// The record dialog's pages and its export read the same as the whole
// queries they stand for.
TEST(HistoryStore, PagesAndTheStreamedExportMatchTheWholeRecord)
{
    HistoryFolder folder;
    HistoryStore store(folder.DatabasePath());
    // Seven distinct names, one repeated, with a comma and quotes among them. Two attempts each
    // gives 16 dictation attempts.
    const char* names[] = {"b", "a", "lesson10", "lesson2", "c,d", "\"q\"", "z", "a"};
    int minute = 0;
    for (const char* name : names)
        for (int i = 0; i < 2; ++i) {
            // minute counts 0 to 15, so times run 09:10 to 09:25 and scores cycle through
            // multiples of 10 from 0 to 80. The typed text holds a newline and a comma for the
            // CSV.
            Attempt a = MakeAttempt(name, 10 * (minute % 9),
                                    "2024-05-01T09:" + std::to_string(10 + minute) + ":00.000Z");
            a.typed = "line\nbreak, " + std::to_string(minute++);
            ASSERT_TRUE(store.Record(a));
        }
    ASSERT_TRUE(store.Record(MakeAttempt("shadowed", 50, IsoUtcNow(), "shadowing")));
    const auto whole = store.Lessons("/lessons", "dictation");
    ASSERT_TRUE(whole);
    for (const int limit : {1, 3, 7, 100}) {
        SCOPED_TRACE(limit);
        std::vector<LessonRecord> paged;
        std::string after;
        // Key-set paging: after holds the last name of the previous page, and a short page ends
        // the loop. With 7 names and limit 1 that is seven full pages and an empty eighth, well
        // within the 20-page cap.
        for (int page = 0; page < 20; ++page) {
            const auto rows = store.LessonsAfter("/lessons", "dictation", after, limit);
            ASSERT_TRUE(rows);
            paged.insert(paged.end(), rows->begin(), rows->end());
            if (static_cast<int>(rows->size()) < limit)
                break;
            after = rows->back().lessonName;
        }
        ASSERT_EQ(paged.size(), whole->size());
        for (size_t i = 0; i < paged.size(); ++i) {
            EXPECT_EQ(paged[i].lessonName, (*whole)[i].lessonName);
            EXPECT_EQ(paged[i].attempts, (*whole)[i].attempts);
            EXPECT_EQ(paged[i].lastScore, (*whole)[i].lastScore);
            EXPECT_EQ(paged[i].bestScore, (*whole)[i].bestScore);
        }
    }

    const std::string csv = (folder.Root() / "record.csv").string();
    std::string problem;
    // 17 rows: 16 dictation attempts plus the shadowing one. The streamed file must equal
    // AttemptsCsv of the whole list.
    EXPECT_EQ(ExportAttemptsCsv(store, "/lessons", csv, problem), std::size_t{17}) << problem;
    EXPECT_EQ(ReadBytes(csv), AttemptsCsv(*store.Attempts("/lessons")));
    // Nobody, not even root, may write there; nothing is left behind.
    const std::string nowhere = "/proc/self/fdinfo/record.csv";
    EXPECT_FALSE(ExportAttemptsCsv(store, "/lessons", nowhere, problem));
    EXPECT_NE(problem.find(nowhere), std::string::npos) << problem;
    // Only the quillaby folder and record.csv are in the root, so the failed export left no
    // temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Root()), {}), 2);
}

TEST(HistoryRecorder, RunsEveryPostedTaskBeforeItGoes)
{
    HistoryFolder folder;
    int ran = 0;
    {
        HistoryRecorder recorder(std::make_unique<HistoryStore>(folder.DatabasePath()));
        // The throwing task must not stop the later ones. Leaving this block destroys the
        // recorder, which must run all 20 tasks first.
        recorder.Post([](HistoryStore&) { throw std::runtime_error("a task that fails"); });
        for (int i = 0; i < 20; ++i)
            recorder.Post([&ran, i](HistoryStore& store) {
                ran += store.Record(MakeAttempt("x", i, IsoUtcNow())) ? 1 : 0;
            });
    }
    EXPECT_EQ(ran, 20);
    EXPECT_EQ(HistoryStore(folder.DatabasePath()).Lesson("/lessons", "x", "dictation")->attempts,
              20);
}

// Runs the helper program; returns its pid.
pid_t StartHelper(const std::string& db, int count, const std::string& name, const char* mode)
{
    const std::string countText = std::to_string(count);
    // The arguments are the helper path, database, count, lesson name and mode, ended by a null.
    // const_cast fits posix_spawn's char* const argument array.
    std::vector<char*> args = {const_cast<char*>(QUILLABY_RECORD_HELPER),
                               const_cast<char*>(db.c_str()),
                               const_cast<char*>(countText.c_str()),
                               const_cast<char*>(name.c_str()),
                               const_cast<char*>(mode),
                               nullptr};
    pid_t pid = 0;
    // -1 on failure lets the callers' ASSERT_GT catch a helper that never started.
    if (posix_spawn(&pid, QUILLABY_RECORD_HELPER, nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}

TEST(HistoryProcesses, AnAttemptSurvivesTheProgramBeingKilledRightAfter)
{
    HistoryFolder folder;
    const pid_t pid = StartHelper(folder.DatabasePath(), 1, "killed", "kill");
    ASSERT_GT(pid, 0);
    const int status = WaitFor(pid);
    // In "kill" mode the helper must end by SIGKILL, and the attempt it recorded must still be
    // readable afterwards.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    HistoryStore store(folder.DatabasePath());
    const auto attempts = store.Attempts("/lessons");
    ASSERT_TRUE(attempts) << store.TakeProblem();
    ASSERT_EQ(attempts->size(), 1u);
    EXPECT_EQ((*attempts)[0].lessonName, "killed");
    EXPECT_EQ((*attempts)[0].typed, "killed 0");
}

TEST(HistoryProcesses, TwoProgramsRecordingAtOnceKeepEveryAttempt)
{
    HistoryFolder folder;
    const int each = 60;
    // Both helpers write 60 attempts each to one file at the same time. Each must exit 0 and keep
    // all 60.
    const pid_t first = StartHelper(folder.DatabasePath(), each, "first", "exit");
    const pid_t second = StartHelper(folder.DatabasePath(), each, "second", "exit");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    for (const pid_t pid : {first, second}) {
        const int status = WaitFor(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    HistoryStore store(folder.DatabasePath());
    for (const char* name : {"first", "second"})
        EXPECT_EQ(store.Lesson("/lessons", name, "dictation")->attempts, each) << name;
}

TEST(AttemptsCsv, QuotesWhatSpreadsheetsWouldSplit)
{
    Attempt plain = MakeAttempt("lesson1", 87.5, "2024-05-01T09:00:00.000Z");
    plain.typed = "hello world";
    plain.detail = "{}";
    Attempt awkward = MakeAttempt("a,b", 100, "2024-05-01T09:01:00.000Z");
    awkward.typed = "say \"hi\"\nthen go";
    awkward.detail = "{\"extra\":[]}";
    // Fields holding a comma, quote or newline are quoted, with inner quotes doubled. Rows end in
    // CRLF, and scores keep no trailing zeros (87.5, 100).
    EXPECT_EQ(AttemptsCsv({plain, awkward}),
              "\xEF\xBB\xBF"
              "lesson_folder,lesson_name,checked_at,kind,score,typed,detail\r\n"
              "/lessons,lesson1,2024-05-01T09:00:00.000Z,dictation,87.5,hello world,{}\r\n"
              "/lessons,\"a,b\",2024-05-01T09:01:00.000Z,dictation,100,"
              "\"say \"\"hi\"\"\nthen go\",\"{\"\"extra\"\":[]}\"\r\n");
}

TEST(IsoUtcTime, WritesUtcWithMilliseconds)
{
    // Time 0 is the epoch, and milliseconds always show three digits.
    EXPECT_EQ(IsoUtcTime(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(IsoUtcTime(1714555800250LL), "2024-05-01T09:30:00.250Z");
}

} // namespace
