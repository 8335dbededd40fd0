#pragma once

#include <string>
#include <vector>

#include "AnkiPackage.h"

// The lessons of a folder as an Anki deck named after the folder: one note
// per lesson with its script and translation (the first two lines of its
// `.ScrTrn`) and its recording (its `.wav`).
struct LessonDeckResult {
    AnkiDeck deck;
    // Lessons left out or taken in part, one line each: no recording, a text
    // that cannot be read, a name that is not in the folder.
    std::vector<std::string> notes;
};

// `folder` (UTF-8 path); `lessons` are lesson names (file names without
// extension) to take, in their order; empty takes every lesson of the folder
// in its listing order. A note's key is the folder's name and the lesson's
// name, so a folder that moves keeps its notes in Anki.
LessonDeckResult MakeLessonDeck(const std::string& folder,
                                const std::vector<std::string>& lessons = {});
