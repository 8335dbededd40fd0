#pragma once

#include <vector>

#include <wx/colour.h>

struct GradedResult;
class wxRichTextCtrl;

// The colours of the graded result view. Each text colour keeps a contrast of
// at least 4.5:1 with the background it is drawn on.
struct GradedColours {
    static wxColour Page();        // the view's background
    static wxColour Text();        // correct words, gaps, the score
    static wxColour Near();        // a near miss and its typed spelling
    static wxColour MissingBox();  // the box standing for a missing word
    static wxColour MissingText(); // hint letters inside that box
    static wxColour Extra();       // struck-through extra words and replaced typed words
    static wxColour Replaced();    // the script's word beside a replaced typed word
};

// The contrast ratio of two colours as WCAG defines it: 1 (none) ... 21.
double ContrastRatio(const wxColour& a, const wxColour& b);

// Replaces what `view` shows with the graded result, built in one pass and
// every run of text in its full style, so that nothing of an earlier result's
// marks carries over: on the first line the script with each entry marked
// (correct plain; equivalent as typed, plain, with the script's form as the
// tooltip when the mouse is over it; near underlined in orange with the typed
// spelling raised after it; replaced as the typed words struck through with
// the script's words beside them in red; missing as a red box one fixed-width
// character per letter, the hint letters `hintLetters` (one count per entry,
// HintLetters) written into it; extras struck through where they were typed),
// on the second the score and the counts. A result too long to lay out at
// once shows its first entries and says how many more it leaves out; the
// score and the counts are of all of them.
void WriteGradedResult(wxRichTextCtrl& view, const GradedResult& result,
                       const std::vector<int>& hintLetters);
