// The guide's key tables and the manual page's key list against the menus of
// the real frame. With QUILLABY_WRITE_KEY_TABLES=1 in the environment the
// documents are written anew instead (tools/make-key-tables).
#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "GuiTest.h"
#include "InstallPaths.h"
#include "KeyTables.h"
#include "MyApp.h"
#include "MyFrame.h"
#include "WxText.h"

namespace
{

// Reads the whole file as UTF-8. A missing or unreadable file fails the current test but still
// returns empty text, so the caller goes on.
wxString ReadUtf8(const wxString& path)
{
    wxString text;
    wxFFile file(path, "rb");
    EXPECT_TRUE(file.IsOpened() && file.ReadAll(&text, wxConvUTF8)) << path;
    return text;
}

// A menu bar of two small menus, as the program writes its own.
std::vector<MenuKeys> SmallMenus()
{
    // The second item has no key and the second menu has no description line, so the tests can
    // check both the dash and the missing report.
    return {{U8("メモ"), {{"|<", "F11"}, {U8("記録…"), ""}}},
            {U8("練習"), {{U8("合格を取り消す"), "Ctrl+Shift+Z"}}}};
}

KeyDescriptions SmallDescriptions()
{
    wxString problem;
    // The text covers a comment, a blank line, a menu line with only its English name, a
    // description with markup, entities and a hyphen, and a description starting with '.'.
    const KeyDescriptions descriptions = ParseKeyDescriptions(
        U8("# comment\n"
           "メモ\t\tMemo\t\n"
           "\n"
           "|<\t前のレッスン\t\tprevious lesson, a <code>-</code> &amp; 10&nbsp;%\n"
           "記録…\t記録を見る\trecord\tthe record\n"
           "合格を取り消す\t戻す\tundo pass\t.passed back\n"),
        problem);
    EXPECT_EQ(problem, "");
    return descriptions;
}

} // namespace

TEST(KeyTables, GuideTablesEscapeLabelsAndNameEachMenu)
{
    std::vector<wxString> missing;
    const wxString japanese =
        GuideKeyTables(SmallMenus(), SmallDescriptions(), GuideLanguage::Japanese, missing);
    EXPECT_NE(japanese.Find(U8("<h3>「メモ」メニュー</h3>")), wxNOT_FOUND);
    // The label "|<" must appear escaped as "|&lt;".
    EXPECT_NE(japanese.Find(U8("<tr><td>|&lt;</td><td class=\"key\"><kbd>F11</kbd></td>"
                               "<td>前のレッスン</td></tr>")),
              wxNOT_FOUND)
        << japanese;
    EXPECT_NE(japanese.Find(U8("<td>記録…</td><td class=\"key\">―</td>")), wxNOT_FOUND);
    EXPECT_TRUE(missing.empty());

    // missing is shared with the Japanese call, so the check after this call covers both passes.
    const wxString english =
        GuideKeyTables(SmallMenus(), SmallDescriptions(), GuideLanguage::English, missing);
    EXPECT_NE(english.Find(U8("<h3>メモ (Memo)</h3>")), wxNOT_FOUND);
    EXPECT_NE(english.Find(U8("<td>記録… (record)</td><td class=\"key\">—</td>")), wxNOT_FOUND);
    // The practice menu has no line of its own.
    EXPECT_EQ(missing, std::vector<wxString>{U8("練習")});
}

TEST(KeyTables, ManualListsOnlyKeysInRoff)
{
    std::vector<wxString> missing;
    const wxString roff = ManualKeyList(SmallMenus(), SmallDescriptions(), missing);
    EXPECT_EQ(roff, U8(".SS メモ (Memo)\n"
                       ".TP\n.B F11\n|<: previous lesson, a \\- & 10\\ %\n"
                       ".SS 練習\n"
                       ".TP\n.B Ctrl+Shift+Z\n合格を取り消す (undo pass): .passed back\n"));
    EXPECT_EQ(missing, std::vector<wxString>{U8("練習")});
}

TEST(KeyTables, AnItemWithoutADescriptionIsNamed)
{
    std::vector<MenuKeys> menus = SmallMenus();
    menus[1].items.push_back({U8("新しい項目"), "F1"});
    std::vector<wxString> missing;
    ManualKeyList(menus, SmallDescriptions(), missing);
    // Items are checked before their menu's title, so the new item is reported ahead of the
    // practice menu.
    EXPECT_EQ(missing, (std::vector<wxString>{U8("新しい項目"), U8("練習")}));
}

TEST(KeyTables, DescriptionsAndMarkersRefuseWhatIsMalformed)
{
    wxString problem;
    EXPECT_TRUE(ParseKeyDescriptions("a\tb\tc\n", problem).empty());
    EXPECT_NE(problem.Find("line 1"), wxNOT_FOUND) << problem;

    wxString document = "head\n<!-- begin -->\nold\nolder\n<!-- end -->\ntail\n";
    ASSERT_TRUE(ReplaceBetweenMarkers(document, "begin", "end", "new\n"));
    EXPECT_EQ(document, "head\n<!-- begin -->\nnew\n<!-- end -->\ntail\n");
    ASSERT_TRUE(ReplaceBetweenMarkers(document, "begin", "end", ""));
    EXPECT_EQ(document, "head\n<!-- begin -->\n<!-- end -->\ntail\n");
    // The end marker comes first, so no end marker follows the begin line.
    wxString reversed = "<!-- end -->\n<!-- begin -->\n";
    EXPECT_FALSE(ReplaceBetweenMarkers(reversed, "begin", "end", "x\n"));
}

// Each document's generated part is what the menus and docs/keys.tsv make
// now: a new menu item, a changed key or label, or a description edited in
// place shows up here.
TEST(KeyTables, TheGuidesAndTheManualPageListTheMenusAsTheyAre)
{
    // keys.tsv and the documents are read from the directory that holds the user guide.
    const wxString docs = wxFileName(InstallPaths::ForThisProgram().UserGuide()).GetPath();
    wxString problem;
    const KeyDescriptions descriptions =
        ParseKeyDescriptions(ReadUtf8(docs + "/keys.tsv"), problem);
    ASSERT_EQ(problem, "");

    // A weak reference is used because Destroy only schedules the frame's deletion; PumpEvents
    // lets that deletion run.
    wxWeakRef<MyFrame> frame = MyApp::StartMainFrame();
    const std::vector<MenuKeys> menus = ReadMenuKeys(*frame->GetMenuBar());
    frame->Destroy();
    PumpEvents(20);

    std::vector<wxString> missing;
    // All three texts are generated up front, each appending to the same missing list.
    const struct {
        const char* file;
        const char* begin;
        const char* end;
        wxString made;
    } documents[] = {
        {"index.html", "<!-- Key tables:", "<!-- End of key tables.",
         GuideKeyTables(menus, descriptions, GuideLanguage::Japanese, missing)},
        {"index.en.html", "<!-- Key tables:", "<!-- End of key tables.",
         GuideKeyTables(menus, descriptions, GuideLanguage::English, missing)},
        {"man/quillaby.1", ".\\\" Keys:", ".\\\" End of keys.",
         ManualKeyList(menus, descriptions, missing)},
    };
    wxString undescribed;
    for (const wxString& label : missing)
        undescribed += " \"" + label + "\"";
    EXPECT_TRUE(missing.empty()) << "docs/keys.tsv describes none of:" << undescribed;
    wxString write;
    // Writing is turned on only by the exact value "1".
    const bool writing = wxGetEnv("QUILLABY_WRITE_KEY_TABLES", &write) && write == "1";
    for (const auto& d : documents) {
        const wxString path = docs + "/" + d.file;
        const wxString now = ReadUtf8(path);
        wxString made = now;
        ASSERT_TRUE(ReplaceBetweenMarkers(made, d.begin, d.end, d.made))
            << path << " lacks the lines " << d.begin << " and " << d.end;
        // A document is rewritten only when writing is on and its content changed; otherwise the
        // test compares the two and fails with a hint.
        if (writing && made != now) {
            wxFFile file(path, "wb");
            ASSERT_TRUE(file.IsOpened() && file.Write(made, wxConvUTF8)) << path;
        } else {
            EXPECT_TRUE(made == now)
                << path << " is not what the menus make: run tools/make-key-tables";
        }
    }
}
