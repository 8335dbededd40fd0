/*
 * Tests the command-line front end in three steps. First comes the early answer: before any window
 * exists, it decides whether to print help, the version or a usage error, and with what exit
 * status. Second, the parser description yields the lesson folder as an absolute path. Third, the
 * start target is chosen from what the argument names on disk. An Arguments object builds a
 * writable argv with a program name in front, so each case reaches the parser the way a real
 * command line would.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/cmdline.h>
#include <wx/filename.h>

#include "CommandLine.h"
#include "LessonFiles.h"
#include "ProgramInfo.h"
#include "WxText.h"

namespace
{

// argv for the parser: the program name, then the arguments.
class Arguments
{
public:
    // The program name is put first because the parser reads argv[0] as the program, so
    // {"lessons"} becomes "quillaby lessons" with a count of 2.
    explicit Arguments(std::vector<std::string> args) : m_args(std::move(args))
    {
        m_args.insert(m_args.begin(), "quillaby");
        // The pointers aim into the strings held by m_args, which is not changed after this loop.
        // The trailing null ends argv as a C main expects.
        for (std::string& arg : m_args)
            m_argv.push_back(arg.data());
        m_argv.push_back(nullptr);
    }
    // The trailing null is not counted: one argument gives 2, the name plus the argument.
    int Count() const { return static_cast<int>(m_args.size()); }
    char** Values() { return m_argv.data(); }

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
};

// One row of the early-answer table. It holds the arguments, whether the GUI should still start,
// the expected exit status, and pieces the answer's text must contain. An empty list of pieces
// means the text must be empty.
struct EarlyCase {
    std::vector<std::string> args;
    bool runGui;
    int status;
    std::vector<std::string> textHas;
};

TEST(CommandLine, AnswersHelpVersionAndBadUsageBeforeTheGui)
{
    // The version line is the program name, a space, its version and a newline, matched as a
    // substring of the answer.
    const std::string version = "Quillaby " + ProgramInfo::ProgramVersion().ToStdString() + "\n";
    // No argument, a folder, a folder named like an option after "--", and a toolkit option such
    // as --display all leave the GUI to start silently with status 0. Help and version end early
    // with status 0. An unknown long option, an unknown short flag or a second positional argument
    // ends with status 2 and the usage text.
    const EarlyCase cases[] = {
        {{}, true, 0, {}},
        {{"lessons"}, true, 0, {}},
        {{"--", "--help"}, true, 0, {}}, // a folder named --help
        {{"--display=:5", "lessons"}, true, 0, {}},
        {{"--help"}, false, 0, {"Usage: quillaby", "--version", "FOLDER"}},
        {{"-h", "lessons"}, false, 0, {"Usage: quillaby"}},
        {{"--version"}, false, 0, {version}},
        {{"--bogus"}, false, 2, {"bogus", "Usage: quillaby"}},
        {{"-x", "lessons"}, false, 2, {"'x'", "Usage: quillaby"}},
        {{"one", "two"}, false, 2, {"two", "Usage: quillaby"}},
    };
    for (const EarlyCase& c : cases) {
        Arguments args(c.args);
        // Labels any failure with the row's arguments.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CommandLine::EarlyAnswer answer =
            CommandLine::AnswerEarly(args.Count(), args.Values());
        EXPECT_EQ(answer.runGui, c.runGui);
        EXPECT_EQ(answer.status, c.status);
        for (const std::string& part : c.textHas) {
            EXPECT_NE(answer.text.ToStdString().find(part), std::string::npos) << answer.text;
        }
        // A row with no expected text asserts that the answer is silent, so starting the GUI
        // prints nothing.
        if (c.textHas.empty()) {
            EXPECT_TRUE(answer.text.empty());
        }
    }
}

TEST(CommandLine, FolderIsMadeAbsoluteAndEmptyWhenNoneIsGiven)
{
    // "a/../lessons" normalises to "lessons" under the working folder, so the expected folder is
    // the current directory plus "/lessons".
    Arguments withFolder({"a/../lessons"});
    wxCmdLineParser parser(withFolder.Count(), withFolder.Values());
    CommandLine::Describe(parser);
    // Parse(false) keeps the usage text from being shown, and 0 means the arguments were accepted.
    ASSERT_EQ(parser.Parse(false), 0);
    EXPECT_EQ(CommandLine::Folder(parser), wxFileName::GetCwd() + "/lessons");

    Arguments none({});
    wxCmdLineParser empty(none.Count(), none.Values());
    CommandLine::Describe(empty);
    ASSERT_EQ(empty.Parse(false), 0);
    // With no positional argument the folder is an empty string, not the working folder.
    EXPECT_TRUE(CommandLine::Folder(empty).empty());
}

// The argument is told apart by what is on the disk: a lesson's two files
// open the lesson, any other file is imported, anything else is a folder.
TEST(CommandLine, TargetTellsLessonsRecordingsAndFoldersApart)
{
    using Kind = CommandLine::StartTarget::Kind;
    // Each LessonFiles is a fresh folder. The lesson "talk.one" gets a recording and a ScrTrn text
    // under one base name, which is why both of those paths resolve to the lesson.
    const LessonFiles files;
    files.AddUtf8Lesson("talk.one", "script", U8("訳"));
    files.Write("loose.wav", TinyWave());
    files.Write("clip.MP4", "not checked here");
    wxMkdir(files.Path("sub"));
    // A script file with no recording beside it still counts as a lesson, and its own folder
    // becomes the target folder.
    files.Write("sub/lonely.ScrTrn", "script\ntranslation\n");
    // Only the fields that belong to the resulting kind are filled; the rest must be empty.
    // "talk.one" shows that only the last extension is removed to get the lesson name. Extensions
    // are matched whatever their case (MP4, ScrTrn). A path through "sub/.." comes back
    // normalised.
    const struct {
        wxString argument;
        Kind kind;
        wxString folder;
        wxString lesson;
        wxString file;
    } cases[] = {
        {"", Kind::Nothing, "", "", ""},
        {files.Path("talk.one.wav"), Kind::Lesson, files.Folder(), "talk.one", ""},
        {files.Path("talk.one.ScrTrn"), Kind::Lesson, files.Folder(), "talk.one", ""},
        {files.Path("sub/lonely.ScrTrn"), Kind::Lesson, files.Path("sub"), "lonely", ""},
        // A recording that is not a lesson's.
        {files.Path("loose.wav"), Kind::Import, "", "", files.Path("loose.wav")},
        {files.Path("clip.MP4"), Kind::Import, "", "", files.Path("clip.MP4")},
        {files.Path("sub/../clip.MP4"), Kind::Import, "", "", files.Path("clip.MP4")},
        {files.Folder(), Kind::Folder, files.Folder(), "", ""},
        // Nothing there: the folder command reports it.
        {files.Path("some.mp3"), Kind::Folder, files.Path("some.mp3"), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.ToStdString());
        const CommandLine::StartTarget target = CommandLine::TargetOf(c.argument);
        EXPECT_EQ(target.kind, c.kind);
        EXPECT_EQ(target.folder, c.folder);
        EXPECT_EQ(target.lesson, c.lesson);
        EXPECT_EQ(target.file, c.file);
    }
    // Relative to the working folder.
    const wxString before = wxFileName::GetCwd();
    // TargetOf resolves a relative argument against the working folder. The folder is restored
    // right after the call, before any expectation can fail and leave it changed for later tests.
    wxSetWorkingDirectory(files.Folder());
    const CommandLine::StartTarget relative = CommandLine::TargetOf("loose.wav");
    wxSetWorkingDirectory(before);
    EXPECT_EQ(relative.file, files.Path("loose.wav"));
}

} // namespace
