#include "GradedResultView.h"

#include <algorithm>
#include <cmath>

#include <wx/richtext/richtextctrl.h>

#include "GradedCheck.h"
#include "WxText.h"

namespace
{

double Luminance(const wxColour& colour)
{
    const auto linear = [](unsigned char channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.Red()) + 0.7152 * linear(colour.Green()) +
           0.0722 * linear(colour.Blue());
}

wxRichTextAttr NearStyle()
{
    wxRichTextAttr style;
    style.SetTextColour(GradedColours::Near());
    style.SetFontUnderlined(true);
    return style;
}

// A colour with a text effect (superscript, strikethrough).
wxRichTextAttr EffectStyle(const wxColour& colour, int effect)
{
    wxRichTextAttr style;
    style.SetTextColour(colour);
    style.SetTextEffects(effect);
    style.SetTextEffectFlags(effect);
    return style;
}

wxRichTextAttr MissingStyle()
{
    wxRichTextAttr style;
    style.SetTextColour(GradedColours::MissingText());
    style.SetBackgroundColour(GradedColours::MissingBox());
    style.SetFontFamily(wxFONTFAMILY_TELETYPE);
    return style;
}

// Writing an empty text would start an empty paragraph.
void Write(wxRichTextCtrl& view, const wxString& text)
{
    if (!text.empty())
        view.WriteText(text);
}

void WriteStyled(wxRichTextCtrl& view, const wxRichTextAttr& style, const wxString& text)
{
    view.BeginStyle(style);
    Write(view, text);
    view.EndStyle();
}

// The box of a missing word: as many fixed-width cells as it has letters,
// the first `shown` of them holding the word's letters.
wxString MissingBox(const wxString& word, int shown)
{
    const size_t letters = std::min(static_cast<size_t>(std::max(shown, 0)), word.length());
    return word.Left(letters) + wxString(wxUniChar(0x00A0), word.length() - letters);
}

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

double ContrastRatio(const wxColour& a, const wxColour& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void WriteGradedResult(wxRichTextCtrl& view, const GradedResult& result,
                       const std::vector<int>& hintLetters)
{
    view.Freeze();
    view.Clear();
    view.SetBackgroundColour(GradedColours::Page());
    wxRichTextAttr basic;
    basic.SetTextColour(GradedColours::Text());
    view.SetBasicStyle(basic);

    bool lineStart = true;
    for (size_t i = 0; i < result.words.size(); ++i) {
        const GradedWord& word = result.words[i];
        if (word.mark == WordMark::Extra) {
            Write(view, lineStart ? "" : " ");
            WriteStyled(view, EffectStyle(GradedColours::Extra(), wxTEXT_ATTR_EFFECT_STRIKETHROUGH),
                        U8(word.typed));
            view.WriteText(" ");
            lineStart = false;
            continue;
        }
        wxString gap = U8(word.gap);
        if (lineStart || (i > 0 && result.words[i - 1].mark == WordMark::Extra))
            gap.Trim(false); // the space is there already
        Write(view, gap);
        lineStart = false;
        const wxString script = U8(word.script);
        switch (word.mark) {
        case WordMark::Correct:
            Write(view, script);
            break;
        case WordMark::Near:
            WriteStyled(view, NearStyle(), script);
            WriteStyled(view, EffectStyle(GradedColours::Near(), wxTEXT_ATTR_EFFECT_SUPERSCRIPT),
                        U8(word.typed));
            break;
        case WordMark::Missing:
            WriteStyled(view, MissingStyle(),
                        MissingBox(script, i < hintLetters.size() ? hintLetters[i] : 0));
            break;
        case WordMark::Extra:
            break;
        }
    }
    Write(view, U8(result.tail).Trim());
    view.Newline();
    view.BeginBold();
    view.WriteText(wxString::Format(U8("得点 %d %%"), result.score));
    view.EndBold();
    view.WriteText(wxString::Format(U8("　正解 %d・惜しい %d・抜け %d・余分 %d　(Esc で閉じる)"),
                                    result.correct, result.nearMisses, result.missing,
                                    result.extra));
    view.SetInsertionPoint(0);
    view.Thaw();
}
