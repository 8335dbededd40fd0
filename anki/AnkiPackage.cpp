/*
 * Writes an Anki package from a deck of notes, each with a script, a translation and a sound file.
 * WritePackage checks every sound file, gives each a unique media name, then works in a temporary
 * folder beside the output. WriteCollection fills a new SQLite collection inside one transaction:
 * schema, one col row with the note type, decks and options as JSON, then one note and card per
 * deck note. The archive gets the collection, a media map and the sounds under numbered entries,
 * and is renamed onto the output only when finished. Failures leave a message in `problem`,
 * returned as a failed Outcome.
 */
#include "AnkiPackage.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include <sqlite3.h>
#include <zip.h>

#include "JsonText.h"

namespace
{

namespace fs = std::filesystem;

// The note type's id: fixed, so that every export shares one note type in Anki.
const long long kModelId = 1734480000000;
// Joins the note's fields in the flds column; Html turns any such byte inside a field into a
// space, so a field can never split in two.
const char kFieldSeparator = '\x1f';

// ---- SHA-1 (FIPS 180-4), for the notes' checksums and guids ----

std::array<uint8_t, 20> Sha1(const std::string& text)
{
    // The five 32-bit words of the running state, set to the standard's initial values.
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    // Padding: a 0x80 byte, zeros until the length is 56 mod 64, then the original length in bits
    // as 8 big-endian bytes. For example, 3 or 55 bytes of text pad to 64 bytes, while 56 bytes
    // pad to 128.
    std::string data = text;
    const uint64_t bits = static_cast<uint64_t>(text.size()) * 8;
    data += static_cast<char>(0x80);
    while (data.size() % 64 != 56)
        data += '\0';
    for (int i = 7; i >= 0; --i)
        data += static_cast<char>((bits >> (8 * i)) & 0xff);
    // Defined only for n from 1 to 31, because a shift by 32 is undefined; the rounds use 1, 5 and
    // 30.
    auto rotl = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
    for (size_t block = 0; block < data.size(); block += 64) {
        uint32_t w[80];
        // Each 64-byte block is read as 16 big-endian words, then expanded to the 80-word
        // schedule.
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(data.data() + block + 4 * i);
            w[i] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        }
        for (int i = 16; i < 80; ++i)
            w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        // Four groups of 20 rounds, each with its own mixing function and constant.
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const uint32_t t = rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::array<uint8_t, 20> digest{};
    // The state words are written out big-endian, four bytes each, giving the 20-byte digest.
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

// Anki's duplicate check: the first 32 bits of the SHA-1 of the first field's text.
long long FieldChecksum(const std::string& text)
{
    // The first four digest bytes read big-endian, so the value lies in 0 .. 2^32-1 and stays
    // positive in a long long; bytes 12 34 56 78 (hex) give 0x12345678.
    const auto digest = Sha1(text);
    return (static_cast<long long>(digest[0]) << 24) | (digest[1] << 16) | (digest[2] << 8) |
           digest[3];
}

// A guid as Anki writes them: a 64-bit number in base 91, here taken from the key.
std::string Guid(const std::string& key)
{
    // 91 characters, one per base-91 digit.
    static const char kTable[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                 "0123456789!#$%&()*+,-./:;<=>?@[]^_`{|}~";
    const auto digest = Sha1(key);
    // The first 8 digest bytes, big-endian, form the 64-bit number.
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | digest[i];
    std::string guid;
    // Digits are inserted at the front, so the most significant digit comes first; value 91 gives
    // "ba", and value 0 still yields one digit, "a". A 64-bit value needs at most 10 digits.
    do {
        guid.insert(guid.begin(), kTable[value % 91]);
        value /= 91;
    } while (value != 0);
    return guid;
}

// Plain text as HTML: the line end dropped, markup characters escaped, other
// control characters (among them the field separator) made spaces.
std::string Html(const std::string& text)
{
    std::string plain = text;
    // Strips every trailing CR and LF, not just one line end.
    while (!plain.empty() && (plain.back() == '\n' || plain.back() == '\r'))
        plain.pop_back();
    std::string html;
    for (char c : plain) {
        switch (c) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        default:
            // The unsigned cast keeps UTF-8 bytes (0x80 and up) as they are; compared as a signed
            // char they would be negative and turn into spaces.
            html += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return html;
}

// The text without its line end, as the sort field and checksum take it.
std::string Plain(const std::string& text)
{
    // Unlike Html it escapes nothing, so the sort field and the checksum see the raw text while
    // flds holds the escaped form.
    std::string plain = text;
    while (!plain.empty() && (plain.back() == '\n' || plain.back() == '\r'))
        plain.pop_back();
    for (char& c : plain)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return plain;
}

// Five empty tables and their indexes, run as one multi-statement string through sqlite3_exec.
const char kSchema[] =
    "CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null,"
    " scm integer not null, ver integer not null, dty integer not null, usn integer not null,"
    " ls integer not null, conf text not null, models text not null, decks text not null,"
    " dconf text not null, tags text not null);"
    "CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null,"
    " mod integer not null, usn integer not null, tags text not null, flds text not null,"
    " sfld integer not null, csum integer not null, flags integer not null, data text not null);"
    "CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null,"
    " ord integer not null, mod integer not null, usn integer not null, type integer not null,"
    " queue integer not null, due integer not null, ivl integer not null,"
    " factor integer not null, reps integer not null, lapses integer not null,"
    " left integer not null, odue integer not null, odid integer not null,"
    " flags integer not null, data text not null);"
    "CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null,"
    " ease integer not null, ivl integer not null, lastIvl integer not null,"
    " factor integer not null, time integer not null, type integer not null);"
    "CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);"
    "CREATE INDEX ix_notes_usn ON notes (usn);"
    "CREATE INDEX ix_cards_usn ON cards (usn);"
    "CREATE INDEX ix_revlog_usn ON revlog (usn);"
    "CREATE INDEX ix_cards_nid ON cards (nid);"
    "CREATE INDEX ix_cards_sched ON cards (did, queue, due);"
    "CREATE INDEX ix_revlog_cid ON revlog (cid);"
    "CREATE INDEX ix_notes_csum ON notes (csum);";

// Returns a single "id": {...} member rather than a whole object; WriteCollection wraps the
// members in braces. Its "conf": 1 refers to the options group with id 1 in kDeckOptionsJson.
std::string DeckJson(long long id, const std::string& name, long long modSeconds)
{
    const std::string key = std::to_string(id);
    return JsonString(key) + ": {\"id\": " + key + ", \"name\": " + JsonString(name) +
           ", \"mod\": " + std::to_string(modSeconds) +
           ", \"usn\": -1, \"desc\": \"\", \"dyn\": 0, \"conf\": 1, \"collapsed\": false,"
           " \"browserCollapsed\": false, \"extendNew\": 0, \"extendRev\": 0,"
           " \"newToday\": [0, 0], \"revToday\": [0, 0], \"lrnToday\": [0, 0],"
           " \"timeToday\": [0, 0]}";
}

std::string ModelsJson(long long deckId, long long modSeconds)
{
    // The ord values 0, 1, 2 must follow the order in which WriteCollection joins a note's values:
    // script, translation, sound reference.
    auto field = [](const char* name, int ord) {
        return std::string("{\"name\": \"") + name + "\", \"ord\": " + std::to_string(ord) +
               ", \"sticky\": false, \"rtl\": false, \"font\": \"Arial\", \"size\": 20,"
               " \"media\": []}";
    };
    const std::string front =
        "{{Sound}}\n<div class=\"prompt\">聞こえた英文を入力してください。</div>\n"
        "{{type:Script}}";
    const std::string back = "{{FrontSide}}\n<hr id=\"answer\">\n<div class=\"script\">{{Script}}"
                             "</div>\n<div class=\"translation\">{{Translation}}</div>";
    const std::string css = ".card { font-family: Arial, sans-serif; font-size: 22px;"
                            " text-align: center; }\n.translation { color: #555; }\n";
    const std::string id = std::to_string(kModelId);
    return "{" + JsonString(id) + ": {\"id\": " + id +
           ", \"name\": \"Quillaby lesson\", \"type\": 0, \"mod\": " + std::to_string(modSeconds) +
           ", \"usn\": -1, \"sortf\": 0, \"did\": " + std::to_string(deckId) +
           ", \"tmpls\": [{\"name\": \"Dictation\", \"ord\": 0, \"qfmt\": " + JsonString(front) +
           ", \"afmt\": " + JsonString(back) +
           ", \"did\": null, \"bqfmt\": \"\", \"bafmt\": \"\"}], \"flds\": [" + field("Script", 0) +
           ", " + field("Translation", 1) + ", " + field("Sound", 2) +
           "], \"css\": " + JsonString(css) + ", \"latexPre\": " +
           JsonString("\\documentclass[12pt]{article}\n\\special{papersize=3in,5in}\n"
                      "\\usepackage[utf8]{inputenc}\n\\usepackage{amssymb,amsmath}\n"
                      "\\pagestyle{empty}\n\\setlength{\\parindent}{0in}\n"
                      "\\begin{document}\n") +
           ", \"latexPost\": \"\\\\end{document}\", \"latexsvg\": false,"
           " \"req\": [[0, \"any\", [0, 2]]], \"tags\": [], \"vers\": []}}";
}

const char kDeckOptionsJson[] =
    "{\"1\": {\"id\": 1, \"name\": \"Default\", \"mod\": 0, \"usn\": 0, \"maxTaken\": 60,"
    " \"autoplay\": true, \"timer\": 0, \"replayq\": true, \"dyn\": false,"
    " \"new\": {\"bury\": false, \"delays\": [1.0, 10.0], \"initialFactor\": 2500,"
    " \"ints\": [1, 4, 0], \"order\": 1, \"perDay\": 20},"
    " \"rev\": {\"bury\": false, \"ease4\": 1.3, \"ivlFct\": 1.0, \"maxIvl\": 36500,"
    " \"perDay\": 200, \"hardFactor\": 1.2},"
    " \"lapse\": {\"delays\": [10.0], \"leechAction\": 1, \"leechFails\": 8, \"minInt\": 1,"
    " \"mult\": 0.0}}}";

// An SQLite connection, closed when it goes.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The value of one bound parameter.
struct Value {
    // The constructors are implicit, so a braced list can mix numbers and strings as one bound
    // row.
    bool isText;
    long long number;
    std::string text;
    Value(long long n) : isText(false), number(n) {}
    Value(int n) : isText(false), number(n) {}
    Value(std::string t) : isText(true), number(0), text(std::move(t)) {}
};

// Binds values[i] to parameter i+1 and runs the statement once. A numbered parameter that appears
// twice in the SQL (?1, ?2) is bound only once. SQLITE_TRANSIENT makes SQLite copy the text, so
// temporary strings are fine. Returns true only when the step reports SQLITE_DONE; the Statement
// finalizes on every return.
bool Insert(sqlite3* db, const char* sql, const std::vector<Value>& values)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return false;
    Statement statement(raw);
    for (size_t i = 0; i < values.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        const int rc = values[i].isText ? sqlite3_bind_text(raw, index, values[i].text.data(),
                                                            static_cast<int>(values[i].text.size()),
                                                            SQLITE_TRANSIENT)
                                        : sqlite3_bind_int64(raw, index, values[i].number);
        if (rc != SQLITE_OK)
            return false;
    }
    return sqlite3_step(raw) == SQLITE_DONE;
}

// Writes the collection database; false with `problem` set.
bool WriteCollection(const fs::path& path, const AnkiDeck& deck,
                     const std::vector<std::string>& mediaNames, long long now,
                     std::string& problem)
{
    sqlite3* raw = nullptr;
    // SQLite can return a handle even when opening fails; Db takes it either way, so it is closed
    // either way. fail prefers that handle's message and falls back to the code's.
    const int opened =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    auto fail = [&](const char* what) {
        problem = std::string("Anki のデッキのデータベース ") + path.string() + " を" + what +
                  "ません (" + (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(opened)) + ")。";
        return false;
    };
    if (opened != SQLITE_OK)
        return fail("作れ");
    // Every write below runs in one transaction; an early return closes the connection without
    // COMMIT.
    if (sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(raw, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("作れ");

    // `now` is in milliseconds; the mod fields take seconds.
    const long long seconds = now / 1000;
    const long long deckId = now; // decks are matched by name on import; the id only has to be new
    const std::string decks =
        "{" + DeckJson(1, "Default", 0) + ", " + DeckJson(deckId, deck.name, seconds) + "}";
    // nextPos is one past the last card's due position, since the cards get positions 1 .. n
    // below.
    const std::string conf = "{\"activeDecks\": [" + std::to_string(deckId) +
                             "], \"curDeck\": " + std::to_string(deckId) +
                             ", \"newSpread\": 0, \"collapseTime\": 1200, \"timeLim\": 0,"
                             " \"estTimes\": true, \"dueCounts\": true, \"curModel\": " +
                             std::to_string(kModelId) +
                             ", \"nextPos\": " + std::to_string(deck.notes.size() + 1) +
                             ", \"sortType\": \"noteFld\", \"sortBackwards\": false,"
                             " \"addToCur\": true}";
    // crt is the time rounded down to a whole day of 86400 s (100000 s becomes 86400); ?2 fills
    // both mod and scm with the time in milliseconds.
    if (!Insert(raw, "INSERT INTO col VALUES (1, ?1, ?2, ?2, 11, 0, 0, 0, ?3, ?4, ?5, ?6, '{}')",
                {seconds - seconds % 86400, now, conf, ModelsJson(deckId, seconds), decks,
                 std::string(kDeckOptionsJson)}))
        return fail("書け");

    for (size_t i = 0; i < deck.notes.size(); ++i) {
        const AnkiNote& note = deck.notes[i];
        // Each note and its card share the id now + i, so the ids within one export are
        // consecutive and distinct.
        const long long id = now + static_cast<long long>(i);
        // The checksum is taken from this same plain text that goes into sfld.
        const std::string script = Plain(note.script);
        // The sound field names the unique media name, which is also the name the media map gives
        // the note's sound entry.
        const std::string fields = Html(note.script) + kFieldSeparator + Html(note.translation) +
                                   kFieldSeparator + "[sound:" + mediaNames[i] + "]";
        if (!Insert(
                raw,
                "INSERT INTO notes VALUES (?1, ?2, ?3, ?4, -1, ' quillaby ', ?5, ?6, ?7, 0,"
                " '')",
                {id, Guid(note.key), kModelId, seconds, fields, script, FieldChecksum(script)}) ||
            !Insert(raw,
                    "INSERT INTO cards VALUES (?1, ?1, ?2, 0, ?3, -1, 0, 0, ?4, 0, 0, 0, 0, 0,"
                    " 0, 0, 0, '')",
                    {id, deckId, seconds, static_cast<long long>(i) + 1}))
            return fail("書け");
    }
    if (sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("書け");
    // Released first, so the close result can be checked and Db does not close the handle a second
    // time.
    if (sqlite3_close(db.release()) != SQLITE_OK) {
        problem = "Anki のデッキのデータベース " + path.string() + " を閉じられません。";
        return false;
    }
    return true;
}

// A folder removed with everything in it when it goes.
struct TempFolder {
    // An empty path removes nothing; the error_code form keeps the destructor from throwing.
    fs::path path;
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
};

std::string ZipError(zip_t* archive)
{
    return zip_strerror(archive);
}

} // namespace

std::string AnkiMediaName(const std::string& path)
{
    // Only the last path component is kept, read and returned as UTF-8.
    std::string name = fs::u8path(path).filename().u8string();
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Control characters, path separators and the listed characters become '_'. The brackets
        // matter because the name ends up inside "[sound:...]". For example, "a:b?.wav" becomes
        // "a_b_.wav".
        if (u < 0x20 || std::strchr("/\\:*?\"<>|[]", c) != nullptr)
            c = '_';
    }
    // Keeps an empty or dot-only name from naming a folder: "" becomes "_" and ".." becomes "_..".
    if (name.empty() || name == "." || name == "..")
        name = "_" + name;
    return name;
}

namespace
{

bool WritePackage(const AnkiDeck& deck, const std::string& outPath, long long nowMilliseconds,
                  std::string& problem)
{
    const fs::path out = fs::u8path(outPath);
    // Media names, made unique: "a.wav", "a-2.wav", ...
    std::vector<std::string> mediaNames;
    std::set<std::string> taken;
    for (const AnkiNote& note : deck.notes) {
        std::error_code error;
        // Every sound is checked before anything is created; a failure to look at the file also
        // counts as unreadable.
        if (!fs::is_regular_file(fs::u8path(note.soundPath), error)) {
            problem = "録音 " + note.soundPath + " が読めません。";
            return false;
        }
        const std::string name = AnkiMediaName(note.soundPath);
        std::string unique = name;
        const size_t dot = name.rfind('.');
        // The suffix goes before the last dot and is counted up from 2 until the name is free.
        // Three "a.wav" become "a.wav", "a-2.wav", "a-3.wav"; "README" or ".wav" (dot at 0) get it
        // at the end, e.g. ".wav-2".
        for (int n = 2; !taken.insert(unique).second; ++n)
            unique = dot == std::string::npos || dot == 0
                         ? name + "-" + std::to_string(n)
                         : name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot);
        mediaNames.push_back(unique);
    }

    // Everything is made in a private folder beside the package, then renamed.
    fs::path parent = out.parent_path();
    // A bare file name has no parent path, so the folder is made in the current directory.
    if (parent.empty())
        parent = ".";
    // mkdtemp replaces the XXXXXX in place. The folder sits beside the output, so the final rename
    // does not cross file systems.
    std::string pattern = (parent / (out.filename().string() + ".tmp-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        problem =
            "Anki のデッキを " + parent.string() + " に書けません (" + std::strerror(errno) + ")。";
        return false;
    }
    // The folder and everything in it go on every return, including after a successful rename has
    // moved the package out.
    TempFolder work{pattern};
    const fs::path collection = work.path / "collection.anki2";
    if (!WriteCollection(collection, deck, mediaNames, nowMilliseconds, problem))
        return false;

    // Maps archive entry names "0", "1", ... to media names, index i being note i's sound; e.g.
    // {"0": "a.wav", "1": "a-2.wav"}.
    std::string media = "{";
    for (size_t i = 0; i < mediaNames.size(); ++i)
        media +=
            (i == 0 ? "" : ", ") + JsonString(std::to_string(i)) + ": " + JsonString(mediaNames[i]);
    media += "}";

    const fs::path partial = work.path / "deck.apkg";
    int zipError = 0;
    zip_t* archive = zip_open(partial.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zipError);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, zipError);
        problem = "Anki のデッキ " + partial.string() + " を作れません (" +
                  zip_error_strerror(&error) + ")。";
        zip_error_fini(&error);
        return false;
    }
    // A failed zip_file_add leaves the source with the caller, so it is freed here; an added
    // source belongs to the archive.
    auto add = [&](const std::string& name, zip_source_t* source) {
        if (source == nullptr)
            return false;
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return false;
        }
        return true;
    };
    // The buffer source does not copy `media`, which lives until zip_close below.
    bool added = add("collection.anki2", zip_source_file(archive, collection.c_str(), 0, -1)) &&
                 add("media", zip_source_buffer(archive, media.data(), media.size(), 0));
    for (size_t i = 0; added && i < deck.notes.size(); ++i)
        added = add(std::to_string(i),
                    zip_source_file(archive, fs::u8path(deck.notes[i].soundPath).c_str(), 0, -1));
    // zip_discard drops the archive without writing it.
    if (!added) {
        problem = "Anki のデッキ " + outPath + " を作れません (" + ZipError(archive) + ")。";
        zip_discard(archive);
        return false;
    }
    // The files are read and the archive written here.
    if (zip_close(archive) != 0) {
        problem = "Anki のデッキ " + outPath + " を書けません (" + ZipError(archive) + ")。";
        zip_discard(archive);
        return false;
    }
    std::error_code error;
    // On POSIX the rename replaces an existing file at the output path.
    fs::rename(partial, out, error);
    if (error) {
        problem = "Anki のデッキ " + outPath + " を書けません (" + error.message() + ")。";
        return false;
    }
    return true;
}

} // namespace

Outcome<void> WriteAnkiPackage(const AnkiDeck& deck, const std::string& outPath,
                               long long nowMilliseconds)
{
    std::string problem;
    // Nothing here throws for a failed step; every failure comes back through `problem`.
    if (!WritePackage(deck, outPath, nowMilliseconds, problem))
        return Outcome<void>::Failed(problem);
    return {};
}
