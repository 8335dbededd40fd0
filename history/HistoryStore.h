#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// One practice attempt, as the practice record keeps it. Strings are UTF-8.
struct Attempt {
    std::string lessonFolder; // the lesson folder's absolute path
    std::string lessonName;   // the lesson's file name without extension
    std::string checkedAt;    // ISO 8601 in UTC, e.g. "2024-05-01T09:30:00.250Z"
    std::string kind;         // what was practised: "dictation", ...
    double score = 0;         // 0 ... 100
    std::string typed;        // what the learner gave
    std::string detail;       // JSON, its form set by the kind
};

// One lesson's attempts of one kind, summed up.
struct LessonRecord {
    std::string lessonName;
    int attempts = 0;
    double lastScore = 0;
    double bestScore = 0;
    std::string lastCheckedAt;
};

// The practice record: an SQLite database (the one unit that uses SQLite),
// table `attempts`, written in WAL mode with one transaction per attempt, so
// an attempt once recorded survives the program being killed and several
// program instances may record at once.
//
// The file is opened on first use. What goes wrong never stops the program;
// each operation returns false (or nothing) and Problem says what happened,
// once per kind of trouble until an operation succeeds again:
//   - a file that is not a database, or a damaged one, is moved aside (to its
//     name + ".corrupt-" + the time) and a fresh one is started;
//   - so is a database that another program made: one whose application id
//     (kApplicationId, set on every record) is another's, or, without one,
//     whose tables are not the record's. It is never written;
//   - a file another program keeps locked longer than the busy timeout is left
//     alone; the operation fails and the next one tries again;
//   - a full disk is named as such, with the folder; the next attempt tries
//     again;
//   - a folder or file that cannot be written is left alone: the record is
//     then only read (past results still show) and nothing more is written
//     until the store is made again;
//   - a record made by a newer program is left alone and nothing more is
//     tried until the store is made again.
// Every value reaches SQL as a bound parameter. Not thread-safe: one thread
// uses a store (see HistoryRecorder).
class HistoryStore
{
public:
    // The schema this program writes; older records are migrated on opening.
    static constexpr int kSchemaVersion = 1;
    // SQLite's application_id of the record: "Qlby".
    static constexpr int kApplicationId = 0x516c6279;

    explicit HistoryStore(std::string path, int busyTimeoutMs = 2000);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    bool Record(const Attempt& attempt);

    // One lesson's record of `kind`; attempts is 0 when it has none. Nothing
    // when the record cannot be read.
    std::optional<LessonRecord> Lesson(const std::string& folder, const std::string& name,
                                       const std::string& kind);
    // The lessons of `folder` with attempts of `kind`, by name.
    std::optional<std::vector<LessonRecord>> Lessons(const std::string& folder,
                                                     const std::string& kind);
    // Every attempt in `folder`, oldest first.
    std::optional<std::vector<Attempt>> Attempts(const std::string& folder);
    // Every attempt of every folder, oldest first (by time, then as recorded).
    std::optional<std::vector<Attempt>> AllAttempts();

    // One page of Lessons: at most `limit` lessons named after `afterName`
    // (byte order; empty: from the first). The next page starts after the
    // last name of this one; a page shorter than `limit` is the last.
    std::optional<std::vector<LessonRecord>> LessonsAfter(const std::string& folder,
                                                          const std::string& kind,
                                                          const std::string& afterName, int limit);
    // Hands every attempt in `folder`, oldest first, to `take` one at a
    // time without keeping them; `take` returns false to stop. False when the
    // record cannot be read.
    bool EachAttempt(const std::string& folder, const std::function<bool(const Attempt&)>& take);

    const std::string& Path() const { return m_path; }
    // What went wrong since the last call, as one line for the log, or empty; clears it.
    std::string TakeProblem();

private:
    enum class Trouble { None, Corrupt, Foreign, Busy, Full, Unwritable, Newer, Other };

    template <typename Operation> bool Run(bool writes, Operation&& operation);
    // The rows `sql` gives with `values` bound to ?1, ?2, ..., each made a
    // Row by `readRow`; nothing when the record cannot be read.
    template <typename Row, typename ReadRow, typename... Values>
    std::optional<std::vector<Row>> Rows(const char* sql, ReadRow readRow, const Values&... values);
    int Open();
    int Migrate();
    int CheckOwner();
    void Close();
    bool MoveAside(bool foreign);
    void Report(Trouble trouble, const std::string& message);
    void Fail(int code, int systemError);

    std::string m_path;
    int m_busyTimeoutMs;
    sqlite3* m_db = nullptr;
    bool m_disabled = false;
    bool m_readOnly = false; // the file cannot be written: it is only read
    Trouble m_reported = Trouble::None;
    std::string m_problem;
};

// The time `now` as the record writes it: ISO 8601, UTC, milliseconds.
std::string IsoUtcTime(long long millisecondsSinceEpoch);
std::string IsoUtcNow();
