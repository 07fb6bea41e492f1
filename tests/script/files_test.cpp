// File variables: opening, printing on them, reading lines; printing to standard output
// or to alerts.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../platform/file_size_limit.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "script_fixture.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;
using ScriptFilesTest = ScriptTest;

TEST_F(ScriptFilesTest, PrintOnAFileWritesOneLineAValue) {
    const std::string out = (dir_ / "out.txt").string();
    EXPECT_EQ(RunBody("$f = open file \"" + out +
                      "\" for writing;\nprint on $f 3;\nprint on $f 2.5;\nprint on $f \"x\";\n"
                      "print on $f < 1.0, 2.0, 3.0 >;\n$g = $f;"),
              0)
        << Alerts();
    // The next script's header closes the streams the variables held.
    EXPECT_EQ(RunBody("$f = open file \"" + out +
                      "\" for reading;\n$a = readln from file $f;\nprint $a;"),
              0)
        << Alerts();
    EXPECT_EQ(ReadFile(out), "3\n2.500000\nx\n1.000000 2.000000 3.000000\n");
    EXPECT_EQ(Printed(), "Thank you for using ormex.\n3\n");
}

TEST_F(ScriptFilesTest, ReadingLinesWhateverTheirEnds) {
    std::ofstream(dir_ / "crlf.txt", std::ios::binary) << "one\r\ntwo\r\n";
    std::ofstream(dir_ / "last.txt", std::ios::binary) << "a\nb";
    EXPECT_EQ(
        RunBody(
            "$f = open file \"crlf.txt\" in temp;\n$g = open file \"last.txt\" in temp for "
            "reading;\n"
            "$s = (string)[4][10];\n$s[0] = readln from file $f;\n$s[1] = readln from file $f;\n"
            "$s[2] = readln from file $g;\n$s[3] = readln from file $g;\n"
            "print $s[0] + \"|\" + $s[1] + \"|\" + $s[2] + \"|\" + $s[3] + \"|\";\n"
            "$e = readln from file $f;\nprint \"[\" + $e + \"]\";"),
        0)
        << Alerts();
    EXPECT_EQ(Printed(), "one|two|a|b|\n[]\n");
}

// eof() tells the end of the file from an empty line, before the read that would meet it.
TEST_F(ScriptFilesTest, TheEndOfAFileIsToldFromAnEmptyLine) {
    std::ofstream(dir_ / "gaps.txt", std::ios::binary) << "x\n\n\nlast";
    EXPECT_EQ(RunBody("$f = open file \"gaps.txt\" in temp;\n$n = 0;\nwhile (eof($f) == 0) {\n"
                      "$s = readln from file $f;\nprint \"[\" + $s + \"]\";\n$n = $n + 1;\n}\n"
                      "print $n;\n$e = readln from file $f;\nprint eof($f);"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "[x]\n[]\n[]\n[last]\n4\n1\n");
    // An empty file is at its end at once; a file opened for writing has nothing to read.
    std::ofstream(dir_ / "empty.txt");
    ClearOut();
    EXPECT_EQ(RunBody("$f = open file \"empty.txt\" in temp;\nprint eof($f);\n"
                      "$g = open file \"w.txt\" in temp for writing;\nprint eof($g);"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "1\n1\n");
}

// Closing a file variable closes the stream of every copy; a second close does nothing, and
// a read or print through any copy says that the file is closed.
TEST_F(ScriptFilesTest, AClosedFileStaysClosedInEveryCopy) {
    const std::string out = (dir_ / "c.txt").string();
    const struct {
        std::string body;
        const char *message;
        int result;
    } cases[] = {
        {"$f = open file \"" + out +
             "\" for writing;\nprint on $f 1;\nclose file $f;\n"
             "close file $f;\nprint 2;",
         nullptr, 0},
        {"$f = open file \"" + out + "\";\n$g = $f;\nclose file $f;\n$s = readln from file $g;",
         "can't read from file: the file is closed", 1},
        {"$f = open file \"" + out + "\" for appending;\n$g = $f;\nclose file $g;\nprint on $f 3;",
         "can't print on file: the file is closed", 1},
        {"$f = open file \"" + out + "\";\nclose file $f;\n$e = eof($f);",
         "can't read from file: the file is closed", 1},
        {"close file $nofile;", "non existent var", 1},
        {"$n = 2;\nclose file $n;", "can't read from file: variable is not a file", 1},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        ClearOut();
        EXPECT_EQ(RunBody(c.body), c.result) << c.body << Alerts();
        if (c.message) {
            EXPECT_NE(Alerts().find(std::string("Error: ") + c.message + " found"),
                      std::string::npos)
                << c.body << Alerts();
        }
    }
    EXPECT_EQ(ReadFile(out), "1\n");
}

// A failed open leaves the variable as it was: the stream it held is still usable, by a later
// run (one without the header keeps the variables) and by the next run's reset, which
// closes it once.
TEST_F(ScriptFilesTest, AFailedOpenKeepsTheVariable) {
    const std::string out = (dir_ / "kept.txt").string();
    EXPECT_EQ(RunBody("$f = open file \"" + out +
                      "\" for appending;\nprint on $f 5;\n"
                      "$f = open file \"/nonexistent/x\";"),
              1);
    EXPECT_EQ(Run("print on $f 6;\nthank you\n"), 0) << Alerts();
    EXPECT_EQ(RunBody("print 1;"), 0); // the reset closes (and flushes) the stream
    EXPECT_EQ(ReadFile(out), "5\n6\n");
}

// Opening for writing empties the file at once (or creates it), and each print reaches it
// before the next statement: a shell command and a second stream of the script see the lines
// printed so far, before the stream is closed.
TEST_F(ScriptFilesTest, OpeningForWritingEmptiesTheFileAndEachPrintReachesIt) {
    const fs::path out = dir_ / "out.txt";
    const fs::path fresh = dir_ / "fresh.txt";
    std::ofstream(out) << "old text\n";
    const auto cat = [](const fs::path &from, const fs::path &to) {
        return "$r = system \"cat '" + from.string() + "' > '" + to.string() + "'\";\n";
    };
    EXPECT_EQ(RunBody("$f = open file \"out.txt\" in temp for writing;\n" +
                      cat(out, dir_ / "seen0") + "print on $f \"one\";\nprint on $f 2;\n" +
                      cat(out, dir_ / "seen2") +
                      "$n = open file \"fresh.txt\" in temp for writing;\n" +
                      cat(fresh, dir_ / "seenfresh") +
                      "$g = open file \"out.txt\" in temp;\n$a = readln from file $g;\nprint $a;\n"
                      "$a = readln from file $g;\nprint $a;\nprint eof($g);"),
              0)
        << Alerts();
    EXPECT_EQ(ReadFile(dir_ / "seen0"), "");
    EXPECT_EQ(ReadFile(dir_ / "seen2"), "one\n2\n");
    EXPECT_TRUE(fs::exists(dir_ / "seenfresh")) << Alerts();
    EXPECT_EQ(Printed(), "one\n2\n1\n");
    // The streams are still open (closed by the next header): nothing more was written.
    EXPECT_EQ(ReadFile(out), "one\n2\n");
    EXPECT_EQ(ReadFile(fresh), "");
}

// A run that ends by an error, "stop" or a quit signal leaves in its file what it printed
// before it stopped, and the stream stays open in its variable: a later run without the
// header writes on into it. Nothing is said of files not written.
TEST_F(ScriptFilesTest, ARunThatStopsKeepsWhatItPrinted) {
    const fs::path out = dir_ / "out.txt";
    const std::string open = "$f = open file \"out.txt\" in temp for writing;\n"
                             "print on $f \"A\";\n";
    const std::string quit = "system \"kill -TERM " + std::to_string(getpid()) + "\";\n";
    const struct {
        const char *how;
        std::string body;
        int result;
        const char *text;
        bool signalled;
    } cases[] = {
        {"a division by zero", open + "$x = 1 / 0;\nprint on $f \"B\";", 1, "A\n", false},
        {"stop", open + "stop;\nprint on $f \"B\";", 2, "A\n", false},
        {"a quit signal", open + quit + "pause 60.0;\nprint on $f \"B\";", 2, "A\n", true},
        {"a normal end", open + "print on $f \"B\";", 0, "A\nB\n", false},
    };
    InstallQuitSignalHandlers();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        std::ofstream(out) << "old text\n";
        headless::ResetHeadless();
        ClearOut();
        EXPECT_EQ(RunBody(c.body), c.result) << Alerts();
        EXPECT_EQ(QuitSignalPending(), c.signalled);
        ClearQuitSignal();
        EXPECT_EQ(ReadFile(out), c.text);
        EXPECT_EQ(Alerts().find("not written"), std::string::npos) << Alerts();
        // A stop by the signal says which script it did not run to its end, and where.
        const std::string stopped = "Stopped by a quit signal: the script " +
                                    fs::canonical(dir_ / "s.txt").string() +
                                    " was not run to its end (stopped at line 5).";
        EXPECT_EQ(Alerts().find(stopped) != std::string::npos, c.signalled) << Alerts();
        EXPECT_EQ(Run("print on $f \"late\";\nthank you\n"), 0) << Alerts();
        EXPECT_EQ(ReadFile(out), c.text + std::string("late\n"));
    }
    std::signal(SIGTERM, SIG_DFL);
}

// A print that fails (a file-size limit stands for a full disk) stops the script with the
// file's path and the system's reason; the lines printed before it are in the file. The
// stream stays the variable's: once there is room again, a later print writes.
TEST_F(ScriptFilesTest, AFailedPrintNamesTheFileAndTheReason) {
    const fs::path out = dir_ / "out.txt";
    const std::string line(100, 'x');
    // Statements one after the other (no loop block), so that a later run without the
    // header goes on from a clean block state; the script itself stays within the limit.
    std::string prints;
    for (int k = 0; k < 20; ++k)
        prints += "print on $f $x;\n";
    {
        ScopedFileSizeLimit limit(1000);
        ASSERT_TRUE(limit.Ok());
        EXPECT_EQ(RunBody("$x = \"" + line +
                          "\";\n$f = open file \"out.txt\" in temp for writing;\n" + prints +
                          "close file $f;"),
                  1);
    }
    const std::string said =
        "Error: can't print on file " + out.string() + ": " + std::strerror(EFBIG) + " found";
    EXPECT_NE(Alerts().find(said), std::string::npos) << Alerts();
    std::string nine;
    for (int k = 0; k < 9; ++k)
        nine += line + "\n";
    EXPECT_EQ(ReadFile(out).substr(0, nine.size()), nine);
    EXPECT_EQ(ReadFile(out).size(), 1000u); // as much as the limit let through
    EXPECT_EQ(Run("print on $f \"late\";\nclose file $f;\nthank you\n"), 0) << Alerts();
    EXPECT_EQ(ReadFile(out).substr(1000), "late\n");
}

TEST_F(ScriptFilesTest, AppendingKeepsWhatTheFileHeld) {
    std::ofstream(dir_ / "log.txt") << "first\n";
    EXPECT_EQ(RunBody("$f = open file \"log.txt\" in temp for appending;\nprint on $f \"second\";"),
              0);
    EXPECT_EQ(Run("please do\nthank you\n"), 0); // the next script's reset closes the stream
    EXPECT_EQ(ReadFile(dir_ / "log.txt"), "first\nsecond\n");
}

// Every refusal of an open names the file (its absolute path) and the system's reason, after
// the language's own words.
TEST_F(ScriptFilesTest, FailuresOfFilesAndTheirMessages) {
    const std::string missing = std::string(std::strerror(ENOENT)) + ".";
    const struct {
        std::string body;
        std::string message;
        int result;
    } cases[] = {
        {"$f = open file \"/nonexistent/dir/x\" for writing;",
         "can't open file for writing /nonexistent/dir/x: " + missing, 1},
        {"$f = open file \"/nonexistent/dir/x\" for appending;",
         "can't open file for appending /nonexistent/dir/x: " + missing, 1},
        {"$f = open file \"/nonexistent/x\";",
         "can't open file for reading /nonexistent/x: " + missing, 1},
        {"$f = open file \"\" for writing;", "can't open file for writing: no file was named.", 1},
        {"$f = open file 3;", "expression is not of string type", 1},
        {"$f = open stuff \"x\";", "syntax error", 1},
        {"open file \"x\";", "syntax error", 1},
        {"$s = readln from file $nofile;", "non existent var", 1},
        {"$n = 1;\n$s = readln from file $n;", "can't read from file: variable is not a file", 1},
        {"$n = 1;\nprint on $n 2;", "can't print on file: variable is not a file", 1},
        {"print on $nofile 1;\nprint 5;", "uninitialized variable ($nofile)", 0},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        ClearOut();
        EXPECT_EQ(RunBody(c.body), c.result) << c.body;
        EXPECT_NE(Alerts().find(std::string("Error: ") + c.message + " found"), std::string::npos)
            << c.body << Alerts();
    }
    EXPECT_EQ(Printed(), "5\n"); // print on a missing variable is skipped and the script goes on
}

// A name given relative to one of the program's folders stays inside it, whatever the mode.
TEST_F(ScriptFilesTest, ANameRelativeToAFolderCannotLeaveIt) {
    fs::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "sub" / "in.txt") << "inside\n";
    const std::string escaped = dir_.filename().string() + "-escaped.txt";
    const fs::path outside = dir_.parent_path() / escaped;
    for (const std::string &name : {"../" + escaped, "sub/../../" + escaped, std::string(".."),
                                    std::string("/etc/passwd"), std::string("")}) {
        for (const char *mode : {"for writing", "for appending", "for reading"}) {
            headless::ResetHeadless();
            ClearOut();
            EXPECT_EQ(RunBody("$f = open file \"" + name + "\" in temp " + mode + ";"), 1)
                << name << " " << mode;
            EXPECT_NE(
                Alerts().find("Error: can't open file: the name must stay inside the folder."),
                std::string::npos)
                << name << " " << mode << Alerts();
            EXPECT_FALSE(fs::exists(outside)) << name << " " << mode;
        }
    }
    // A subfolder is inside.
    headless::ResetHeadless();
    ClearOut();
    EXPECT_EQ(
        RunBody("$f = open file \"sub/in.txt\" in temp;\n$a = readln from file $f;\nprint $a;"), 0)
        << Alerts();
    EXPECT_EQ(Printed(), "inside\n");
}

// Only regular files are opened: a named pipe without a partner, a device that never ends
// and a folder are refused at once, for reading and for writing.
TEST_F(ScriptFilesTest, OnlyRegularFilesAreOpened) {
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    fs::create_directories(dir_ / "folder");
    fs::create_symlink("/dev/zero", dir_ / "zero");
    // A link in the folder to a device outside it is refused before it is opened: it leads
    // out of the folder.
    const std::string zeroLeaves = "can't open file: " + (dir_ / "zero").string() +
                                   ": it leads to /dev/zero, outside the folder " +
                                   fs::canonical(dir_).string() + ".";
    // A named pipe without a reader refuses a writer that does not wait: the system says so.
    const std::string pipe = (dir_ / "pipe").string() + ": not a regular file.";
    const std::string noReader = (dir_ / "pipe").string() + ": " + std::strerror(ENXIO) + ".";
    const struct {
        std::string body;
        std::string message;
    } cases[] = {
        {"$f = open file \"pipe\" in temp;", "can't open file for reading " + pipe},
        {"$f = open file \"pipe\" in temp for writing;", "can't open file for writing " + noReader},
        {"$f = open file \"pipe\" in temp for appending;",
         "can't open file for appending " + noReader},
        {"$f = open file \"/dev/zero\";\n$s = readln from file $f;",
         "can't open file for reading /dev/zero: not a regular file."},
        {"$f = open file \"zero\" in temp;", zeroLeaves},
        {"$f = open file \"/dev/zero\" for appending;",
         "can't open file for appending /dev/zero: not a regular file."},
        {"$f = open file \"/dev/null\" for writing;",
         "can't open file for writing /dev/null: not a regular file."},
        {"$f = open file \"folder\" in temp for writing;", "can't open file for writing " +
                                                               (dir_ / "folder").string() + ": " +
                                                               std::strerror(EISDIR) + "."},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        ClearOut();
        EXPECT_EQ(RunBody(c.body), 1) << c.body;
        EXPECT_NE(Alerts().find("Error: " + c.message + " found"), std::string::npos)
            << c.body << Alerts();
    }
    EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
}

// An over-long line is cut, its rest dropped: the next read gets the next line.
TEST_F(ScriptFilesTest, AnOverLongLineIsCutAndItsRestDropped) {
    std::ofstream(dir_ / "long.txt") << std::string(100000, 'x') << "\nnext\n";
    EXPECT_EQ(RunBody("$f = open file \"long.txt\" in temp;\n$a = readln from file $f;\n"
                      "$b = readln from file $f;\nprint $b;"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "next\n");
}

TEST_F(ScriptFilesTest, PrintGoesToAlertsUntilStandardOutputIsChosen) {
    EXPECT_EQ(Run("please do\nprint \"hello\";\nprint on stdout;\nprint \"again\";\nprint on "
                  "dialog;\nprint 4;\n"
                  "thank you\n"),
              0);
    EXPECT_EQ(Out(), "again\n");
    EXPECT_EQ(Alerts(), "hello\n4\nThank you for using ormex.\n");
}

TEST_F(ScriptFilesTest, ALineFromTheUser) {
    headless::AnswerDialog(
        300, {headless::DialogStep::SetText(4, "typed words"), headless::DialogStep::Hit(1)});
    headless::AnswerDialog(300, {headless::DialogStep::Hit(2)});
    EXPECT_EQ(RunBody("$a = readln from user \"Your name?\";\n$b = readln from user "
                      "\"Again?\";\nprint $a + \"|\" + $b + \"|\";"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "typed words||\n");
    EXPECT_TRUE(headless::Failures().empty());
}

} // namespace
} // namespace ormex
