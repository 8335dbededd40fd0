/*
 * Tests ForHtmlView, which prepares guide HTML for display. It adds a space after full-width
 * commas, stops and closing brackets, and before opening brackets, so lines can wrap there, unless
 * a break already follows. Attribute values and pre blocks in either case stay unchanged. Each
 * element with an id attribute, but not data-id, gets a named anchor inside it.
 */
#include <gtest/gtest.h>

#include "GuideWindow.h"
#include "WxText.h"

TEST(GuideWindow, JapaneseClausesWrapAndIdsBecomeAnchors)
{
    const struct {
        const char* html;
        const char* shown;
    } cases[] = {
        {"前の、後ろ。次", "前の、 後ろ。 次"},
        {"語（注）です", "語 （注） です"},
        {"「合格」を押す", "「合格」 を押す"},
        // Already breakable: nothing doubled.
        {"前の、 後ろ。\n次", "前の、 後ろ。\n次"},
        {"<p>文。</p>", "<p>文。 </p>"},
        // Attributes and preformatted text keep their characters.
        {"<img alt=\"窓、図。\">", "<img alt=\"窓、図。\">"},
        {"<pre>a、b</pre>c、d", "<pre>a、b</pre>c、 d"},
        {"<PRE>a（b）</PRE>", "<PRE>a（b）</PRE>"},
        {"plain English, as it is.", "plain English, as it is."},
        // A place the links can reach.
        {"<h2 id=\"keys\">キー</h2>", "<h2 id=\"keys\"><a name=\"keys\"></a>キー</h2>"},
        {"<li id=\"a\" class=\"b\">x</li>", "<li id=\"a\" class=\"b\"><a name=\"a\"></a>x</li>"},
        {"<td data-id=\"no\">", "<td data-id=\"no\">"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ForHtmlView(U8(c.html)), U8(c.shown)) << c.html;
}
