// Opening documents, checked against faults found by a new user and by fuzzing: what went
// wrong is said (a damaged gzip file, a full temporary folder, an expansion past its limit,
// a device given as a document, a missing document of the command line), a headless run
// whose documents could not be opened ends with a non-zero status, and the paths kept in
// the layers and in recfiles.ini are absolute and free of control characters.
#include <gtest/gtest.h>

#include "../platform/file_size_limit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/opening.h"
#include "app/recent.h"
#include "app/startup.h"
#include "app_fixtures.h"
#include "core/fileutil.h"
#include "model/records.h"
#include "settings/settings.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path &p) {
    std::string text;
    ReadWholeFile(p.c_str(), text);
    return text;
}

std::string Messages() {
    std::string all;
    for (const std::string &m : headless::Messages())
        all += m + "\n";
    return all;
}

class DocumentOpeningTest : public FolderMenuTest {
  protected:
    DocumentOpeningTest() : FolderMenuTest("document_opening") {}
    u32 Open(const std::string &path) {
        std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
        return DoOpen(100, 0, 1);
    }
    static std::string Fixture(const std::string &rel) {
        return std::string(ORMEX_FIXTURES) + "/pdb/" + rel;
    }
    size_t TempFiles() const {
        size_t n = 0;
        for (const auto &e : fs::directory_iterator(dir_ + "/temp"))
            n += e.path().filename().string().rfind("inputlog", 0) == 0 ? 0 : 1;
        return n;
    }
};

// A gzip file cut short: the message says the file is damaged, not that it is missing.
TEST_F(DocumentOpeningTest, ADamagedGzipFileIsReportedAsDamaged) {
    const std::string whole = ReadText(Fixture("1ubi.pdb.gz"));
    const std::string cut = dir_ + "/cut.pdb.gz";
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
    EXPECT_EQ(Open(cut), 1u);
    EXPECT_EQ(nbLayer, -1);
    EXPECT_EQ(Messages().find("file not found"), std::string::npos) << Messages();
    EXPECT_NE(Messages().find("damaged"), std::string::npos) << Messages();
    EXPECT_NE(Messages().find("cut.pdb.gz"), std::string::npos) << Messages();
    EXPECT_EQ(TempFiles(), 0u);
}

// A gzip file that expands past the limit set for it is stopped there, with a message; no
// layer and no expanded file stay.
TEST_F(DocumentOpeningTest, AnExpansionPastItsLimitIsStopped) {
    gMaxExpandedFileMB = 1;
    EXPECT_EQ(Open(Fixture("cases/bomb.pdb.gz")), 1u);
    EXPECT_EQ(nbLayer, -1);
    EXPECT_NE(Messages().find("more than 1 MB"), std::string::npos) << Messages();
    EXPECT_EQ(TempFiles(), 0u);
}

// The temporary folder cannot take the expanded file (a file-size limit stands for a full
// disk): the message says so, with the reason.
TEST_F(DocumentOpeningTest, AFullTemporaryFolderIsReported) {
    u32 rc = 0;
    {
        ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Ok());
        rc = Open(Fixture("1ubi.pdb.gz"));
    }
    EXPECT_EQ(rc, 1u);
    EXPECT_EQ(Messages().find("file not found"), std::string::npos) << Messages();
    EXPECT_NE(Messages().find("temporary folder"), std::string::npos) << Messages();
    EXPECT_NE(Messages().find("File too large"), std::string::npos) << Messages();
}

// A named pipe or a device given as a document is refused at once (reading it would never
// end).
TEST_F(DocumentOpeningTest, OnlyRegularFilesAreOpened) {
    const std::string fifo = dir_ + "/pipe.pdb";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {fifo, std::string("/dev/zero"), dir_}) {
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        EXPECT_EQ(Open(path), 1u) << path;
        EXPECT_NE(Messages().find("not a regular file"), std::string::npos)
            << path << ": " << Messages();
    }
    EXPECT_EQ(nbLayer, -1);
}

// A document named with a relative path is kept with its absolute path, in the layer and
// in recfiles.ini.
TEST_F(DocumentOpeningTest, RelativeDocumentPathsAreKeptAbsolute) {
    fs::copy_file(Fixture("mini.pdb"), dir_ + "/mini.pdb");
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    OpenDocEvent({"mini.pdb"});
    fs::current_path(before);
    ASSERT_GE(nbLayer, 0) << Messages();
    const std::string absolute = fs::path(dir_ + "/mini.pdb").lexically_normal().string();
    EXPECT_EQ(std::string(PDB[0].path), absolute);
    EXPECT_EQ(std::string(gRecentFiles[0].path), absolute);
    EXPECT_NE(ReadText(dir_ + "/usrstuff/recfiles.ini").find("P" + absolute + "\n"),
              std::string::npos);
}

// A file name with a line end (or another control character) cannot add lines to
// recfiles.ini: such a path is not recorded.
TEST_F(DocumentOpeningTest, APathWithControlCharactersIsNotRecorded) {
    for (const char *path :
         {"/tmp/a\nPinjected.pdb", "/tmp/b\rc.pdb", "/tmp/tab\there.pdb", "/tmp/\x1b[31m.pdb"}) {
        std::snprintf(gPathAndFilename, kPathMax, "%s", path);
        AddRecentFile('P');
        EXPECT_STREQ(gRecentFiles[0].path, "-") << path;
    }
    std::snprintf(gPathAndFilename, kPathMax, "%s", "/tmp/plain name.pdb");
    AddRecentFile('P');
    EXPECT_STREQ(gRecentFiles[0].path, "/tmp/plain name.pdb");
    const std::string ini = ReadText(dir_ + "/usrstuff/recfiles.ini");
    EXPECT_EQ(ini.find("injected"), std::string::npos) << ini;
}

// ---------------------------------------------------------------- the command line

class CommandLineDocumentTest : public InstallationTest {
  protected:
    CommandLineDocumentTest() : InstallationTest("cmdline_documents") {}
};

// A document of the command line that does not exist: the run says so and ends with a
// non-zero status; one that opens ends with 0.
TEST_F(CommandLineDocumentTest, AMissingDocumentEndsAHeadlessRunWithAFailure) {
    const fs::path replay = app_ / "quit.txt";
    std::ofstream(replay) << "wait 3\nquit\n";
    const std::string missing = (app_ / "no-such-file.pdb").string();
    EXPECT_NE(Run({"--headless", "--replay", replay.string(), missing}), 0);
    bool named = false;
    for (const std::string &m : headless::Messages())
        named = named || m.find("no-such-file.pdb") != std::string::npos;
    EXPECT_TRUE(named) << Messages();

    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    const fs::path doc = app_ / "mini.pdb";
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb", doc);
    EXPECT_EQ(Run({"--headless", "--replay", replay.string(), doc.string()}), 0) << Messages();
}

} // namespace
} // namespace ormex
