#include "HistoryStore.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include <sqlite3.h>

namespace
{

// Not an SQLite result code: the file was written by a newer program.
const int kNewerSchema = 1000;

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
static_assert(sizeof kMigrations / sizeof kMigrations[0] == HistoryStore::kSchemaVersion,
              "one migration per schema version");

// A prepared statement, finalized when it goes.
class Statement
{
public:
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
        if (text.size() > static_cast<size_t>(INT_MAX))
            return SQLITE_TOOBIG;
        return sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT);
    }
    int Bind(int index, double value) { return sqlite3_bind_double(m_statement, index, value); }

    int Step() { return sqlite3_step(m_statement); }

    std::string Text(int column) const
    {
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

int ReadVersion(sqlite3* db, int& version)
{
    Statement pragma(db, "PRAGMA user_version");
    if (pragma.Prepared() != SQLITE_OK)
        return pragma.Prepared();
    const int rc = pragma.Step();
    if (rc != SQLITE_ROW)
        return rc;
    version = pragma.Int(0);
    return SQLITE_OK;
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
    return check.Text(0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
}

std::string CompactUtcTime()
{
    std::string iso = IsoUtcNow(); // 2024-05-01T09:30:00.250Z
    std::string compact;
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
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ignored);
    int rc =
        sqlite3_open_v2(m_path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    // WAL lets readers and one writer work at once, and a commit is whole
    // once it is in the log, whatever happens to the program after it.
    if ((rc = Exec(m_db, "PRAGMA journal_mode=WAL")) != SQLITE_OK)
        return rc;
    if ((rc = Exec(m_db, "PRAGMA synchronous=FULL")) != SQLITE_OK)
        return rc;
    if ((rc = QuickCheck(m_db)) != SQLITE_OK)
        return rc;
    return Migrate();
}

int HistoryStore::Migrate()
{
    int version = 0;
    int rc = ReadVersion(m_db, version);
    if (rc != SQLITE_OK || version == kSchemaVersion)
        return rc;
    if (version > kSchemaVersion)
        return kNewerSchema;
    // Another instance may be migrating too: the write lock decides, and the
    // version is read again under it.
    if ((rc = Exec(m_db, "BEGIN IMMEDIATE")) != SQLITE_OK)
        return rc;
    rc = ReadVersion(m_db, version);
    for (int step = version; rc == SQLITE_OK && step < kSchemaVersion; ++step)
        rc = Exec(m_db, kMigrations[step]);
    if (rc == SQLITE_OK) {
        const std::string setVersion = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
        rc = Exec(m_db, setVersion.c_str());
    }
    if (rc == SQLITE_OK)
        rc = Exec(m_db, "COMMIT");
    return rc; // Run rolls a failed migration back
}

template <typename Operation> bool HistoryStore::Run(Operation&& operation)
{
    // A damaged file found on the way is moved aside and the operation tried
    // once more on a fresh one.
    for (int round = 0; round < 2 && !m_disabled; ++round) {
        int rc = Open();
        if (rc == SQLITE_OK)
            rc = operation();
        if (rc == SQLITE_OK) {
            m_reported = Trouble::None;
            return true;
        }
        if (m_db != nullptr && sqlite3_get_autocommit(m_db) == 0)
            Exec(m_db, "ROLLBACK");
        const int primary = rc & 0xff;
        if (round == 0 && rc != kNewerSchema &&
            (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)) {
            if (MoveAside())
                continue;
            return false;
        }
        Fail(rc);
        return false;
    }
    return false;
}

void HistoryStore::Fail(int code)
{
    const std::string reason = code == kNewerSchema ? std::string() : sqlite3_errstr(code);
    Close();
    if (code == kNewerSchema) {
        m_disabled = true;
        Report(Trouble::Newer, "練習の記録 " + m_path +
                                   " は新しい版の Quillaby が作ったものです。"
                                   "練習は記録せずに続けます。");
        return;
    }
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        Report(Trouble::Busy, "練習の記録 " + m_path +
                                  " は他のプログラムが使っていて、待っても空きませんでした。"
                                  "今回の結果は記録しません。");
        return;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        m_disabled = true;
        Report(Trouble::Unwritable, "練習の記録 " + m_path + " に書き込めません (" + reason +
                                        ")。練習は記録せずに続けます。");
        return;
    default:
        Report(Trouble::Other, "練習の記録 " + m_path + " を使えません (" + reason +
                                   ")。今回の結果は記録しません。");
        return;
    }
}

bool HistoryStore::MoveAside()
{
    Close();
    const std::string aside = m_path + ".corrupt-" + CompactUtcTime();
    std::error_code error;
    std::filesystem::rename(m_path, aside, error);
    if (error) {
        m_disabled = true;
        Report(Trouble::Unwritable, "練習の記録 " + m_path + " は壊れていますが、移せません (" +
                                        error.message() + ")。練習は記録せずに続けます。");
        return false;
    }
    // The log and index of the damaged file must not be applied to the new one.
    std::error_code ignored;
    std::filesystem::rename(m_path + "-wal", aside + "-wal", ignored);
    std::filesystem::remove(m_path + "-shm", ignored);
    Report(Trouble::Corrupt, "練習の記録 " + m_path + " が壊れていたので " + aside +
                                 " に移し、新しい記録を始めます。");
    return true;
}

void HistoryStore::Report(Trouble trouble, const std::string& message)
{
    if (trouble == m_reported)
        return;
    m_reported = trouble;
    if (!m_problem.empty())
        m_problem += '\n';
    m_problem += message;
}

std::string HistoryStore::TakeProblem()
{
    return std::exchange(m_problem, std::string());
}

bool HistoryStore::Record(const Attempt& attempt)
{
    return Run([&] {
        int rc = Exec(m_db, "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK)
            return rc;
        Statement insert(m_db, "INSERT INTO attempts (lesson_folder, lesson_name, checked_at,"
                               " kind, score, typed, detail) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        rc = BindAll(insert, attempt.lessonFolder, attempt.lessonName, attempt.checkedAt,
                     attempt.kind, attempt.score, attempt.typed, attempt.detail);
        if (rc != SQLITE_OK)
            return rc;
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
    const bool ok = Run([&] {
        rows.clear();
        Statement query(m_db, sql);
        int rc = BindAll(query, values...);
        while (rc == SQLITE_OK && (rc = query.Step()) == SQLITE_ROW) {
            rows.push_back(readRow(query));
            rc = SQLITE_OK;
        }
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
    const auto rows = Rows<LessonRecord>(
        "SELECT ?2, COUNT(*), MAX(score), MAX(checked_at),"
        " (SELECT score FROM attempts WHERE lesson_folder = ?1 AND kind = ?3"
        "  AND lesson_name = ?2 ORDER BY checked_at DESC, id DESC LIMIT 1)"
        " FROM attempts WHERE lesson_folder = ?1 AND kind = ?3 AND lesson_name = ?2",
        ReadLessonRecord, folder, name, kind);
    if (!rows || rows->size() != 1)
        return std::nullopt;
    return rows->front();
}

std::optional<std::vector<LessonRecord>> HistoryStore::Lessons(const std::string& folder,
                                                               const std::string& kind)
{
    return Rows<LessonRecord>(
        "SELECT lesson_name, COUNT(*), MAX(score), MAX(checked_at),"
        " (SELECT score FROM attempts AS b WHERE b.lesson_folder = ?1 AND b.kind = ?2"
        "  AND b.lesson_name = a.lesson_name ORDER BY checked_at DESC, id DESC LIMIT 1)"
        " FROM attempts AS a WHERE lesson_folder = ?1 AND kind = ?2"
        " GROUP BY lesson_name ORDER BY lesson_name",
        ReadLessonRecord, folder, kind);
}

std::optional<std::vector<Attempt>> HistoryStore::Attempts(const std::string& folder)
{
    return Rows<Attempt>("SELECT lesson_folder, lesson_name, checked_at, kind, score, typed, detail"
                         " FROM attempts WHERE lesson_folder = ?1 ORDER BY checked_at, id",
                         ReadAttempt, folder);
}

std::optional<std::vector<Attempt>> HistoryStore::AllAttempts()
{
    return Rows<Attempt>("SELECT lesson_folder, lesson_name, checked_at, kind, score, typed, detail"
                         " FROM attempts ORDER BY checked_at, id",
                         ReadAttempt);
}

std::string IsoUtcTime(long long millisecondsSinceEpoch)
{
    const std::time_t seconds = static_cast<std::time_t>(millisecondsSinceEpoch / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ",
                  static_cast<int>(millisecondsSinceEpoch % 1000));
    return text;
}

std::string IsoUtcNow()
{
    using namespace std::chrono;
    return IsoUtcTime(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}
