/*
 * Draws a graded result into a rich text control as two paragraphs: the marked script line and the
 * score line. WriteGradedResult walks the result's words and feeds text with a look into a
 * Paragraph, which merges neighbouring runs of one look and counts character positions, while each
 * equivalent word records a tooltip span at those positions. The cleared buffer then gets both
 * paragraphs, every run in the full style StyleOf builds. The spans are handed to the view as
 * client data, which ShowTipUnderMouse reads on each mouse motion.
 */
#include "GradedResultView.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <wx/clntdata.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/tooltip.h>

#include "GradedCheck.h"
#include "WxText.h"

namespace
{

// Relative luminance: each sRGB channel is linearised, then the three are weighted. White gives 1
// and black 0, so ContrastRatio(white, black) is 1.05 / 0.05 = 21.
double Luminance(const wxColour& colour)
{
    const auto linear = [](unsigned char channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.Red()) + 0.7152 * linear(colour.Green()) +
           0.0722 * linear(colour.Blue());
}

// The looks of a run of text in the view.
enum class Look { Plain, Near, Raised, Missing, Struck, Replaced, Bold };

// A full style: every attribute a mark changes is set, to its default when
// the look does not use it.
wxRichTextAttr StyleOf(Look look, const wxFont& font)
{
    wxRichTextAttr style;
    style.SetFont(font);
    style.SetTextColour(GradedColours::Text());
    style.SetBackgroundColour(GradedColours::Page());
    style.SetFontUnderlined(false);
    style.SetFontWeight(wxFONTWEIGHT_NORMAL);
    // Marking both effects as set while setting none clears superscript and strikethrough, so a
    // run never keeps them from a neighbour.
    style.SetTextEffectFlags(wxTEXT_ATTR_EFFECT_SUPERSCRIPT | wxTEXT_ATTR_EFFECT_STRIKETHROUGH);
    style.SetTextEffects(0);
    switch (look) {
    case Look::Plain:
        break;
    case Look::Near:
        style.SetTextColour(GradedColours::Near());
        style.SetFontUnderlined(true);
        break;
    case Look::Raised:
        style.SetTextColour(GradedColours::Near());
        style.SetTextEffects(wxTEXT_ATTR_EFFECT_SUPERSCRIPT);
        break;
    case Look::Missing:
        style.SetTextColour(GradedColours::MissingText());
        style.SetBackgroundColour(GradedColours::MissingBox());
        // A teletype family with an empty face name leaves the font choice to the family, so each
        // cell of the box is one fixed width.
        style.SetFontFamily(wxFONTFAMILY_TELETYPE);
        style.SetFontFaceName(wxString());
        break;
    case Look::Struck:
        style.SetTextColour(GradedColours::Extra());
        style.SetTextEffects(wxTEXT_ATTR_EFFECT_STRIKETHROUGH);
        break;
    case Look::Replaced:
        style.SetTextColour(GradedColours::Replaced());
        style.SetFontWeight(wxFONTWEIGHT_BOLD);
        break;
    case Look::Bold:
        style.SetFontWeight(wxFONTWEIGHT_BOLD);
        break;
    }
    return style;
}

// The toolkit lays a paragraph out in a time that grows with the square of
// its runs of text: past this many the rest of a result is not shown, so that
// pasting a book into the box cannot freeze the window.
constexpr size_t kMostRuns = 400;

// The box of a missing word: as many fixed-width cells as it has letters,
// the first `shown` of them holding the word's letters.
wxString MissingBox(const wxString& word, int shown)
{
    // `shown` is clamped to 0 … the word's length. For "apple" with shown 2 the box is "ap" and
    // three no-break spaces.
    const size_t letters = std::min(static_cast<size_t>(std::max(shown, 0)), word.length());
    return word.Left(letters) + wxString(wxUniChar(0x00A0), word.length() - letters);
}

// A stretch of the view and the text its tooltip shows.
struct Tip {
    long from;
    long to;
    wxString text;
};

// The tooltips of the result the view shows, kept with the view.
class TipSpans : public wxClientData
{
public:
    std::vector<Tip> tips;
};

void ShowTipUnderMouse(wxMouseEvent& event)
{
    // Skip lets the view's own motion handling run as well.
    event.Skip();
    auto* view = dynamic_cast<wxRichTextCtrl*>(event.GetEventObject());
    auto* spans = view ? dynamic_cast<TipSpans*>(view->GetClientObject()) : nullptr;
    if (spans == nullptr)
        return;
    long at = -1;
    wxString tip;
    // Tip positions are the character positions Paragraph counted from 0, as HitTest reports them;
    // where spans overlap, the last one wins.
    if (view->HitTest(event.GetPosition(), &at) == wxTE_HT_ON_TEXT) {
        for (const Tip& t : spans->tips)
            if (at >= t.from && at < t.to)
                tip = t.text;
    }
    if (tip.empty())
        view->UnsetToolTip();
    else if (view->GetToolTipText() != tip)
        view->SetToolTip(tip);
}

// Runs of text gathered for one paragraph; neighbours of one look are one run.
class Paragraph
{
public:
    explicit Paragraph(long start) : m_end(start) {}

    void Add(Look look, const wxString& text)
    {
        if (text.empty())
            return;
        // Merging keeps Runs() small, which is what kMostRuns limits.
        if (!m_runs.empty() && m_runs.back().first == look)
            m_runs.back().second += text;
        else
            m_runs.emplace_back(look, text);
        m_end += static_cast<long>(text.length());
    }
    long End() const { return m_end; } // the position after the last character
    size_t Runs() const { return m_runs.size(); }

    void WriteTo(wxRichTextBuffer& buffer, const wxFont& font) const
    {
        auto* paragraph = new wxRichTextParagraph(&buffer);
        for (const auto& run : m_runs) {
            wxRichTextAttr style = StyleOf(run.first, font);
            paragraph->AppendChild(new wxRichTextPlainText(run.second, paragraph, &style));
        }
        // A paragraph with no runs still gets an empty text child.
        if (m_runs.empty())
            paragraph->AppendChild(new wxRichTextPlainText(wxString(), paragraph));
        buffer.AppendChild(paragraph);
    }

private:
    std::vector<std::pair<Look, wxString>> m_runs;
    long m_end;
};

} // namespace

wxColour GradedColours::Page()
{
    return wxColour(0xFF, 0xFF, 0xFF);
}
wxColour GradedColours::Text()
{
    return wxColour(0x1A, 0x1A, 0x1A);
}
wxColour GradedColours::Near()
{
    return wxColour(0xB4, 0x53, 0x09);
}
wxColour GradedColours::MissingBox()
{
    return wxColour(0xB7, 0x1C, 0x1C);
}
wxColour GradedColours::MissingText()
{
    return wxColour(0xFF, 0xFF, 0xFF);
}
wxColour GradedColours::Extra()
{
    return wxColour(0x61, 0x61, 0x61);
}
wxColour GradedColours::Replaced()
{
    return wxColour(0xB7, 0x1C, 0x1C);
}

double ContrastRatio(const wxColour& a, const wxColour& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // Lighter over darker, each plus 0.05, so the order of the arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void WriteGradedResult(wxRichTextCtrl& view, const GradedResult& result,
                       const std::vector<int>& hintLetters)
{
    auto tips = std::make_unique<TipSpans>();
    // Positions start at 0, where the first paragraph begins in the cleared buffer.
    Paragraph line(0);
    bool lineStart = true;
    for (size_t i = 0; i < result.words.size(); ++i) {
        const GradedWord& word = result.words[i];
        // Checked before each word and counting merged runs, so more than kMostRuns words can be
        // shown. With 1000 words and the limit reached at i = 380, the note says 620 are left out.
        if (line.Runs() >= kMostRuns) {
            line.Add(Look::Plain, wxString::Format(U8(" …(以下 %zu 語は表示を省きました)"),
                                                   result.words.size() - i));
            break;
        }
        // An extra word is struck out where it was typed, between spaces (none before it at the
        // line's start); the next word's gap then loses its leading space.
        if (word.mark == WordMark::Extra) {
            line.Add(Look::Plain, lineStart ? "" : " ");
            line.Add(Look::Struck, U8(word.typed));
            line.Add(Look::Plain, " ");
            lineStart = false;
            continue;
        }
        wxString gap = U8(word.gap);
        if (lineStart || (i > 0 && result.words[i - 1].mark == WordMark::Extra))
            gap.Trim(false); // the space is there already
        line.Add(Look::Plain, gap);
        lineStart = false;
        const wxString script = U8(word.script);
        switch (word.mark) {
        case WordMark::Correct:
            line.Add(Look::Plain, script);
            break;
        case WordMark::Equivalent: {
            // The span covers exactly the typed text added next.
            const long from = line.End();
            line.Add(Look::Plain, U8(word.typed));
            tips->tips.push_back(Tip{from, line.End(), script});
            break;
        }
        case WordMark::Near:
            line.Add(Look::Near, script);
            line.Add(Look::Raised, U8(word.typed));
            break;
        case WordMark::Replaced:
            line.Add(Look::Struck, U8(word.typed));
            line.Add(Look::Plain, " ");
            line.Add(Look::Replaced, script);
            break;
        case WordMark::Missing:
            line.Add(Look::Missing,
                     MissingBox(script, i < hintLetters.size() ? hintLetters[i] : 0));
            break;
        case WordMark::Extra:
            break;
        }
    }
    // Trim() here cuts trailing white space only.
    line.Add(Look::Plain, U8(result.tail).Trim());

    // One position more for the break between the two paragraphs.
    Paragraph score(line.End() + 1);
    score.Add(Look::Bold, wxString::Format(U8("得点 %d %%"), result.score));
    // Equivalent words are counted as correct.
    score.Add(
        Look::Plain,
        wxString::Format(U8("　正解 %d・惜しい %d・誤り %d・抜け %d・余分 %d　(Esc で閉じる)"),
                         result.correct + result.equivalent, result.nearMisses, result.replaced,
                         result.missing, result.extra));

    // Freeze and Thaw keep the view from redrawing while the buffer is half rebuilt.
    view.Freeze();
    view.SetBackgroundColour(GradedColours::Page());
    const wxFont font = view.GetFont();
    wxRichTextAttr basic = StyleOf(Look::Plain, font);
    wxRichTextBuffer& buffer = view.GetBuffer();
    // This and DeleteChildren empty the buffer and its undo history, so only the two paragraphs
    // written below remain.
    buffer.ResetAndClearCommands();
    buffer.DeleteChildren();
    buffer.SetBasicStyle(basic);
    buffer.SetDefaultStyle(basic);
    line.WriteTo(buffer, font);
    score.WriteTo(buffer, font);
    // The paragraphs were appended directly, so their ranges and layout must be recomputed before
    // the view lays them out.
    buffer.UpdateRanges();
    buffer.Invalidate(wxRICHTEXT_ALL);
    view.SetDefaultStyle(basic);
    // The view has no client object only before its first result, so the motion handler is bound
    // once.
    if (view.GetClientObject() == nullptr)
        view.Bind(wxEVT_MOTION, &ShowTipUnderMouse);
    // The view takes the new spans in place of the previous result's.
    view.SetClientObject(tips.release());
    // Drops any tooltip still showing from the previous result.
    view.UnsetToolTip();
    view.LayoutContent();
    view.SetInsertionPoint(0);
    view.Thaw();
    view.Refresh();
}
