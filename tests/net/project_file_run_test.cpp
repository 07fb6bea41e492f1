// Headless runs of the whole program that send a modelling request for a raw sequence to the
// local stand-in of the modelling server (over TLS with a certificate made for the run): the
// replay logs in and names the project, whose file the program writes in usrstuff. When that
// file may not be written there (a folder stands at its name), the run says which file and
// why, sends nothing and ends with status 1, as a refused save does. It ended with 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "headless_child_run.h"
#include "local_servers.h"

namespace ormex::testing {
namespace {

class ProjectFileRun : public HeadlessChildRun {};

TEST_F(ProjectFileRun, ARefusedProjectFileEndsTheRunWithAFailureStatus) {
    const fs::path serving = home_ / "server";
    fs::create_directories(serving / "replies");
    ASSERT_TRUE(MakeCertificate(serving.string(), "server", true));
    const fs::path structure = home_ / "1ubi.pdb.gz";
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/1ubi.pdb.gz", structure);
    const fs::path sequence = home_ / "target.fasta";
    std::ofstream(sequence)
        << ">target\nMQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQ"
           "KESTLHLVLRLRGG\n";
    const fs::path script = home_ / "sequence.txt";
    std::ofstream(script) << "please do\nprint on stdout;\nopen seq \"" << sequence.string()
                          << "\";\nthank you\n";
    // KeldaModel > Request a model for the raw sequence: the password, then the title.
    const fs::path replay = home_ / "request.replay";
    std::ofstream(replay) << "wait 10\nmenu 134 32\nanswer dialog 302 set 4 \"s3cret&pw\" hit 1\n"
                             "answer dialog 300 set 4 \"My model\" hit 1\nwait 10\n";
    const fs::path project = home_ / "usrstuff" / "My_model.pdb";
    const struct {
        const char *what;
        bool folderAtTheName;
        int status;
    } cases[] = {
        {"the project file written and sent", false, 0},
        {"a folder at the project file's name", true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path log = serving / "requests.log";
        fs::remove(log);
        LocalHttpServer server;
        ASSERT_TRUE(server.Start((serving / "replies").string(), log.string(),
                                 (serving / "server.crt").string(),
                                 (serving / "server.key").string()));
        fs::remove_all(project);
        if (c.folderAtTheName) fs::create_directories(project);
        StartHeadless({"--replay", replay.string(), structure.string(), script.string()},
                      {"ORMEX_kModelServerBase=https://127.0.0.1:" + std::to_string(server.Port()),
                       "ORMEX_gHttpCABundle=" + (serving / "server.crt").string()});
        const int status = WaitForEnd();
        ASSERT_NE(status, -1) << "still running\n" << Output();
        EXPECT_EQ(status, c.status) << Output();
        const bool sent = ReadWhole(log.string()).find("name=\"title\"") != std::string::npos;
        EXPECT_EQ(sent, !c.folderAtTheName) << Output();
        if (c.folderAtTheName) {
            EXPECT_NE(Output().find("Cannot write the project file " + project.string() + ": "),
                      std::string::npos)
                << Output();
            EXPECT_TRUE(fs::is_directory(project));
        } else {
            EXPECT_NE(Output().find("Job has been submitted as Workunit 'P42'"), std::string::npos)
                << Output();
        }
        fs::remove(home_ / "usrstuff" / "Default.prf"); // the next case writes its own
    }
}

} // namespace
} // namespace ormex::testing
