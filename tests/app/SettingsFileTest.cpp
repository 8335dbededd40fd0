/*
 * Tests SettingsFile, a key-value store kept in an INI-like text file, and the ParseSettings and
 * SettingsText functions that read and write that text. Values holding control characters, quotes,
 * backslashes, edge spaces or INI syntax must read back exactly, and text that was parsed must
 * parse the same once written again. Two instances on one path must keep each other's changes, and
 * a failed Flush must name the blocking path and keep the change for the next Flush. Flush reports
 * through Outcome<void>, while problems met on reading are held for TakeProblem.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "SettingsFile.h"
#include "TempFolder.h"

namespace
{

wxString U8(const std::string& text)
{
    // Converts with an explicit length so the whole byte string is taken, the Japanese text
    // included.
    return wxString::FromUTF8(text.data(), text.size());
}

std::string FileText(const std::string& path)
{
    // Binary mode, so CRLF line ends reach the checks untranslated.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SettingsFile, EveryValueReadsBackAsItWasWritten)
{
    // Every C0 control from 1 to 31 plus DEL; NUL is left out.
    std::string allControls;
    for (char c = 1; c < 0x20; ++c)
        allControls += c;
    allControls += '\x7f';
    // Each value collides with INI syntax or the escaping: line breaks, comment and group markers,
    // '=', quotes, backslash sequences, leading or trailing spaces, and the empty string.
    const std::string values[] = {
        "/home/learner/a\rb", // a folder name with a carriage return
        "two\nlines",
        "\ttab first",
        " space first",
        "space last ",
        " ",
        "",
        "\"quoted\"",
        "\"",
        "back\\slash \\n \\x41 \\",
        "x=y ;#[z]",
        allControls,
        "レッスン 日本語のフォルダ",
        "[Group]",
        "; not a comment",
    };
    const TempFolder folder;
    // The subfolder does not exist yet, so the first Flush has to create it.
    const std::string path = folder / "quillaby/settings.ini";
    {
        SettingsFile settings(path);
        for (size_t i = 0; i < std::size(values); ++i)
            settings.WriteString(wxString::Format("/Test/Value%zu", i), U8(values[i]));
        // A key in a group, and /TopLevel as a key with no group.
        settings.WriteLong("/Lessons/Order", -3);
        settings.WriteString("/TopLevel", U8("top"));
        const Outcome<void> saved = settings.Flush();
        ASSERT_TRUE(saved) << saved.Problem();
    }
    // Read back twice: as written, and as written again by a reader.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SettingsFile settings(path);
        EXPECT_EQ(settings.TakeProblem(), "");
        for (size_t i = 0; i < std::size(values); ++i)
            EXPECT_EQ(settings.ReadString(wxString::Format("/Test/Value%zu", i), "(missing)")
                          .utf8_string(),
                      values[i])
                << i;
        EXPECT_EQ(settings.ReadLong("/Lessons/Order", 0), -3);
        EXPECT_EQ(settings.ReadString("/TopLevel", ""), "top");
        // A new key each round makes Flush rewrite the file, so round 1 reads text written by an
        // instance that had itself read the file.
        settings.WriteString("/Test/Other", U8(std::to_string(round)));
        ASSERT_TRUE(settings.Flush());
    }
    // Only the created subfolder may appear, and no ".corrupt" copy was set aside, so the reader
    // never rejected its own output.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"quillaby"});
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt"));
}

TEST(SettingsFile, AFileWithRawControlCharactersIsKeptAndWrittenReadably)
{
    const TempFolder folder;
    const std::string path = folder / "settings.ini";
    // CRLF line ends, a bare CR and a 0x01 byte inside values, and spaces around '=' and after the
    // number.
    std::ofstream(path, std::ios::binary)
        << "[Lessons]\r\nFolder=/home/a\rb\r\nLesson=one\x01two\r\nOrder = 1 \r\n";
    {
        SettingsFile settings(path);
        EXPECT_EQ(settings.TakeProblem(), "");
        // The CRLF ending is stripped, but a bare CR inside the line stays part of the value.
        EXPECT_EQ(settings.ReadString("/Lessons/Folder", "").utf8_string(), "/home/a\rb");
        settings.WriteLong("/Lessons/Mode", 1);
        ASSERT_TRUE(settings.Flush());
    }
    // The rewrite must escape the raw CR and 0x01 bytes, yet they still read back as the same
    // values.
    const std::string written = FileText(path);
    EXPECT_EQ(written.find('\r'), std::string::npos) << written;
    EXPECT_EQ(written.find('\x01'), std::string::npos) << written;
    SettingsFile again(path);
    EXPECT_EQ(again.TakeProblem(), "");
    EXPECT_EQ(again.ReadString("/Lessons/Folder", "").utf8_string(), "/home/a\rb");
    EXPECT_EQ(again.ReadString("/Lessons/Lesson", "").utf8_string(), "one\x01two");
    EXPECT_EQ(again.ReadLong("/Lessons/Order", 0), 1);
    EXPECT_EQ(again.ReadLong("/Lessons/Mode", 0), 1);
}

// Found by fuzzing: keys whose names, written back, would read as another
// key, a comment or a group.
TEST(SettingsFile, WhatIsReadIsWrittenBackToReadTheSame)
{
    // Each case must parse to the given map and read back the same once written with SettingsText.
    // Runs of slashes collapse ("Fole/////" becomes /Lessons/Fole, "/ B // c" under [A] becomes
    // /A/B/c), and quotes keep inner spaces. "\x41" reads as 'A', the unknown "\q" as 'q', and a
    // final lone backslash is kept. The keys with '#' and the spaced, slashed group yield nothing.
    const struct Case {
        const char* file;
        std::map<wxString, wxString> read;
    } cases[] = {
        {"[Lessons]\nFole/////=d4r]\n", {{"/Lessons/Fole", "d4r]"}}},
        {"[Lessons]\nF##/##older=x\n", {}},
        {"[ A / ]\n B / [c = v]\n", {}},
        {"[A]\n/ B // c =\"  v \"\n", {{"/A/B/c", "  v "}}},
        {"top=1\n[G]\nk=\\x41\\q\\\n", {{"/top", "1"}, {"/G/k", "Aq\\"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::map<wxString, wxString> values;
        ASSERT_TRUE(ParseSettings(U8(c.file), values));
        EXPECT_EQ(values, c.read);
        std::map<wxString, wxString> again;
        // Parsing the written text must succeed and give an identical map.
        ASSERT_TRUE(ParseSettings(SettingsText(values), again));
        EXPECT_EQ(again, values) << SettingsText(values);
    }
}

// Both instances read all zeros and "/old". First changes only Order, and second changes Mode and
// Folder, yet each writes all three. A key written with the value it was read with must not
// overwrite the other instance's change: first's Mode=0 must not undo second's Mode=1, whichever
// flushes last.
TEST(SettingsFile, TwoInstancesKeepEachOthersChangesInEitherClosingOrder)
{
    for (const bool firstClosesFirst : {true, false}) {
        SCOPED_TRACE(firstClosesFirst);
        const TempFolder folder;
        const std::string path = folder / "settings.ini";
        std::ofstream(path) << "[Lessons]\nOrder=0\nMode=0\nFolder=/old\n";
        SettingsFile first(path);
        SettingsFile second(path);
        // Each writes every setting when it closes, most of them as it read them.
        first.WriteLong("/Lessons/Order", 1);
        first.WriteLong("/Lessons/Mode", 0);
        first.WriteString("/Lessons/Folder", "/old");
        second.WriteLong("/Lessons/Order", 0);
        second.WriteLong("/Lessons/Mode", 1);
        second.WriteString("/Lessons/Folder", "/new");
        SettingsFile& early = firstClosesFirst ? first : second;
        SettingsFile& late = firstClosesFirst ? second : first;
        ASSERT_TRUE(early.Flush());
        ASSERT_TRUE(late.Flush());

        const SettingsFile after(path);
        EXPECT_EQ(after.ReadLong("/Lessons/Order", -1), 1);
        EXPECT_EQ(after.ReadLong("/Lessons/Mode", -1), 1);
        EXPECT_EQ(after.ReadString("/Lessons/Folder", ""), "/new");
    }
}

TEST(SettingsFile, AWriteThatFailsNamesThePlaceAndKeepsTheChangeForTheNext)
{
    // In the first case a plain file stands where the settings' parent folder must go, so creating
    // the folder fails. In the second the settings file itself is a folder. Each blocker is made
    // after construction, so reading meets no blocker.
    const struct Case {
        const char* name;
        const char* settings; // under the temporary folder
        const char* blocker;  // made after the settings are read
        bool blockerIsFolder;
        const char* problemTail; // after the temporary folder's path
    } cases[] = {
        {"folder under a file", "blocker/quillaby/settings.ini", "blocker", false,
         "/blocker/quillaby を作れません。"},
        {"file that is a folder", "settings.ini", "settings.ini", true, "/settings.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const std::string path = folder / c.settings;
        SettingsFile settings(path);
        // The file is absent at construction; any read problem is cleared before the Flush is
        // checked.
        settings.TakeProblem();
        settings.WriteLong("/Lessons/Order", 7);
        const std::string blocker = folder / c.blocker;
        if (c.blockerIsFolder)
            std::filesystem::create_directory(blocker);
        else
            std::ofstream(blocker) << "not a folder";

        const Outcome<void> failed = settings.Flush();
        ASSERT_FALSE(failed);
        const std::string prefix =
            c.blockerIsFolder ? "設定を保存できません: " : "設定を保存できません: フォルダ ";
        EXPECT_EQ(failed.Problem(), prefix + folder.Path().string() + c.problemTail);
        // The failure comes back from Flush only and is not also queued for TakeProblem.
        EXPECT_EQ(settings.TakeProblem(), "");

        // With the blocker gone, the next Flush writes the change kept from the failed one, 7.
        std::filesystem::remove(blocker);
        const Outcome<void> saved = settings.Flush();
        ASSERT_TRUE(saved) << saved.Problem();
        EXPECT_EQ(SettingsFile(path).ReadLong("/Lessons/Order", 0), 7);
    }
}

} // namespace
