// The file commands of scripts: open, save, merge, export, close and clear; what they write
// re-read and compared with the file it came from.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

#include "../net/local_servers.h"
#include "../platform/file_size_limit.h"
#include "app/text_windows.h"
#include "app/unsaved_layers.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "long_path.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "net/socket_protocol.h"
#include "other_users_link.h"
#include "render/pov_launch.h"
#include "script/batch.h"
#include "script_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;
using ScriptFileCommandsTest = ScriptTest;

std::string Fixture(const char *name) {
    return (fs::path(ORMEX_FIXTURES) / name).string();
}

// The coordinate fields (columns 31-54) of the ATOM records of a PDB text.
std::vector<std::string> AtomCoordinates(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 4, "ATOM") == 0 && line.size() >= 54)
            out.push_back(line.substr(30, 24));
    return out;
}

std::string Gunzipped(const std::string &path) {
    std::string text;
    std::FILE *p = popen(("gzip -dc '" + path + "'").c_str(), "r");
    if (!p) return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    pclose(p);
    return text;
}

TEST_F(ScriptFileCommandsTest, SavedStructureHoldsTheCoordinatesItWasReadWith) {
    const std::string entry = Fixture("pdb/1ubi.pdb.gz");
    const std::string out = (dir_ / "one.pdb").string();
    // Saving twice to one name replaces the file rather than appending to it.
    EXPECT_EQ(RunBody("$n = open pdb \"" + entry + "\";\nprint $n;\nsave 0 as \"" + out +
                      "\";\nsave 0 as \"" + out + "\";"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "1\n");
    const std::vector<std::string> original = AtomCoordinates(Gunzipped(entry));
    ASSERT_EQ(original.size(), 602u);
    EXPECT_EQ(AtomCoordinates(ReadFile(out)), original);
    // Read back by the program, written again: the same file.
    const std::string again = (dir_ / "again.pdb").string();
    ClearOut();
    EXPECT_EQ(RunBody("open \"" + out + "\";\nsave 1 as \"" + again + "\";"), 0) << Alerts();
    EXPECT_EQ(AtomCoordinates(ReadFile(again)), original);
}

TEST_F(ScriptFileCommandsTest, AllLayersGoToOneFileThatLoadsBackAsManyLayers) {
    const std::string entry = Fixture("pdb/1ubi.pdb.gz");
    EXPECT_EQ(RunBody("open pdb \"" + entry + "\";\nopen pdb from \"disk\" \"" + entry +
                      "\";\nsave \"*\" in temp as \"all.pdb\";\n"
                      "$n = open pdb from temp \"all.pdb\";\nprint $n;"),
              0)
        << Alerts();
    EXPECT_EQ(nbLayer, 3);
    EXPECT_EQ(AtomCoordinates(ReadFile(dir_ / "all.pdb")).size(), 2 * 602u);
}

// A script's save of a whole layer (or of every layer) makes it saved, as File > Save does:
// closing it asks nothing more. A selection, or a save that failed, leaves it changed.
TEST_F(ScriptFileCommandsTest, SavingAWholeLayerMakesItSaved) {
    const std::string entry = Fixture("pdb/1ubi.pdb.gz");
    ASSERT_EQ(RunBody("open pdb \"" + entry + "\";\nopen pdb from \"disk\" \"" + entry + "\";"), 0)
        << Alerts();
    ASSERT_EQ(nbLayer, 1);
    const auto edit = [](i16 l) { PDB[l].groups[0]->coords()[0][0] += 1.0; };
    edit(0);
    edit(1);
    ASSERT_TRUE(LayerHasUnsavedChanges(0));
    struct Step {
        std::string script;
        bool changed0, changed1;
    };
    const Step steps[] = {
        {"save selection of 0 in temp as \"sel.pdb\";", true, true},
        {"save 0 as \"/nonexistent-folder/x.pdb\";", true, true},
        {"save 0 in temp as \"one.pdb\";", false, true},
        {"save \"*\" in temp as \"all.pdb\";", false, false},
    };
    for (const Step &step : steps) {
        ClearOut();
        RunBody(step.script);
        EXPECT_EQ(LayerHasUnsavedChanges(0), step.changed0) << step.script;
        EXPECT_EQ(LayerHasUnsavedChanges(1), step.changed1) << step.script;
    }
    edit(1);
    EXPECT_TRUE(LayerHasUnsavedChanges(1)) << "a change after the save";
    EXPECT_FALSE(LayerHasUnsavedChanges(0));
}

// The files made in a folder and the files moved into it while an inotify watch lasts.
class FolderWatch {
  public:
    explicit FolderWatch(const fs::path &folder) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~FolderWatch() {
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    // Reads the events so far into created and movedIn.
    void Read() {
        alignas(inotify_event) char buf[8192];
        ssize_t n;
        while ((n = read(fd_, buf, sizeof buf)) > 0)
            for (char *p = buf; p < buf + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                if (e->len) (e->mask & IN_CREATE ? created : movedIn).push_back(e->name);
                p += sizeof(inotify_event) + e->len;
            }
    }
    std::vector<std::string> created, movedIn;

  private:
    int fd_ = -1;
};

// A save writes its file once: one temporary file beside the target, put in its place (the
// PDB writer appends to the save's temporary file rather than staging a copy of it). A save
// that fails part way (a write past the size limit, as on a full disk) leaves the old file
// whole and no temporary file.
TEST_F(ScriptFileCommandsTest, ASaveStagesTheFileOnceAndAFailedSaveKeepsTheOldOne) {
    const std::string entry = Fixture("pdb/1ubi.pdb.gz");
    ASSERT_EQ(RunBody("open pdb \"" + entry + "\";"), 0) << Alerts();
    const fs::path folder = dir_ / "saves";
    fs::create_directories(folder);
    const fs::path target = folder / "out.pdb";
    // The first three groups selected: MET 1, GLN 2, ILE 3 (8 + 9 + 8 atoms).
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        PDB[0].groups[g]->flags =
            g < 3 ? PDB[0].groups[g]->flags | 0x10u : PDB[0].groups[g]->flags & ~0x10u;
    const struct {
        const char *save;
        std::size_t atoms;
    } cases[] = {{"save 0 as", 602}, {"save \"*\" as", 602}, {"save selection of 0 as", 25}};
    for (const auto &[save, atoms] : cases) {
        SCOPED_TRACE(save);
        std::ofstream(target, std::ios::binary) << "old\n";
        FolderWatch watch(folder);
        ASSERT_TRUE(watch.Ok());
        EXPECT_EQ(RunBody(std::string(save) + " \"" + target.string() + "\";"), 0) << Alerts();
        watch.Read();
        ASSERT_EQ(watch.created.size(), 1u);
        EXPECT_EQ(watch.created[0].rfind(".out.pdb.ormex-", 0), 0u) << watch.created[0];
        // The staging file and the old file are exchanged: the old one goes out under the
        // staging file's name, from where it is removed.
        EXPECT_EQ(watch.movedIn, (std::vector<std::string>{"out.pdb", watch.created[0]}));
        const std::string written = ReadFile(target);
        EXPECT_EQ(AtomCoordinates(written).size(), atoms);

        headless::ResetHeadless();
        ClearFailedWrites();
        {
            ScopedFileSizeLimit limit(1000);
            ASSERT_TRUE(limit.Ok());
            EXPECT_EQ(RunBody(std::string(save) + " \"" + target.string() + "\";\nprint 7;"), 0);
        }
        EXPECT_NE(Alerts().find("Cannot write file " + target.string()), std::string::npos)
            << Alerts();
        EXPECT_TRUE(AnyWriteFailed());
        EXPECT_EQ(ReadFile(target), written);
        std::vector<std::string> left;
        for (const auto &e : fs::directory_iterator(folder))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"out.pdb"});
        ClearOut();
    }
}

TEST_F(ScriptFileCommandsTest, SelectionAndMergeWriteOnlySelectedGroups) {
    const std::string entry = Fixture("pdb/1ubi.pdb.gz");
    ASSERT_EQ(RunBody("open pdb \"" + entry + "\";"), 0) << Alerts();
    ASSERT_EQ(nbLayer, 0);
    // Groups 0 and 1 selected (MET 1, GLN 2: 8 + 9 atoms).
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        PDB[0].groups[g]->flags &= ~0x10u;
    PDB[0].groups[0]->flags |= 0x10u;
    PDB[0].groups[1]->flags |= 0x10u;
    const std::vector<std::string> all = AtomCoordinates(Gunzipped(entry));
    const std::vector<std::string> first(all.begin(), all.begin() + 17);
    // The original-orientation setting keeps the entry's cell in a save of the layer; the
    // merged structure has none, and the setting comes out of the merge as it went in.
    gSaveInOriginalOrientation = 1;
    ASSERT_EQ(RunBody("save selection of 0 in temp as \"sel.pdb\";\nmerge selection as \"" +
                      (dir_ / "merged.pdb").string() + "\";"),
              0)
        << Alerts();
    EXPECT_EQ(AtomCoordinates(ReadFile(dir_ / "sel.pdb")), first);
    EXPECT_EQ(AtomCoordinates(ReadFile(dir_ / "merged.pdb")), first);
    EXPECT_NE(ReadFile(dir_ / "sel.pdb").find("CRYST1"), std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "merged.pdb").find("CRYST1"), std::string::npos);
    EXPECT_EQ(gSaveInOriginalOrientation, 1);
}

TEST_F(ScriptFileCommandsTest, SequenceAndAlignmentFiles) {
    gNbAAperLine = 30;
    const std::string entry = Fixture("pdb/1ubi.pdb.gz");
    EXPECT_EQ(RunBody("open pdb \"" + entry + "\";\nsave seq of 0 as \"" +
                      (dir_ / "a.fasta").string() + "\";\nsave 0 as seq \"" +
                      (dir_ / "b.fasta").string() + "\";\nsave alignment alignlength 60 as \"" +
                      (dir_ / "aln.txt").string() + "\";\nsave fasta alignment as \"" +
                      (dir_ / "gapped.fasta").string() + "\";"),
              0)
        << Alerts();
    const std::string fasta = ReadFile(dir_ / "a.fasta");
    EXPECT_EQ(fasta, ReadFile(dir_ / "b.fasta"));
    // Ubiquitin's 76 residues, whatever the line length.
    std::string letters;
    std::istringstream in(fasta);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '>') letters += line;
    EXPECT_EQ(letters, "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKES"
                       "TLHLVLRLRGG");
    // Blocks of 60 columns, whatever the preference says.
    EXPECT_NE(ReadFile(dir_ / "aln.txt")
                  .find("MQIFVKTLTG KTITLEVEPS DTIENVKAKI QDKEGIPPDQ QRLIFAGKQL EDGRTLSDYN\n"),
              std::string::npos)
        << ReadFile(dir_ / "aln.txt");
    EXPECT_FALSE(ReadFile(dir_ / "gapped.fasta").empty());
}

TEST_F(ScriptFileCommandsTest, FailuresOfOpenAndSave) {
    const std::string entry = Fixture("pdb/1ubi.pdb.gz");
    const struct {
        std::string body;
        const char *message; // an alert containing it
        int result;
    } cases[] = {
        {"open pdb \"" + entry + "\";\nsave 0 in temp as \"../x.pdb\";",
         "Error: can't write file: the name must stay inside the folder.", 1},
        {"open pdb from temp \"/etc/passwd\";",
         "Error: can't open file: the name must stay inside the folder.", 1},
        {"open pdb \"" + entry + "\";\nsave seq of \"*\" as \"x\";", "Error: inexistent layer", 1},
        {"save 3 as \"x.pdb\";", "Error: inexistent layer", 1},
        {"open mmcif \"x.cif\";", "Error: not implemented yet", 1},
        {"open pdb 4;", "Error: expression is not of string type", 1},
        {"save 0 as;", "Error: syntax error", 1},
        {"open pdb \"" + entry + "\";\nsave 0 as \"/nonexistent-folder/x.pdb\";\nprint 7;",
         "Cannot create file", 0},
        {"$n = open pdb \"/nonexistent/x.pdb\";\nprint $n;", "", 0},
        {"open pdb from \"server1:0\" \"1ABC\";\nprint 7;", "", 0},
        {"open pdb from \"server1:28000\" \"../../x\";\nprint 7;", "cannot be used as the name", 0},
        {"open sdf from \"server1\" \"a\nb\";\nprint 7;", "cannot be empty nor hold line ends", 0},
        {"open seq from \"server1\" \"\";\nprint 7;", "cannot be empty nor hold line ends", 0},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        ClearOut();
        const SocketInfo before = gSocketInfo;
        EXPECT_EQ(RunBody(c.body), c.result) << c.body << Alerts();
        EXPECT_NE(Alerts().find(c.message), std::string::npos) << c.body << Alerts();
        EXPECT_EQ(std::string(gSocketInfo.host), before.host) << c.body;
        EXPECT_EQ(gSocketInfo.port, before.port) << c.body;
    }
}

// A folder of the program's reached through another user's link (a run as root with a user's
// home whose download is the user's link to a folder of root's): a name given in it is
// neither written nor read, and the script stops saying why.
TEST_F(ScriptFileCommandsTest, ANameInAFolderBehindAnotherUsersLinkIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user is made by root only";
    const fs::path link = dir_ / "theirs";
    testing::MakeFolderBehindOthersLink(dir_ / "roots", "x.pdb", "root's x\n", link);
    SetFolderPath(kFolderDownload, link.c_str());
    gDownloadParID = kFolderDownload;
    const std::string entry = Fixture("pdb/1ubi.pdb.gz");
    for (const auto &[body, what] : std::vector<std::pair<std::string, std::string>>{
             {"open pdb \"" + entry + "\";\nsave 0 in download as \"x.pdb\";", "can't write file"},
             {"open pdb from download \"x.pdb\";", "can't open file"}}) {
        headless::ResetHeadless();
        ClearOut();
        EXPECT_EQ(RunBody(body), 1) << body;
        EXPECT_NE(Alerts().find("Error: " + what + ": " + (link / "x.pdb").string() +
                                ": it is reached through the link " + link.string() +
                                ", which is not the running user's own."),
                  std::string::npos)
            << body << Alerts();
    }
    EXPECT_EQ(ReadFile(dir_ / "roots/x.pdb"), "root's x\n");
}

// A script's text is at most 159 characters, but a name in a folder of the program joins
// the folder's path: a joined path too long for the program's path buffers (1,030
// characters whose first 1,023 name another structure file) stops the script with "The file
// name is too long": no layer, no text window, the file of the shortened path is never read.
TEST_F(ScriptFileCommandsTest, AJoinedPathTooLongForThePathBuffersIsRefusedWhole) {
    const std::string pdb = Gunzipped(Fixture("pdb/1ubi.pdb.gz"));
    ASSERT_FALSE(pdb.empty());
    const testing_util::LongPath p =
        testing_util::MakeLongPath((dir_ / "long").string(), pdb, pdb, 1030, 60);
    const fs::path whole(p.whole);
    const std::string name = whole.filename().string();
    for (const std::string &body :
         {"open pdb from usrstuff \"" + name + "\";", "open text \"" + name + "\" in usrstuff;",
          "open seq \"" + name + "\" in usrstuff;"}) {
        SCOPED_TRACE(body);
        ResetToStartState();
        SetFolderPath(kFolderUsrStuff, whole.parent_path().c_str());
        gUsrStuffParID = kFolderUsrStuff;
        InstallTextWindowServices();
        ClearOut();
        EXPECT_EQ(RunBody(body), 1) << Alerts();
        EXPECT_NE(Alerts().find(kFileNameTooLong), std::string::npos) << Alerts();
        EXPECT_EQ(nbLayer, -1);
        EXPECT_EQ(nbTextFiles, 0u);
        ResetUiServices();
    }
    gUsrStuffParID = 0;
}

// A keyword search with blanks goes from a script to the server named in it as one
// protocol line; the answer is stored under a name made of the keywords (blanks become
// '_'), and a text that cannot make a file name is still refused before anything is asked.
TEST_F(ScriptFileCommandsTest, AKeywordSearchWithBlanksGoesToTheNamedServer) {
    const fs::path download = dir_ / "download";
    fs::create_directories(download);
    SetFolderPath(kFolderDownload, download.c_str());
    gDownloadParID = kFolderDownload;
    gTransferLimits[kTransferStructure].stallSeconds = 5;
    std::string requests;
    testing::LocalSocketServer server([&requests](int fd) {
        testing::LocalSocketServer::Send(fd, "ORMEX_SERVER 1 2 400 0 6 7 8 9 10 11 0");
        usleep(60000);
        requests += testing::LocalSocketServer::ReceiveRequest(fd) + "\n";
        const std::string body = "2src kinase domain\n";
        testing::LocalSocketServer::Send(
            fd, testing::LocalSocketServer::Header16(static_cast<long>(body.size())));
        usleep(60000);
        testing::LocalSocketServer::Send(fd, body);
    });
    const std::string at = "127.0.0.1:" + std::to_string(server.Port());
    // The user's download server is left undefined: the script's server serves alone, and
    // the setting comes out of the import as it went in.
    std::snprintf(gSocketInfo.host, sizeof gSocketInfo.host, "0.0.0.0");
    gSocketInfo.port = 27000;
    gSocketInfo.socket = 0;
    EXPECT_EQ(RunBody("open pdb from \"" + at + "\" \"kinase domain\";\nprint 7;"), 0) << Alerts();
    EXPECT_EQ(Printed(), "7\n");
    EXPECT_EQ(std::string(gSocketInfo.host), "0.0.0.0");
    EXPECT_EQ(gSocketInfo.port, 27000);
    EXPECT_EQ(gSocketInfo.socket, 0);
    EXPECT_NE(requests.find("SEARCH_KW kinase domain\n"), std::string::npos) << requests;
    EXPECT_EQ(testing::ReadWhole((download / "kinase_domain.txt").string()),
              "2src kinase domain\n");
    requests.clear();
    headless::ResetHeadless();
    EXPECT_EQ(RunBody("open pdb from \"" + at + "\" \"../../etc/x\";\nprint 7;"), 0);
    EXPECT_NE(Alerts().find("cannot be used as the name of a file"), std::string::npos) << Alerts();
    EXPECT_EQ(requests, "");
}

// A full disk: a small tmpfs filled up before the saves (mounting needs root; the test skips
// itself without). Each save says its failure, the failure is noted, the script goes on and
// no file is left, neither the target nor a temporary one.
class FullDisk {
  public:
    explicit FullDisk(const fs::path &at) : at_(at) {
        fs::create_directories(at_);
        mounted_ =
            std::system(
                ("mount -t tmpfs -o size=64k tmpfs '" + at_.string() + "' 2>/dev/null").c_str()) ==
            0;
        if (!mounted_) return;
        std::FILE *f = std::fopen((at_ / "filler").c_str(), "wb");
        const std::string block(4096, 'x');
        while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() &&
               std::fflush(f) == 0) {
        }
        if (f) std::fclose(f);
    }
    ~FullDisk() {
        if (mounted_) std::system(("umount '" + at_.string() + "'").c_str());
    }
    bool Mounted() const { return mounted_; }

  private:
    fs::path at_;
    bool mounted_ = false;
};

TEST_F(ScriptFileCommandsTest, SavesOnAFullDiskAreSaidAndNoted) {
    const fs::path full = dir_ / "full";
    FullDisk disk(full);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string entry = Fixture("pdb/1ubi.pdb.gz");
    ASSERT_EQ(RunBody("open pdb \"" + entry + "\";\nopen pdb \"" + entry + "\";"), 0) << Alerts();
    const struct {
        const char *save;
        const char *message;
    } cases[] = {
        {"save 0 as", "Cannot write file"},
        {"save codon alignment of 0 and 1 as", "Can't write file"},
        {"save fasta alignment as", "Cannot create file"},
        {"save alignment as", "Cannot create file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.save);
        headless::ResetHeadless();
        ClearFailedWrites();
        ClearOut();
        const fs::path target = full / "out.txt";
        EXPECT_EQ(RunBody(std::string(c.save) + " \"" + target.string() + "\";\nprint 7;"), 0)
            << Alerts();
        EXPECT_EQ(Printed(), "7\n");
        EXPECT_NE(Alerts().find(c.message), std::string::npos) << Alerts();
        EXPECT_TRUE(AnyWriteFailed());
        std::vector<std::string> left;
        for (const auto &e : fs::directory_iterator(full))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"filler"});
    }
}

TEST_F(ScriptFileCommandsTest, AnInlineStructureLoadsOnlyWhereItRuns) {
    const std::string entry = Fixture("pdb/mini.pdb");
    std::ifstream in(entry);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(RunBody("if (1 == 2) {\nopen pdb inline>\n" + text.str() + "<inline\n}"), 0)
        << Alerts();
    EXPECT_EQ(nbLayer, -1);
    ClearOut();
    EXPECT_EQ(RunBody("open inline>\n" + text.str() + "<inline\nprint 1;"), 0) << Alerts();
    EXPECT_EQ(nbLayer, 0);
    EXPECT_EQ(Printed(), "1\n");
}

// An inline block read again on each turn of the loop that holds it, and a loop that comes
// right after a block (its restart point is the place after the data, not the data).
TEST_F(ScriptFileCommandsTest, LoopsRunAroundAndAfterAnInlineBlock) {
    const std::string entry = Fixture("pdb/mini.pdb");
    std::ifstream in(entry);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(RunBody("$n = 0;\nwhile ($n < 2) { $n++;\nopen inline> # the entry\n" + text.str() +
                      "<inline\nprint $n; }\nopen inline>\n" + text.str() +
                      "<inline\nwhile ($n < 4) { print $n; $n++; }\nprint \"end\";"),
              0)
        << Alerts();
    EXPECT_EQ(nbLayer, 2);
    EXPECT_EQ(Printed(), "1\n2\n2\n3\nend\n");
}

TEST_F(ScriptFileCommandsTest, CloseAndClear) {
    const std::string entry = Fixture("pdb/1ubi.pdb.gz");
    std::ofstream(dir_ / "full.txt") << "old text\n";
    EXPECT_EQ(RunBody("open pdb \"" + entry + "\";\nopen pdb \"" + entry + "\";\nclose 0;"), 0)
        << Alerts();
    EXPECT_EQ(nbLayer, 0);
    EXPECT_EQ(RunBody("clear file \"" + (dir_ / "full.txt").string() + "\";\nclear file \"" +
                      (dir_ / "new.txt").string() + "\";\nclose \"*\";"),
              0)
        << Alerts();
    EXPECT_EQ(nbLayer, -1);
    EXPECT_EQ(fs::file_size(dir_ / "full.txt"), 0u);
    EXPECT_EQ(fs::file_size(dir_ / "new.txt"), 0u);
    // A refusal names the file and the system's reason.
    fs::create_directories(dir_ / "folder");
    const struct {
        std::string path, said;
    } refused[] = {
        {"/nonexistent/x", "/nonexistent/x: " + std::string(std::strerror(ENOENT))},
        {(dir_ / "folder").string(),
         (dir_ / "folder").string() + ": " + std::string(std::strerror(EISDIR))},
        {"/dev/null", "/dev/null: not a regular file"},
    };
    for (const auto &c : refused) {
        headless::ResetHeadless();
        EXPECT_EQ(RunBody("clear file \"" + c.path + "\";"), 1);
        EXPECT_NE(Alerts().find("Error: can't clear file " + c.said + ". found"), std::string::npos)
            << Alerts();
    }
}

// "close text" closes a window that exists; a free slot or one out of range is left alone,
// and the window of a script stays open while a script runs.
TEST_F(ScriptFileCommandsTest, CloseTextClosesOnlyAWindowThatExists) {
    InstallTextWindowServices();
    // A script shown in a text window resets the interpreter, but not the running script's
    // variables ($m is stored after its window opened).
    InstallScriptClients();
    std::ofstream(dir_ / "notes.txt") << "some notes\n";
    std::ofstream(dir_ / "job.txt") << "please do\nthank you\n";
    const u32 before = nbTextFiles;
    ASSERT_EQ(RunBody("$n = open text \"" + (dir_ / "notes.txt").string() +
                      "\";\nprint $n;\n$m = open text \"" + (dir_ / "job.txt").string() +
                      "\";\nprint $m;"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "1\n1\n");
    ASSERT_EQ(nbTextFiles, before + 2);
    int notes = -1, job = -1;
    for (int k = 0; k < kMaxTextWindows; ++k) {
        if (!textFile[k].file) continue;
        (textFile[k].kind == kTextScript ? job : notes) = k;
    }
    ASSERT_GE(notes, 0);
    ASSERT_GE(job, 0);
    int freeSlot = 0;
    while (textFile[freeSlot].file)
        ++freeSlot;
    ClearOut();
    EXPECT_EQ(RunBody("close text " + std::to_string(freeSlot) +
                      ";\nclose text 99;\nclose text -1;\n" + "close text " + std::to_string(job) +
                      ";\nclose text " + std::to_string(notes) + ";\nprint 2;"),
              0)
        << Alerts();
    EXPECT_EQ(nbTextFiles, before + 1);
    EXPECT_EQ(textFile[notes].file, nullptr);
    EXPECT_NE(textFile[job].file, nullptr);
    EXPECT_NE(Printed().find("The text window of a script is not closed while a script runs."),
              std::string::npos)
        << Printed();
}

// A sequence file becomes a raw-sequence layer, and the next structure is read as a
// structure again.
TEST_F(ScriptFileCommandsTest, SequenceThenStructure) {
    EXPECT_EQ(RunBody("$a = open seq \"" + Fixture("sequences/seq1.fasta") + "\";\nprint $a;\n" +
                      "$b = open pdb \"" + Fixture("pdb/1ubi.pdb.gz") + "\";\nprint $b;"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "1\n1\n");
    ASSERT_EQ(nbLayer, 1);
    EXPECT_TRUE(PDB[0].flags & kLayerRawSequence);
    EXPECT_FALSE(PDB[1].flags & kLayerRawSequence);
    EXPECT_EQ(gLoadRawSeqFlag, 0);
}

// Without a drawn view the image export says so, writes nothing and the script goes on.
TEST_F(ScriptFileCommandsTest, AnImageThatCannotBeDrawnIsSaid) {
    EXPECT_EQ(RunBody("export png in usrstuff as \"../v.png\";"), 1);
    EXPECT_NE(Alerts().find("Error: can't write file: the name must stay inside the folder."),
              std::string::npos)
        << Alerts();
    headless::ResetHeadless();
    const std::string png = (dir_ / "v.png").string();
    EXPECT_EQ(RunBody("export png as \"" + png + "\";\nexport image as \"x\";\nprint 3;"), 0);
    EXPECT_NE(Alerts().find("Cannot write the image " + png + ": the 3D view could not be drawn."),
              std::string::npos)
        << Alerts();
    EXPECT_FALSE(fs::exists(png));
    EXPECT_EQ(Printed(), "3\n");
    EXPECT_TRUE(AnyWriteFailed());
    // An image whose folder does not exist: the file is what failed.
    headless::ResetHeadless();
    ClearFailedWrites();
    const std::string nowhere = (dir_ / "missing" / "v.png").string();
    EXPECT_EQ(RunBody("export png as \"" + nowhere + "\";"), 0);
    EXPECT_NE(Alerts().find("Cannot create file " + nowhere), std::string::npos) << Alerts();
    EXPECT_TRUE(AnyWriteFailed());
}

// The ray-tracer scene and its include file, "scene.inc" beside "scene.pov", which the scene
// names and the ray tracer renders; a statement in a branch not taken writes nothing. A
// scene in a folder whose name has a dot four characters from its end keeps its include
// file beside it, not beside the folder.
TEST_F(ScriptFileCommandsTest, APovRayScene) {
    fs::create_directory(dir_ / "my.d");
    EXPECT_EQ(RunBody("open pdb \"" + Fixture("pdb/1ubi.pdb.gz") +
                      "\";\nif (1 == 2) {\nexport pov in temp as \"never.pov\" and render;\n}\n"
                      "export pov in temp as \"scene.pov\";\n"
                      "export pov in temp as \"my.d/x\";\nprint 1;"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "1\n");
    EXPECT_FALSE(fs::exists(dir_ / "never.pov"));
    EXPECT_FALSE(fs::exists(dir_ / "never.inc"));
    EXPECT_NE(
        ReadFile(dir_ / "scene.pov").find("#include \"" + (dir_ / "scene.inc").string() + "\""),
        std::string::npos);
    EXPECT_GT(fs::file_size(dir_ / "scene.inc"), 1000u);
    EXPECT_FALSE(fs::exists(dir_ / "scene.pov.inc"));
    EXPECT_NE(ReadFile(dir_ / "my.d" / "x")
                  .find("#include \"" + (dir_ / "my.d" / "x.inc").string() + "\""),
              std::string::npos);
    EXPECT_GT(fs::file_size(dir_ / "my.d" / "x.inc"), 1000u);
    EXPECT_FALSE(fs::exists(dir_ / "my.inc"));
    if (!PovRayProgram().empty()) {
        const PovRenderResult r = RenderPovScene((dir_ / "scene.pov").string(), 16, 12, false);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exitStatus, 0) << ReadFile(r.log);
        EXPECT_GT(fs::file_size(r.image), 0u);
    }
    headless::ResetHeadless();
    EXPECT_EQ(RunBody("export pov in temp as \"/tmp/x.pov\";"), 1);
    EXPECT_NE(Alerts().find("Error: can't write file: the name must stay inside the folder."),
              std::string::npos);
}

} // namespace
} // namespace ormex
