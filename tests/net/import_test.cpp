// The Import command against the local stand-ins of the web services and of the download
// server: what each kind asks for, what it opens, and what it refuses.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/fileutil.h"
#include "core/folders.h"
#include "core/write_failures.h"
#include "local_servers.h"
#include "maps/maps.h"
#include "model/records.h"
#include "net/compound_fetch.h"
#include "net/import.h"
#include "net/socket_protocol.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "read_file.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::testing {
namespace {

class ImportTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        dir_ = fs::temp_directory_path() / ("ormex_import_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "download");
        fs::create_directories(dir_ / "replies");
        for (const auto &e :
             fs::directory_iterator(std::string(ORMEX_FIXTURES) + "/../net/replies"))
            fs::copy_file(e.path(), dir_ / "replies" / e.path().filename());
        Expand(std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz", dir_ / "replies" / "1ubi.pdb");
        const std::string map = ReadWhole(std::string(ORMEX_FIXTURES) + "/maps/density.dn6");
        gzFile out = gzopen((dir_ / "replies" / "1abc.omap.gz").c_str(), "wb");
        gzwrite(out, map.data(), static_cast<unsigned>(map.size()));
        gzclose(out);
        SetFolderPath(kFolderDownload, (dir_ / "download").c_str());
        gDownloadParID = kFolderDownload;
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        gNbNMR2Load = 1;
        log_ = (dir_ / "requests.log").string();
        ASSERT_TRUE(http_.Start((dir_ / "replies").string(), log_));
        const std::string base = "http://127.0.0.1:" + std::to_string(http_.Port());
        for (char *s : {kSequenceDbBase, kEntrezBase, kStructureArchiveBase, kDensityServerBase,
                        kBlastPortalBase, kModelServerBase, kMotifServerBase})
            std::snprintf(s, kServiceBaseLen, "%s", base.c_str());
        for (TransferLimits &l : gTransferLimits)
            l.stallSeconds = 5;
    }
    void TearDown() override {
        http_.Stop();
        ResetFolders();
        fs::remove_all(dir_);
        StartStateTest::TearDown();
    }
    static void Expand(const std::string &gz, const fs::path &to) {
        std::ofstream(to, std::ios::binary) << testing_util::ReadGzipped(gz);
    }
    // The download server of a test: answers every request with body, keeping the request.
    LocalSocketServer::Script Answer(const std::string &body) {
        return [this, body](int fd) {
            LocalSocketServer::Send(fd, "ORMEX_SERVER 1 2 400 0 6 7 8 9 10 11 0");
            usleep(60000);
            requests_ += LocalSocketServer::ReceiveRequest(fd) + "\n";
            LocalSocketServer::Send(fd,
                                    LocalSocketServer::Header16(static_cast<long>(body.size())));
            usleep(60000);
            LocalSocketServer::Send(fd, body);
        };
    }
    static void UseServer(int port) {
        std::snprintf(gSocketInfo.host, sizeof gSocketInfo.host, "127.0.0.1");
        gSocketInfo.port = port;
    }
    static void SelectFirst(int n) {
        for (int g = 0; g < n; ++g)
            PDB[0].groups[g]->flags |= kGroupSelected;
    }
    // Imports a sequence (kind 8) as the raw-sequence layer 0: its one-letter codes.
    std::string ImportRawSequence(const std::string &text) {
        LocalSocketServer server(Answer(""));
        UseServer(server.Port());
        EXPECT_EQ(DoImport(text.c_str(), 8), 0);
        if (nbLayer != 0) {
            ADD_FAILURE() << LastMessage();
            return "";
        }
        EXPECT_TRUE(PDB[0].flags & kLayerRawSequence);
        std::string letters;
        for (u32 g = 0; g < PDB[0].nbGroups; ++g)
            letters += static_cast<char>(PDB[0].groups[g]->kind);
        return letters;
    }
    static std::string LastMessage() {
        return headless::Messages().empty() ? "" : headless::Messages().back();
    }

    fs::path dir_;
    std::string log_;
    std::string requests_;
    LocalHttpServer http_;
};

TEST_F(ImportTest, WithoutADownloadServerEveryKindButTheLocalOnesAsksForOne) {
    std::snprintf(gSocketInfo.host, sizeof gSocketInfo.host, "0.0.0.0");
    for (i16 kind : {0, 1, 8, 18}) {
        ClearFailedWrites();
        EXPECT_EQ(DoImport("1ubi", kind), 1) << kind;
        EXPECT_EQ(LastMessage(),
                  "To download files from the network, you need to define the server IP address "
                  "and port where to connect to.");
        // What was asked for does not come: a failed transfer; the Import window's cancel
        // (kind 0) asked for nothing.
        EXPECT_EQ(AnyTransferFailed(), kind != 0) << kind;
    }
    EXPECT_EQ(ReadWhole(log_), "");
}

TEST_F(ImportTest, AStructureCodeOpensTheArchivesEntryAsALayer) {
    LocalSocketServer server(Answer(""));
    UseServer(server.Port());
    EXPECT_EQ(DoImport("1ubi.pdb", 1), 0);
    ASSERT_EQ(nbLayer, 0) << LastMessage();
    EXPECT_GE(PDB[0].nbGroups, 76u); // the 76 residues and the waters
    EXPECT_NE(ReadWhole(log_).find("GET /pdb/files/1ubi.pdb"), std::string::npos);
}

TEST_F(ImportTest, KeywordsGoToTheDownloadServer) {
    LocalSocketServer server(Answer("1ubi ubiquitin\n"));
    UseServer(server.Port());
    EXPECT_EQ(DoImport("heme oxygenase", 1), 0);
    EXPECT_EQ(requests_, "MAC  400    0 SEARCH_KW heme oxygenase\n");
    EXPECT_EQ(ReadWhole((dir_ / "download" / "heme_oxygenase.txt").string()), "1ubi ubiquitin\n");
    // A keyword text that cannot name a file is refused before anything is asked.
    requests_.clear();
    EXPECT_EQ(DoImport("../../etc/x", 1), 0);
    EXPECT_NE(LastMessage().find("cannot be used as the name of a file"), std::string::npos);
    EXPECT_EQ(requests_, "");
}

// The server given to the import is the one asked; the user's setting, undefined here, is
// neither read nor changed.
TEST_F(ImportTest, AGivenServerIsAskedAndTheSettingIsLeftAsItIs) {
    LocalSocketServer server(Answer("1ubi ubiquitin\n"));
    std::snprintf(gSocketInfo.host, sizeof gSocketInfo.host, "0.0.0.0");
    gSocketInfo.port = 0;
    gSocketInfo.socket = 0;
    SocketInfo given{};
    std::snprintf(given.host, sizeof given.host, "127.0.0.1");
    given.port = server.Port();
    EXPECT_EQ(DoImportFrom(given, "heme oxygenase", 1), 0) << LastMessage();
    EXPECT_EQ(requests_, "MAC  400    0 SEARCH_KW heme oxygenase\n");
    EXPECT_EQ(std::string(gSocketInfo.host), "0.0.0.0");
    EXPECT_EQ(gSocketInfo.port, 0);
    EXPECT_EQ(gSocketInfo.socket, 0);
    // The menu's import reads the setting: undefined, it asks for a server.
    EXPECT_EQ(DoImport("heme oxygenase", 1), 1);
}

TEST_F(ImportTest, TheLocalFolderIsSearchedFlatThenDivided) {
    fs::create_directories(dir_ / "pdb" / "ub");
    fs::copy_file(std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz",
                  dir_ / "pdb" / "ub" / "pdb1ubi.gz");
    std::snprintf(ORMEX_PDB_PATH, kPdbPathLen, "%s", (dir_ / "pdb").c_str());
    EXPECT_EQ(DoImport("1ubi", 5), 0);
    EXPECT_EQ(nbLayer, 0) << LastMessage();
    EXPECT_EQ(DoImport("2xyz", 5), 1);
    EXPECT_NE(LastMessage().find("Can't open "), std::string::npos);
    EXPECT_NE(LastMessage().find("/xy/pdb2xyz.gz (even with extensions"), std::string::npos);
    EXPECT_EQ(DoImport("../1ubi", 5), 1);
}

TEST_F(ImportTest, AnAccessionOpensARawSequenceLayer) {
    const std::string letters = ImportRawSequence("P69905");
    EXPECT_EQ(letters.size(), 142u);
    EXPECT_EQ(letters.substr(0, 10), "MVLSPADKTN");
    EXPECT_NE(ReadWhole(log_).find("GET /uniprot/P69905.fasta"), std::string::npos);
}

// A text no protein search finds is searched among nucleotides, and what that finds is
// loaded as a nucleotide sequence (translated), not as a protein one.
TEST_F(ImportTest, ANucleotideSearchOpensATranslatedRawSequenceLayer) {
    EXPECT_EQ(ImportRawSequence("NM_cds"), "NAKVSLR");
    const std::string log = ReadWhole(log_);
    EXPECT_NE(log.find("esearch.fcgi?db=protein&term=NM_cds"), std::string::npos) << log;
    EXPECT_NE(log.find("esearch.fcgi?db=nucleotide&term=NM_cds"), std::string::npos) << log;
}

TEST_F(ImportTest, SearchesOfTheSelectionNeedTenResidues) {
    LocalSocketServer server(Answer("hits\n"));
    UseServer(server.Port());
    ASSERT_EQ(DoImport("1ubi", 1), 0);
    ASSERT_EQ(nbLayer, 0);
    currentControlLayer = 0;
    SelectFirst(9);
    EXPECT_EQ(DoImport("", 14), 0);
    EXPECT_EQ(LastMessage(), "Not enough residues selected.");
    EXPECT_EQ(requests_, "");
    SelectFirst(10);
    EXPECT_EQ(DoImport("", 14), 0);
    EXPECT_EQ(requests_, "MAC  400    0 BLAST_SEQ PDB MQIFVKTLTG\n");
    EXPECT_EQ(DoImport("", 13), 0);
    const std::string log = ReadWhole(log_);
    EXPECT_NE(log.find("POST /cgi-bin/blast/blast.pl"), std::string::npos);
    EXPECT_NE(log.find(">1ubi                       \nMQIFVKTLTG"), std::string::npos) << log;
    EXPECT_NE(log.find("name=\"dbtype\"\r\n\r\nUniProtKB"), std::string::npos);
}

TEST_F(ImportTest, ADensityMapJoinsTheMapTable) {
    LocalSocketServer server(Answer(""));
    UseServer(server.Port());
    ASSERT_EQ(DoImport("1ubi", 1), 0);
    EXPECT_EQ(DoImport("1abc", 18), 0);
    EXPECT_EQ(nbEmap, 1) << LastMessage();
    EXPECT_EQ(DoImport("evil", 18), 0);
    EXPECT_EQ(LastMessage(), "Error importing the map. It might not be  available.");
    EXPECT_EQ(nbEmap, 1);
}

// Every import asked for that does not come is said and counts as a failed transfer (a run
// without a screen then ends with status 1): the searches of the selection on a download
// server that hangs up, a remote alignment there, a compound and the results of a motif
// search the web services do not have, and a map in the CCP4 format, which no server gives.
// The searches of the selection and the remote alignment ended without a word, the compound
// and the motif results too, and every one of them with status 0. A transfer the user stopped
// with Esc is said and is no failure.
TEST_F(ImportTest, WhatIsAskedAndDoesNotComeIsAFailedTransfer) {
    LocalSocketServer hangsUp([](int) {});
    UseServer(hangsUp.Port());
    {
        LocalSocketServer structure(Answer(""));
        UseServer(structure.Port());
        ASSERT_EQ(DoImport("1ubi", 1), 0);
    }
    UseServer(hangsUp.Port());
    ASSERT_EQ(nbLayer, 0);
    currentControlLayer = 0;
    SelectFirst(10);
    const std::string base = "http://127.0.0.1:" + std::to_string(http_.Port());
    gPubChemBase = base;
    std::snprintf(kMotifServerBase, kServiceBaseLen, "%s/nothing", base.c_str());
    const struct {
        const char *what;
        i16 kind;
        const char *text;
        bool esc; // Esc typed before the transfer
        const char *said;
        bool failed;
    } cases[] = {
        {"a sub-sequence search", 16, "", false,
         "Sorry, the sub-sequence search could not be done.", true},
        {"a sequence search of the template library", 14, "", false,
         "Sorry, the sequence search could not be done.", true},
        {"a remote alignment over the download server", 19, "MAC ALIGN AA", false,
         "Sorry, the remote alignment could not be done.", true},
        {"a compound", 7, "2244", false, "Sorry, the compound 2244 could not be downloaded.", true},
        {"the results of a motif search", 20, "job9", false,
         "Sorry, the results of the motif search job9 could not be downloaded.", true},
        {"a map in the CCP4 format", 17, "1abc", false,
         "Sorry, CCP4 maps cannot be imported from a server: nothing was fetched for 1abc.", true},
        {"a sub-sequence search stopped with Esc", 16, "", true,
         "Sorry, the sub-sequence search could not be done.", false},
        {"a compound stopped with Esc", 7, "2244", true,
         "Sorry, the compound 2244 could not be downloaded.", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ClearFailedWrites();
        if (c.esc) PostEvent(kKeyDown, kEscapeCharCode);
        DoImport(c.text, c.kind);
        EXPECT_EQ(LastMessage(), c.said);
        EXPECT_EQ(AnyTransferFailed(), c.failed);
        EXPECT_FALSE(AnyWriteFailed());
    }
    EXPECT_EQ(nbLayer, 0);
    EXPECT_EQ(nbTextFiles, 0u);
}

} // namespace
} // namespace ormex::testing
