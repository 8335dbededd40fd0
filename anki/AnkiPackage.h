#pragma once

#include <string>
#include <vector>

#include "Outcome.h"

// Writes lessons as an Anki deck package (.apkg) that every Anki 2.1 release
// imports: the legacy collection format, schema version 11.
//
// The package is a zip archive of
//   collection.anki2   an SQLite database (below);
//   media              JSON: {"0": "lesson 1.wav", "1": ...}, the archive
//                      entry named by each key holds the file named by its value;
//   0, 1, ...          the recordings, byte for byte.
// The database has the tables of schema 11:
//   col     one row: id 1, crt (the creation day, seconds), mod and scm (ms),
//           ver 11, dty 0, usn 0, ls 0, and the JSON texts conf (collection
//           settings), models (note types), decks, dconf (deck options) and
//           tags ("{}");
//   notes   id, guid, mid (note type), mod (s), usn -1, tags, flds (the fields
//           joined by U+001F), sfld (the sort field's text), csum (the first
//           32 bits of the SHA-1 of the first field, as a number), flags, data;
//   cards   id, nid, did, ord, mod, usn, type 0 / queue 0 (new), due (the
//           new-card position), ivl, factor, reps, lapses, left, odue, odid,
//           flags, data;
//   revlog, graves  empty; with Anki's indexes on them.
// One note type, "Quillaby lesson", with the fields Script, Translation and
// Sound ("[sound:NAME]") and one card: the front plays the sound and asks for
// the script to be typed ({{type:Script}}); the back shows the script and the
// translation. Notes keep a guid made from their key, so importing a deck
// again updates its notes instead of doubling them. One deck, named as given,
// besides Anki's "Default".
struct AnkiNote {
    std::string script;      // UTF-8 plain text (escaped as HTML here)
    std::string translation; // UTF-8 plain text
    std::string soundPath;   // the recording's file; its name becomes the media name
    std::string key;         // what identifies the note across exports (e.g. the lesson's path)
};

struct AnkiDeck {
    std::string name; // the deck's name in Anki
    std::vector<AnkiNote> notes;
};

// Writes `deck` to `outPath`, whole or not at all (written beside it under a
// temporary name, then renamed). `nowMilliseconds` (since the epoch) dates
// the collection and numbers its notes and cards. Fails, saying which file and
// why in one line, when it cannot be written or a recording cannot be read.
Outcome<void> WriteAnkiPackage(const AnkiDeck& deck, const std::string& outPath,
                               long long nowMilliseconds);

// The media name of a recording: its file name, with the characters Anki or a
// file system refuse and the brackets of a sound tag replaced by "_".
std::string AnkiMediaName(const std::string& path);
