/*
 * Keeps the practice record in an SQLite file and answers queries on it. Every operation goes
 * through Run. Run opens the file when needed: Open runs a quick check, then CheckOwner, and for a
 * writable store sets the WAL mode and runs Migrate. Run moves a damaged or foreign file aside
 * once and retries, and falls back to read-only when writing is refused. Problems pass through
 * Fail, MoveAside and Report into m_problem, which TakeProblem hands out. The shared state is
 * m_db, m_readOnly, m_disabled and m_reported.
 */
#include "HistoryStore.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include <sqlite3.h>

namespace
{

// Not SQLite result codes: the file was written by a newer program; the
// file is another program's database.
const int kNewerSchema = 1000;
const int kForeign = 1001;

// The columns of `attempts` every schema version has.
const char* const kColumns[] = {"id",   "lesson_folder", "lesson_name", "checked_at",
                                "kind", "score",         "typed",       "detail"};

// The schema, one step per version: step v takes a record from version v to v + 1.
const char* const kMigrations[] = {
    "CREATE TABLE IF NOT EXISTS attempts ("
    " id INTEGER PRIMARY KEY,"
    " lesson_folder TEXT NOT NULL,"
    " lesson_name TEXT NOT NULL,"
    " checked_at TEXT NOT NULL,"
    " kind TEXT NOT NULL,"
    " score REAL NOT NULL,"
    " typed TEXT NOT NULL,"
    " detail TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS attempts_by_lesson"
    " ON attempts (lesson_folder, kind, lesson_name, checked_at);",
};
// Migrate indexes kMigrations by version from 0 to kSchemaVersion - 1, so adding a version means
// appending a step and raising the constant together.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == HistoryStore::kSchemaVersion,
              "one migration per schema version");

// A prepared statement, finalized when it goes.
class Statement
{
public:
    // When preparation fails, m_statement stays null and the code is kept in m_prepared. SQLite's
    // finalize does nothing with null, so the destructor needs no check.
    Statement(sqlite3* db, const char* sql)
    {
        m_prepared = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int Prepared() const { return m_prepared; }

    int Bind(int index, const std::string& text)
    {
        // SQLite takes the length as an int, so longer text returns SQLITE_TOOBIG instead of
        // wrapping.
        if (text.size() > static_cast<size_t>(INT_MAX))
            return SQLITE_TOOBIG;
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string only has to live through
        // this call.
        return sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT);
    }
    int Bind(int index, double value) { return sqlite3_bind_double(m_statement, index, value); }
    int Bind(int index, int value) { return sqlite3_bind_int(m_statement, index, value); }

    int Step() { return sqlite3_step(m_statement); }

    std::string Text(int column) const
    {
        // SQL NULL comes back as null and is read as an empty string. The length comes from
        // column_bytes after the text call, so text containing NUL bytes is kept whole.
        const auto* text = sqlite3_column_text(m_statement, column);
        if (text == nullptr)
            return std::string();
        return std::string(reinterpret_cast<const char*>(text),
                           static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
    }
    double Real(int column) const { return sqlite3_column_double(m_statement, column); }
    int Int(int column) const { return sqlite3_column_int(m_statement, column); }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_prepared = SQLITE_ERROR;
};

int Exec(sqlite3* db, const char* sql)
{
    // sqlite3_exec runs every statement in the text, which the migration steps and the
    // version-setting text depend on.
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Binds `values` to ?1, ?2, ... in order; the first failure's code, or SQLITE_OK.
template <typename... Values> int BindAll(Statement& statement, const Values&... values)
{
    int index = 0;
    int rc = statement.Prepared();
    ((rc = rc == SQLITE_OK ? statement.Bind(++index, values) : rc), ...);
    return rc;
}

// The integer the first row of `sql` begins with.
int ReadInt(sqlite3* db, const char* sql, int& value)
{
    Statement query(db, sql);
    if (query.Prepared() != SQLITE_OK)
        return query.Prepared();
    const int rc = query.Step();
    // A query without rows returns SQLITE_DONE, which callers treat as a failure, and leaves value
    // untouched.
    if (rc != SQLITE_ROW)
        return rc;
    value = query.Int(0);
    return SQLITE_OK;
}

int ReadVersion(sqlite3* db, int& version)
{
    return ReadInt(db, "PRAGMA user_version", version);
}

// Whether the table `attempts` has every column the record writes.
int HasRecordColumns(sqlite3* db, bool& has)
{
    Statement info(db, "PRAGMA table_info(attempts)");
    if (info.Prepared() != SQLITE_OK)
        return info.Prepared();
    size_t found = 0;
    int rc = SQLITE_OK;
    // table_info gives one row per column, with the name in column 1. A missing table gives no
    // rows, so found is 0 and has is false, with SQLITE_OK.
    while ((rc = info.Step()) == SQLITE_ROW)
        for (const char* column : kColumns)
            found += info.Text(1) == column ? 1 : 0;
    // Column names are unique within a table, so found reaches kColumns' eight entries only when
    // every name is present.
    has = found == sizeof kColumns / sizeof kColumns[0];
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Whether the error `code` (with the system's errno `systemError`) means the disk is full.
bool DiskFull(int code, int systemError)
{
    // "& 0xff" takes the primary code out of extended codes such as SQLITE_IOERR_WRITE. An I/O
    // error counts as a full disk only when the system reported ENOSPC or EDQUOT.
    return (code & 0xff) == SQLITE_FULL ||
           ((code & 0xff) == SQLITE_IOERR && (systemError == ENOSPC || systemError == EDQUOT));
}

// The damage a quick look finds, as SQLITE_CORRUPT; SQLITE_OK when there is none.
int QuickCheck(sqlite3* db)
{
    Statement check(db, "PRAGMA quick_check");
    if (check.Prepared() != SQLITE_OK)
        return check.Prepared();
    const int rc = check.Step();
    if (rc != SQLITE_ROW)
        return rc;
    // quick_check returns a single row "ok" when it finds nothing. Any other first row becomes
    // SQLITE_CORRUPT, which Run answers by moving the file aside.
    return check.Text(0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
}

// The URI that opens `path` read-only as a file nobody changes.
std::string ImmutableUri(const std::string& path)
{
    std::string uri = "file:";
    for (const char c : path) {
        // These characters would start an escape, a query or a fragment in a URI: "/a#b" becomes
        // "file:/a%23b?immutable=1".
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

std::string CompactUtcTime()
{
    std::string iso = IsoUtcNow(); // 2024-05-01T09:30:00.250Z
    std::string compact;
    // Drops '-', ':' and '.', leaving digits, 'T' and 'Z' for the moved-aside file's name.
    for (char c : iso)
        if (c != '-' && c != ':' && c != '.')
            compact += c;
    return compact;
}

} // namespace

HistoryStore::HistoryStore(std::string path, int busyTimeoutMs)
    : m_path(std::move(path)), m_busyTimeoutMs(busyTimeoutMs)
{
}

HistoryStore::~HistoryStore()
{
    Close();
}

// m_db is cleared so the next Open makes a new connection, in whatever mode m_readOnly then says.
void HistoryStore::Close()
{
    if (m_db != nullptr)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

int HistoryStore::Open()
{
    if (m_db != nullptr)
        return SQLITE_OK;
    std::error_code ignored; // a folder that cannot be made fails the opening below
    // The parent folder is made first so that SQLITE_OPEN_CREATE can create the file on first use.
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ignored);
    const int mode = m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // With NOMUTEX the connection does no locking of its own, so it must be used from one thread
    // at a time.
    int rc = sqlite3_open_v2(m_path.c_str(), &m_db, mode | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    // Waits up to m_busyTimeoutMs for another connection's lock before giving SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    // The quick check is the first read, so a file that is not a database or is damaged shows up
    // here as SQLITE_NOTADB or SQLITE_CORRUPT.
    rc = QuickCheck(m_db);
    if (m_readOnly && ((rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_READONLY)) {
        // A folder without write rights cannot hold the log's index, which
        // a reader needs; the file is then read as it stands.
        Close();
        rc = sqlite3_open_v2(ImmutableUri(m_path).c_str(), &m_db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK)
            rc = QuickCheck(m_db);
    }
    if (rc != SQLITE_OK)
        return rc;
    // Nothing is written before the file is known to be ours.
    if ((rc = CheckOwner()) != SQLITE_OK || m_readOnly)
        return rc;
    // WAL lets readers and one writer work at once, and a commit is whole
    // once it is in the log, whatever happens to the program after it.
    if ((rc = Exec(m_db, "PRAGMA journal_mode=WAL")) != SQLITE_OK)
        return rc;
    // FULL syncs the log at each commit.
    if ((rc = Exec(m_db, "PRAGMA synchronous=FULL")) != SQLITE_OK)
        return rc;
    // Migrate is reached only for a writable store whose file has passed CheckOwner.
    return Migrate();
}

int HistoryStore::CheckOwner()
{
    // One read transaction: another instance may be making the record right now.
    int rc = Exec(m_db, "BEGIN");
    if (rc != SQLITE_OK)
        return rc;
    int application = 0;
    int version = 0;
    int objects = 0;
    bool columns = false;
    // Each read runs only when the one before succeeded, so rc holds the first failure.
    if ((rc = ReadInt(m_db, "PRAGMA application_id", application)) == SQLITE_OK &&
        (rc = ReadVersion(m_db, version)) == SQLITE_OK &&
        (rc = ReadInt(m_db, "SELECT COUNT(*) FROM sqlite_master", objects)) == SQLITE_OK)
        rc = HasRecordColumns(m_db, columns);
    // The transaction only read, so the COMMIT's result is not needed.
    Exec(m_db, "COMMIT");
    if (rc != SQLITE_OK)
        return rc;
    // A nonzero application id other than this program's marks another program's database.
    if (application != 0 && application != kApplicationId)
        return kForeign;
    // A newer file passes here. A writable Open then gets kNewerSchema from Migrate, while a
    // read-only Open returns before Migrate and reads the file as it is.
    if (version > kSchemaVersion)
        return SQLITE_OK; // a newer program's: Migrate leaves it alone
    // Version 0 is a file nothing has been written to yet.
    if (version == 0 ? objects > 0 : !columns)
        return kForeign;
    // A record from before the application id is taken on as ours.
    if (application == 0 && version > 0 && !m_readOnly) {
        // The id is set outside any transaction, and a failure is ignored.
        const std::string setId = "PRAGMA application_id = " + std::to_string(kApplicationId);
        Exec(m_db, setId.c_str()); // tried again at the next opening when it fails
    }
    return SQLITE_OK;
}

int HistoryStore::Migrate()
{
    int version = 0;
    int rc = ReadVersion(m_db, version);
    // A failed read returns its code; a file already at the current version needs nothing.
    if (rc != SQLITE_OK || version == kSchemaVersion)
        return rc;
    if (version > kSchemaVersion)
        return kNewerSchema;
    // Another instance may be migrating too: the write lock decides, and the
    // version is read again under it.
    if ((rc = Exec(m_db, "BEGIN IMMEDIATE")) != SQLITE_OK)
        return rc;
    // After another instance finishes a migration, this read sees kSchemaVersion and no step runs.
    rc = ReadVersion(m_db, version);
    // Steps start at the file's version (version 0 runs kMigrations[0]). All of them are in one
    // transaction, so a partial migration never commits.
    for (int step = version; rc == SQLITE_OK && step < kSchemaVersion; ++step)
        rc = Exec(m_db, kMigrations[step]);
    if (rc == SQLITE_OK) {
        const std::string setVersion =
            "PRAGMA user_version = " + std::to_string(kSchemaVersion) +
            "; PRAGMA application_id = " + std::to_string(kApplicationId);
        // Version and id are set in the same transaction, so a migrated file always carries both.
        rc = Exec(m_db, setVersion.c_str());
    }
    if (rc == SQLITE_OK)
        rc = Exec(m_db, "COMMIT");
    return rc; // Run rolls a failed migration back
}

template <typename Operation> bool HistoryStore::Run(bool writes, Operation&& operation)
{
    if (writes && m_readOnly)
        return false; // said once already
    // A damaged or foreign file found on the way is moved aside and the
    // operation tried once more on a fresh one.
    for (int round = 0; round < 2 && !m_disabled; ++round) {
        int rc = Open();
        if (rc == SQLITE_OK)
            rc = operation();
        if (rc == SQLITE_OK) {
            // Success clears m_reported, so a later trouble of the same kind is reported again.
            m_reported = Trouble::None;
            return true;
        }
        // Autocommit off means a transaction is still open, from an operation's BEGIN or from
        // Migrate. It is rolled back so the connection holds no lock.
        if (m_db != nullptr && sqlite3_get_autocommit(m_db) == 0)
            Exec(m_db, "ROLLBACK");
        const int primary = rc & 0xff;
        const bool foreign = rc == kForeign;
        // Only round 0 moves a file aside. The same trouble in round 1 goes to Fail and is
        // reported with SQLite's text for its code.
        if (round == 0 && (foreign || (rc != kNewerSchema &&
                                       (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)))) {
            if (!m_readOnly && MoveAside(foreign))
                continue;
            // A read-only store cannot move the file aside, so it stops using the record.
            if (m_readOnly)
                m_disabled = true; // not ours to read either
            return false;
        }
        const bool wasReadOnly = m_readOnly;
        // Fail closes the connection and reports. For example, a read that gets SQLITE_CANTOPEN
        // while writable is switched to read-only in round 0 and tried once more in round 1.
        Fail(rc, m_db != nullptr ? sqlite3_system_errno(m_db) : 0);
        // A reading that failed for want of writing is tried once more, read-only.
        if (!writes && m_readOnly && !wasReadOnly && !m_disabled)
            continue;
        return false;
    }
    return false;
}

void HistoryStore::Fail(int code, int systemError)
{
    // Closing first means the next Open starts again, in the mode this call may switch to.
    Close();
    if (code == kNewerSchema) {
        m_disabled = true;
        Report(Trouble::Newer, "練習の記録 " + m_path +
                                   " は新しい版の Quillaby が作ったものです。"
                                   "練習は記録せずに続けます。");
        return;
    }
    // Checked before the switch because a full disk can arrive as SQLITE_IOERR, which the switch
    // would report as another error.
    if (DiskFull(code, systemError)) {
        const std::string folder = std::filesystem::path(m_path).parent_path().string();
        Report(Trouble::Full, "ディスクがいっぱいで、練習の記録 (フォルダ " + folder +
                                  ") に書き込めません。今回の結果は記録しません。"
                                  "空きを作ると、次から記録します。");
        return;
    }
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        Report(Trouble::Busy, "練習の記録 " + m_path +
                                  " は他のプログラムが使っていて、待っても空きませんでした。"
                                  "今回の結果は記録しません。");
        return;
    // The first such failure switches to read-only, because m_disabled takes the old m_readOnly,
    // which is false. The same failure while already read-only disables the store.
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        // Reading may still work; when even that fails, nothing more is tried.
        m_disabled = m_readOnly;
        m_readOnly = true;
        if (m_disabled)
            Report(Trouble::Unwritable,
                   "練習の記録 " + m_path + " を開けません。練習は記録せずに続けます。");
        else
            Report(Trouble::Unwritable, "練習の記録 " + m_path +
                                            " に書き込めません (読み取り専用か、権限がありません)。"
                                            "これまでの記録は表示しますが、"
                                            "練習は記録せずに続けます。");
        return;
    default:
        Report(Trouble::Other, "練習の記録 " + m_path + " を使えません (SQLite: " +
                                   sqlite3_errstr(code) + ")。今回の結果は記録しません。");
        return;
    }
}

bool HistoryStore::MoveAside(bool foreign)
{
    Close();
    // The aside name carries the UTC time to the millisecond, so each move gets a name of its own.
    const std::string aside = m_path + ".corrupt-" + CompactUtcTime();
    std::error_code error;
    std::filesystem::rename(m_path, aside, error);
    // A file that cannot be moved leaves the store disabled rather than writing over a damaged or
    // foreign file.
    if (error) {
        m_disabled = true;
        Report(Trouble::Unwritable,
               "練習の記録 " + m_path +
                   (foreign ? " は別のプログラムのデータベースですが、" : " は壊れていますが、") +
                   "移せません (" + error.message() + ")。練習は記録せずに続けます。");
        return false;
    }
    // The log and index of the damaged file must not be applied to the new one.
    std::error_code ignored;
    std::filesystem::rename(m_path + "-wal", aside + "-wal", ignored);
    std::filesystem::remove(m_path + "-shm", ignored);
    if (foreign)
        Report(Trouble::Foreign, "練習の記録の場所 " + m_path +
                                     " に別のプログラムのデータベースがあったので、書き込まずに " +
                                     aside + " に移し、新しい記録を始めます。");
    else
        Report(Trouble::Corrupt, "練習の記録 " + m_path + " が壊れていたので " + aside +
                                     " に移し、新しい記録を始めます。");
    return true;
}

void HistoryStore::Report(Trouble trouble, const std::string& message)
{
    // A trouble of the same kind as the last report adds nothing, so a trouble repeated on every
    // save is said once until a success clears m_reported.
    if (trouble == m_reported)
        return;
    m_reported = trouble;
    if (!m_problem.empty())
        m_problem += '\n';
    m_problem += message;
}

std::string HistoryStore::TakeProblem()
{
    // Returns the collected messages and empties them, so each message is handed out once.
    return std::exchange(m_problem, std::string());
}

bool HistoryStore::Record(const Attempt& attempt)
{
    return Run(true, [&] {
        // IMMEDIATE takes the write lock at the start, so any busy wait happens before the insert
        // is prepared.
        int rc = Exec(m_db, "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK)
            return rc;
        Statement insert(m_db, "INSERT INTO attempts (lesson_folder, lesson_name, checked_at,"
                               " kind, score, typed, detail) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        rc = BindAll(insert, attempt.lessonFolder, attempt.lessonName, attempt.checkedAt,
                     attempt.kind, attempt.score, attempt.typed, attempt.detail);
        if (rc != SQLITE_OK)
            return rc;
        // A successful insert's step returns SQLITE_DONE, not SQLITE_OK.
        if ((rc = insert.Step()) != SQLITE_DONE)
            return rc;
        return Exec(m_db, "COMMIT");
    });
}

template <typename Row, typename ReadRow, typename... Values>
std::optional<std::vector<Row>> HistoryStore::Rows(const char* sql, ReadRow readRow,
                                                   const Values&... values)
{
    std::vector<Row> rows;
    const bool ok = Run(false, [&] {
        // Run may call this a second time after moving a file aside or switching to read-only;
        // clearing drops the rows of the failed round.
        rows.clear();
        Statement query(m_db, sql);
        int rc = BindAll(query, values...);
        while (rc == SQLITE_OK && (rc = query.Step()) == SQLITE_ROW) {
            rows.push_back(readRow(query));
            rc = SQLITE_OK;
        }
        // SQLITE_DONE ends a full read; any other code, such as BUSY or CORRUPT, goes to Run.
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    });
    if (!ok)
        return std::nullopt;
    return rows;
}

namespace
{

// Reads a row of: lesson_name, COUNT(*), MAX(score), MAX(checked_at), the last score.
LessonRecord ReadLessonRecord(const Statement& row)
{
    LessonRecord record;
    record.lessonName = row.Text(0);
    record.attempts = row.Int(1);
    record.bestScore = row.Real(2);
    record.lastCheckedAt = row.Text(3);
    record.lastScore = row.Real(4);
    return record;
}

// Reads a row of: lesson_folder, lesson_name, checked_at, kind, score, typed, detail.
Attempt ReadAttempt(const Statement& row)
{
    Attempt attempt;
    attempt.lessonFolder = row.Text(0);
    attempt.lessonName = row.Text(1);
    attempt.checkedAt = row.Text(2);
    attempt.kind = row.Text(3);
    attempt.score = row.Real(4);
    attempt.typed = row.Text(5);
    attempt.detail = row.Text(6);
    return attempt;
}

} // namespace

std::optional<LessonRecord> HistoryStore::Lesson(const std::string& folder, const std::string& name,
                                                 const std::string& kind)
{
    // Without GROUP BY the aggregate always yields one row. A lesson without attempts gives
    // attempts 0, scores 0.0 from NULL and an empty lastCheckedAt. The sub-select takes the newest
    // attempt, by checked_at and then the higher id.
    const auto rows = Rows<LessonRecord>(
        "SELECT ?2, COUNT(*), MAX(score), MAX(checked_at),"
        " (SELECT score FROM attempts WHERE lesson_folder = ?1 AND kind = ?3"
        "  AND lesson_name = ?2 ORDER BY checked_at DESC, id DESC LIMIT 1)"
        " FROM attempts WHERE lesson_folder = ?1 AND kind = ?3 AND lesson_name = ?2",
        ReadLessonRecord, folder, name, kind);
    // rows is empty only when reading failed.
    if (!rows || rows->size() != 1)
        return std::nullopt;
    return rows->front();
}

std::optional<std::vector<LessonRecord>> HistoryStore::Lessons(const std::string& folder,
                                                               const std::string& kind)
{
    // One row per lesson name that has attempts of this kind, in name order, each with the score
    // of its latest attempt from the correlated sub-select.
    return Rows<LessonRecord>(
        "SELECT lesson_name, COUNT(*), MAX(score), MAX(checked_at),"
        " (SELECT score FROM attempts AS b WHERE b.lesson_folder = ?1 AND b.kind = ?2"
        "  AND b.lesson_name = a.lesson_name ORDER BY checked_at DESC, id DESC LIMIT 1)"
        " FROM attempts AS a WHERE lesson_folder = ?1 AND kind = ?2"
        " GROUP BY lesson_name ORDER BY lesson_name",
        ReadLessonRecord, folder, kind);
}

namespace
{

// Shared by Attempts and EachAttempt so both list a folder's attempts in the same order: by
// checked_at as text, then by id.
const char kAttemptsSql[] =
    "SELECT lesson_folder, lesson_name, checked_at, kind, score, typed, detail"
    " FROM attempts WHERE lesson_folder = ?1 ORDER BY checked_at, id";

} // namespace

std::optional<std::vector<Attempt>> HistoryStore::Attempts(const std::string& folder)
{
    return Rows<Attempt>(kAttemptsSql, ReadAttempt, folder);
}

std::optional<std::vector<Attempt>> HistoryStore::AllAttempts()
{
    return Rows<Attempt>("SELECT lesson_folder, lesson_name, checked_at, kind, score, typed, detail"
                         " FROM attempts ORDER BY checked_at, id",
                         ReadAttempt);
}

std::optional<std::vector<LessonRecord>> HistoryStore::LessonsAfter(const std::string& folder,
                                                                    const std::string& kind,
                                                                    const std::string& afterName,
                                                                    int limit)
{
    // Pages by name: only names after afterName, at most limit rows. Passing the last name of one
    // page gives the next page. In SQLite a negative LIMIT means no limit.
    return Rows<LessonRecord>(
        "SELECT lesson_name, COUNT(*), MAX(score), MAX(checked_at),"
        " (SELECT score FROM attempts AS b WHERE b.lesson_folder = ?1 AND b.kind = ?2"
        "  AND b.lesson_name = a.lesson_name ORDER BY checked_at DESC, id DESC LIMIT 1)"
        " FROM attempts AS a WHERE lesson_folder = ?1 AND kind = ?2 AND lesson_name > ?3"
        " GROUP BY lesson_name ORDER BY lesson_name LIMIT ?4",
        ReadLessonRecord, folder, kind, afterName, limit);
}

bool HistoryStore::EachAttempt(const std::string& folder,
                               const std::function<bool(const Attempt&)>& take)
{
    bool handedAll = true;
    const bool read = Run(false, [&] {
        Statement query(m_db, kAttemptsSql);
        int rc = BindAll(query, folder);
        while (rc == SQLITE_OK && (rc = query.Step()) == SQLITE_ROW) {
            rc = SQLITE_OK;
            // False from take stops the reading. Returning SQLITE_OK makes Run count it as a
            // success, so nothing is reported, while handedAll makes the result false.
            if (!take(ReadAttempt(query))) {
                handedAll = false;
                return SQLITE_OK;
            }
        }
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    });
    return read && handedAll;
}

std::string IsoUtcTime(long long millisecondsSinceEpoch)
{
    const std::time_t seconds = static_cast<std::time_t>(millisecondsSinceEpoch / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    // strftime returns the characters it wrote, and snprintf appends the milliseconds after them:
    // 1234 ms gives second 1 followed by ".234Z".
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ",
                  static_cast<int>(millisecondsSinceEpoch % 1000));
    return text;
}

std::string IsoUtcNow()
{
    using namespace std::chrono;
    // The current time as whole milliseconds since the epoch from the system clock.
    return IsoUtcTime(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}
