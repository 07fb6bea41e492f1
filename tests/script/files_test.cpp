// File variables: opening, printing on them, reading lines; printing to standard output
// or to alerts.
#include <pthread.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../platform/file_size_limit.h"
#include "dead_pid.h"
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
// closes it once. (A file for appending: one for writing is dropped by the run's error.)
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

// The temporary files a run left in the folder (staging files begin with '.').
std::vector<std::string> StagingFiles(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
    return names;
}

// A file opened for writing keeps its former text while the script writes (opening it used
// to empty it) and takes the new one when the stream is closed or the run ends; the script
// itself reads what it wrote. A write that fails (a file-size limit stands for a full disk)
// and a quit signal during the run leave the former text and no temporary file.
TEST_F(ScriptFilesTest, AFileForWritingReplacesItsTargetOnlyWhenAllOfItWasWritten) {
    const fs::path out = dir_ / "out.txt";
    const std::string open = "$f = open file \"out.txt\" in temp for writing;\n";
    const std::string readBack = "$g = open file \"out.txt\" in temp;\n$a = readln from file "
                                 "$g;\nprint $a;\nclose file $g;\n";
    std::ofstream(out) << "old text\n";
    // Closed by the script: read back before the close, what was written; the new text in
    // the target after it.
    EXPECT_EQ(RunBody(open + "print on $f \"new\";\n" + readBack + "close file $f;\n" + readBack),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "new\nnew\n");
    EXPECT_EQ(ReadFile(out), "new\n");
    // Left open: in place when the run ends; the stream writes on into it in a later run.
    std::ofstream(out) << "old text\n";
    ClearOut();
    EXPECT_EQ(RunBody(open + "print on $f \"first\";"), 0) << Alerts();
    EXPECT_EQ(ReadFile(out), "first\n");
    EXPECT_EQ(StagingFiles(dir_), std::vector<std::string>{});

    // A full disk: the print that fails stops the script and the former text stays.
    std::ofstream(out) << "old text\n";
    headless::ResetHeadless();
    ClearOut();
    {
        ScopedFileSizeLimit limit(1000);
        ASSERT_TRUE(limit.Ok());
        EXPECT_EQ(RunBody(open + "$n = 0;\nwhile ($n < 20) {\nprint on $f \"" +
                          std::string(100, 'x') + "\";\n$n = $n + 1;\n}\nclose file $f;"),
                  1);
    }
    EXPECT_NE(Alerts().find("Error: can't print on file: the write failed found"),
              std::string::npos)
        << Alerts();
    EXPECT_EQ(ReadFile(out), "old text\n");
    EXPECT_EQ(StagingFiles(dir_), std::vector<std::string>{});
    // The stream went with the dropped file: a later print through it says the file is closed
    // rather than write into a file that is gone.
    EXPECT_EQ(Run("print on $f \"late\";\nthank you\n"), 1);
    EXPECT_NE(Alerts().find("Error: can't print on file: the file is closed found"),
              std::string::npos)
        << Alerts();
    EXPECT_EQ(ReadFile(out), "old text\n");

    // A quit signal during the run (here in a pause) drops the file the run was writing;
    // until then the target kept its former text.
    InstallQuitSignalHandlers();
    const pthread_t self = pthread_self();
    std::string during;
    std::thread signaller([&] {
        for (int wait = 0; StagingFiles(dir_).empty() && wait < 3000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        during = ReadFile(out);
        pthread_kill(self, SIGTERM);
    });
    EXPECT_EQ(RunBody(open + "print on $f \"partial\";\npause 60.0;\nprint on $f \"more\";"), 2);
    signaller.join();
    EXPECT_EQ(during, "old text\n");
    EXPECT_TRUE(QuitSignalPending());
    ClearQuitSignal();
    std::signal(SIGTERM, SIG_DFL);
    EXPECT_EQ(ReadFile(out), "old text\n");
    EXPECT_EQ(StagingFiles(dir_), std::vector<std::string>{});
}

// How a run ends decides what becomes of a file it left open for writing: a normal end puts
// it in place; an error (a division by zero), "stop" or a quit signal drops it, the target
// keeps its former text (or stays absent), the run names each file it did not write, and a
// later print through the variable finds the file closed. A file the run closed before it
// stopped is in place whatever came after.
TEST_F(ScriptFilesTest, ARunThatDoesNotEndNormallyLeavesItsOpenFilesAsTheyWere) {
    const fs::path out = dir_ / "out.txt";
    const fs::path fresh = dir_ / "fresh.txt";
    const fs::path done = dir_ / "done.txt";
    const std::string open = "$f = open file \"out.txt\" in temp for writing;\n"
                             "$n = open file \"fresh.txt\" in temp for writing;\n"
                             "$d = open file \"done.txt\" in temp for writing;\n"
                             "print on $d \"D\";\nclose file $d;\n"
                             "print on $f \"A\";\nprint on $n \"A\";\n"
                             "$a = open file \"out.txt\" in temp for appending;\n"
                             "print on $a \"P\";\n";
    const std::string rest = "print on $f \"B\";\nprint on $n \"B\";\n";
    const std::string quit = "system \"kill -TERM " + std::to_string(getpid()) + "\";\n";
    const struct {
        const char *how;
        std::string body;
        int result;
        bool written;
        bool signalled;
    } cases[] = {
        {"a division by zero", open + "$x = 1 / 0;\n" + rest, 1, false, false},
        {"stop", open + "stop;\n" + rest, 2, false, false},
        {"a quit signal", open + quit + "pause 60.0;\n" + rest, 2, false, true},
        {"a normal end", open + rest, 0, true, false},
    };
    const std::string notWritten = "File not written (the script stopped before closing it): ";
    InstallQuitSignalHandlers();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        std::ofstream(out) << "old text\n";
        fs::remove(fresh);
        fs::remove(done);
        headless::ResetHeadless();
        ClearOut();
        EXPECT_EQ(RunBody(c.body), c.result) << Alerts();
        EXPECT_EQ(QuitSignalPending(), c.signalled);
        ClearQuitSignal();
        EXPECT_EQ(ReadFile(out), c.written ? "A\nP\nB\n" : "old text\n");
        EXPECT_EQ(fs::exists(fresh), c.written);
        EXPECT_EQ(ReadFile(done), "D\n");
        EXPECT_EQ(StagingFiles(dir_), std::vector<std::string>{});
        const std::string said = Out();
        for (const fs::path &p : {out, fresh})
            EXPECT_EQ(said.find(notWritten + p.string() + "\n") != std::string::npos, !c.written)
                << said;
        EXPECT_EQ(said.find(notWritten + done.string()), std::string::npos) << said;
        // The variable's stream, and the stream that appended to the same file, went with
        // the file: a print through either says so.
        if (!c.written)
            for (const char *var : {"$f", "$a"}) {
                EXPECT_EQ(Run(std::string("print on ") + var + " \"late\";\nthank you\n"), 1);
                EXPECT_NE(Alerts().find("Error: can't print on file: the file is closed found"),
                          std::string::npos)
                    << var << ": " << Alerts();
                EXPECT_EQ(ReadFile(out), "old text\n");
            }
    }
    std::signal(SIGTERM, SIG_DFL);
}

// A run killed while it wrote a target left its temporary file beside it, anywhere a script
// may write: the next script that writes that target removes it (a live run's stays).
TEST_F(ScriptFilesTest, WritingATargetRemovesWhatAKilledRunLeftBesideIt) {
    fs::create_directory(dir_ / "any");
    const fs::path killed =
        dir_ / "any" / (".out.txt.ormex-" + std::to_string(testing_util::DeadPid()) + "-Ab12Cd");
    const fs::path live = dir_ / "any" / ".out.txt.ormex-1-Ab12Cd";
    std::ofstream(killed) << "half\n";
    std::ofstream(live) << "half\n";
    EXPECT_EQ(RunBody("$f = open file \"" + (dir_ / "any" / "out.txt").string() +
                      "\" for writing;\nprint on $f \"new\";\nclose file $f;"),
              0)
        << Alerts();
    EXPECT_EQ(ReadFile(dir_ / "any" / "out.txt"), "new\n");
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(live));
}

// A file the script is writing, opened again for reading or appending before it is closed,
// is the file being written (as when the open for writing emptied the target and each print
// reached it): a new file reads back its lines instead of failing to open, and the lines
// appended to it stay in it, after the lines printed on the first stream before and after.
TEST_F(ScriptFilesTest, AFileBeingWrittenIsReadAndAppendedAsWritten) {
    const fs::path out = dir_ / "sub" / "new.txt";
    fs::create_directory(dir_ / "sub");
    fs::create_symlink(dir_ / "sub", dir_ / "link");
    EXPECT_EQ(RunBody("$f = open file \"sub/new.txt\" in temp for writing;\nprint on $f \"one\";\n"
                      "$g = open file \"" +
                      (dir_ / "link" / "new.txt").string() +
                      "\";\n"
                      "$a = readln from file $g;\nprint $a;\n"
                      "$h = open file \"link/new.txt\" in temp for appending;\n"
                      "print on $h \"two\";\nclose file $h;\nprint on $f \"three\";\n"
                      "$a = readln from file $g;\nprint $a;\nclose file $f;"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "one\ntwo\n");
    EXPECT_EQ(ReadFile(out), "one\ntwo\nthree\n");
    EXPECT_EQ(StagingFiles(dir_ / "sub"), std::vector<std::string>{});
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::owner_write, fs::perms::owner_write);
}

TEST_F(ScriptFilesTest, AppendingKeepsWhatTheFileHeld) {
    std::ofstream(dir_ / "log.txt") << "first\n";
    EXPECT_EQ(RunBody("$f = open file \"log.txt\" in temp for appending;\nprint on $f \"second\";"),
              0);
    EXPECT_EQ(Run("please do\nthank you\n"), 0); // the next script's reset closes the stream
    EXPECT_EQ(ReadFile(dir_ / "log.txt"), "first\nsecond\n");
}

TEST_F(ScriptFilesTest, FailuresOfFilesAndTheirMessages) {
    const struct {
        std::string body;
        const char *message;
        int result;
    } cases[] = {
        {"$f = open file \"/nonexistent/dir/x\" for writing;", "can't open file for writing.", 1},
        {"$f = open file \"/nonexistent/dir/x\" for appending;", "can't open file for appending.",
         1},
        {"$f = open file \"/nonexistent/x\";", "can't open file for reading.", 1},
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
    const struct {
        std::string body;
        const char *message;
    } cases[] = {
        {"$f = open file \"pipe\" in temp;", "can't open file for reading."},
        {"$f = open file \"pipe\" in temp for writing;", "can't open file for writing."},
        {"$f = open file \"pipe\" in temp for appending;", "can't open file for appending."},
        {"$f = open file \"/dev/zero\";\n$s = readln from file $f;",
         "can't open file for reading."},
        {"$f = open file \"zero\" in temp;", "can't open file for reading."},
        {"$f = open file \"/dev/null\" for writing;", "can't open file for writing."},
        {"$f = open file \"folder\" in temp for writing;", "can't open file for writing."},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        ClearOut();
        EXPECT_EQ(RunBody(c.body), 1) << c.body;
        EXPECT_NE(Alerts().find(std::string("Error: ") + c.message + " found"), std::string::npos)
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
