#pragma once

#include <wx/string.h>

// The learner's own copy of the example lessons shipped with the program,
// <data folder>/examples. Practising changes a lesson folder (passing moves a
// lesson's files), and the installed examples are read-only, so the program
// practises on a copy: made once, never overwritten.
struct ExampleCopy {
    wxString folder;   // the copy, when there is one
    bool made = false; // this call made it
    wxString problem;  // why there is no copy, for the log; empty when there is one
};

// Copies the lesson files (not hidden ones, not sub-folders) of `installed`
// to `dataFolder`/examples unless that exists. The files go to a hidden
// folder beside it first, renamed when all are there, so an interrupted copy
// is never taken for the learner's folder.
ExampleCopy CopyExampleLessons(const wxString& installed, const wxString& dataFolder);
