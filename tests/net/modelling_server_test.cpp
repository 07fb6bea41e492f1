// The modelling and motif servers against the local stand-in over TLS with a certificate
// made for the run: login with the password kept in memory only, an expired token and one
// automatic re-login, job registration and polling (a job that finishes when the server says so, a
// failed job), a modelling request and its result copied into the job's layer, the motif
// search, and the replies and ids that are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "align/columns.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/write_failures.h"
#include "dialogs/entry_dialogs.h"
#include "local_servers.h"
#include "model/layers.h"
#include "model/mol_reader.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "net/compound_fetch.h"
#include "net/http_transfer.h"
#include "net/import.h"
#include "net/modelling_server.h"
#include "net/net_dialogs.h"
#include "net/web_pages.h"
#include "platform/headless/headless.h"
#include "prefs/prefs.h"
#include "read_file.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::testing {
namespace {

using headless::DialogStep;

const char *kPassword = "s3cret&pw";

class ModellingServerTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        dir_ = fs::temp_directory_path() / ("ormex_model_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        for (const char *sub : {"download", "usrstuff", "replies"})
            fs::create_directories(dir_ / sub);
        std::ofstream(dir_ / "replies" / "model_P42.pdb")
            << "REMARK model\n"
               "ATOM      1  N   MET A   1      12.500   6.250  -3.750  1.00  0.00           N\n"
               "ATOM      2  N   MET A  99      1.000   1.000   1.000  1.00  0.00           N\n";
        SetFolderPath(kFolderDownload, (dir_ / "download").c_str());
        gDownloadParID = kFolderDownload;
        SetFolderPath(kFolderUsrStuff, (dir_ / "usrstuff").c_str());
        gUsrStuffParID = kFolderUsrStuff;
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        gNbNMR2Load = 1;
        ASSERT_TRUE(MakeCertificate(dir_.string(), "server", true));
        log_ = (dir_ / "requests.log").string();
        ASSERT_TRUE(server_.Start((dir_ / "replies").string(), log_, (dir_ / "server.crt").string(),
                                  (dir_ / "server.key").string()));
        base_ = "https://127.0.0.1:" + std::to_string(server_.Port());
        for (char *s : {kModelServerBase, kMotifServerBase})
            std::snprintf(s, kServiceBaseLen, "%s", base_.c_str());
        std::snprintf(gHttpCABundle, kServiceBaseLen, "%s", (dir_ / "server.crt").c_str());
        std::snprintf(KM_Prefs->email, sizeof KM_Prefs->email, "someone@example.org");
        std::snprintf(KM_Prefs->submitURL, sizeof KM_Prefs->submitURL, "%s/submit", base_.c_str());
        for (RemoteJobRecord &r : KM_submitted)
            r = RemoteJobRecord{{}, 0, kRemoteJobFree, 0};
    }
    void TearDown() override {
        server_.Stop();
        ResetFolders();
        fs::remove_all(dir_);
        StartStateTest::TearDown();
    }
    static void AnswerPassword(const char *password) {
        headless::AnswerDialog(kPasswordDialog,
                               {DialogStep::SetText(4, password), DialogStep::Hit(1)});
    }
    // Two copies of 1ubi: layer 0 the template, layer 1 (current) the one to model.
    void LoadTemplateAndTarget() {
        const std::string ubi = (dir_ / "1ubi.pdb").string();
        {
            const std::string text =
                testing_util::ReadGzipped(std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz");
            ASSERT_FALSE(text.empty());
            std::ofstream(ubi, std::ios::binary) << text;
        }
        ASSERT_EQ(LoadPdbLayers(ubi.c_str(), nullptr, 0), 1);
        ASSERT_EQ(LoadPdbLayers(ubi.c_str(), nullptr, 0), 1);
        PDB[0].flags |= kLayerTemplate;
        currentControlLayer = 1;
    }

    void LogIn() {
        AnswerPassword(kPassword);
        ASSERT_EQ(DoKeldaModelLogin(), 0) << LastMessage();
    }
    static std::string LastMessage() {
        return headless::Messages().empty() ? "" : headless::Messages().back();
    }
    // Makes the server forget the current token, as after a session time-out.
    void Expire() {
        HttpRequest r;
        r.url = base_ + "/workspace/index.php?expire=1";
        MemoryChunk c;
        HttpToMemory(r, &c);
        std::free(c.data);
    }
    static int Registered() {
        int n = 0;
        for (const RemoteJobRecord &r : KM_submitted)
            n += r.layer != kRemoteJobFree;
        return n;
    }

    fs::path dir_;
    std::string log_, base_;
    LocalHttpServer server_;
};

TEST_F(ModellingServerTest, TheLoginKeepsPasswordAndTokenInMemoryOnly) {
    LogIn();
    EXPECT_STREQ(KM_Prefs->token, "TK0001");
    EXPECT_STREQ(KM_Prefs->password, kPassword);
    // The body carried the password encoded, so that its '&' stayed part of it.
    EXPECT_NE(ReadWhole(log_).find("password=s3cret%26pw"), std::string::npos);
    // Neither is written to the preferences file nor shown.
    const std::string prefs = (dir_ / "saved.prf").string();
    ASSERT_EQ(DoSavePrefs(prefs.c_str()), 0u);
    const std::string text = ReadWhole(prefs);
    EXPECT_EQ(text.find(kPassword), std::string::npos);
    EXPECT_EQ(text.find("TK0001"), std::string::npos);
    for (const std::string &m : headless::Messages())
        EXPECT_EQ(m.find(kPassword), std::string::npos) << m;
}

TEST_F(ModellingServerTest, ARefusedPasswordIsForgotten) {
    AnswerPassword("wrong");
    EXPECT_EQ(DoKeldaModelLogin(), 1);
    EXPECT_STREQ(KM_Prefs->token, "TOKEN");
    EXPECT_STREQ(KM_Prefs->password, "");
    EXPECT_EQ(LastMessage().rfind("Login failed: password has not been accepted.", 0), 0u);
}

TEST_F(ModellingServerTest, APasswordGoesOnlyToAnEncryptedServer) {
    std::snprintf(kModelServerBase, kServiceBaseLen, "http://127.0.0.1:%d", server_.Port());
    AnswerPassword(kPassword);
    EXPECT_EQ(DoKeldaModelLogin(), 1);
    EXPECT_NE(LastMessage().find("https://"), std::string::npos);
    EXPECT_EQ(ReadWhole(log_), "");
}

TEST_F(ModellingServerTest, WithoutEmailNothingIsSent) {
    KM_Prefs->email[0] = 0;
    EXPECT_EQ(DoKeldaModelLogin(), 1);
    EXPECT_EQ(LastMessage().rfind("Please ensure that both your email", 0), 0u);
    EXPECT_EQ(DoKeldaModelPoll(nullptr, nullptr), 1);
    EXPECT_EQ(ReadWhole(log_), "");
}

TEST_F(ModellingServerTest, AnExpiredTokenIsRenewedOnce) {
    LogIn();
    Expire();
    char status[64] = {};
    EXPECT_EQ(DoKeldaModelPoll(nullptr, status), 0);
    EXPECT_STREQ(status, "Ready");
    EXPECT_STREQ(KM_Prefs->token, "TK0002");
    // A password the server no longer takes: one re-login, then the poll fails.
    Expire();
    std::snprintf(KM_Prefs->password, sizeof KM_Prefs->password, "changed");
    EXPECT_EQ(DoKeldaModelPoll(nullptr, status), 1);
    size_t logins = 0;
    const std::string log = ReadWhole(log_);
    for (size_t at = log.find("account_login2"); at != std::string::npos;
         at = log.find("account_login2", at + 1))
        ++logins;
    EXPECT_EQ(logins, 3u);
}

TEST_F(ModellingServerTest, ATemplateSearchFinishesWhenTheServerSaysSo) {
    LogIn();
    RegisterKeldamodelWorkidTracking("job3", "target", 0, 25);
    RegisterKeldamodelWorkidTracking("failed1", "other", 0, 25);
    ASSERT_EQ(Registered(), 2);
    const std::string page = (dir_ / "download" / "job3.txt").string();
    // The server answers "running" to the first two requests about the job and "OK" from the
    // third; each poll asks twice (the status, then the page), so the second poll finishes it.
    DoKeldaModelJobMenu(3, 0);
    EXPECT_EQ(KM_submitted[0].status, 1);
    EXPECT_FALSE(fs::exists(page)); // a running job's page is never stored
    DoKeldaModelJobMenu(3, 0);
    EXPECT_EQ(KM_submitted[0].status, 0);
    EXPECT_NE(ReadWhole(page).find("Template hits for job3"), std::string::npos);
    // A failed job's page is stored, but the job is not finished (its status is not "OK").
    DoKeldaModelJobMenu(4, 0);
    EXPECT_EQ(KM_submitted[1].status, 1);
    EXPECT_TRUE(fs::exists(dir_ / "download" / "failed1.txt"));
}

TEST_F(ModellingServerTest, AModellingRequestAndItsResultInTheJobsLayer) {
    ASSERT_NO_FATAL_FAILURE(LoadTemplateAndTarget());
    LogIn();
    headless::AnswerDialog(kGetStringDialog,
                           {DialogStep::SetText(4, "My model #2"), DialogStep::Hit(1)});
    SubmitModelRequestForCurrentLayer();
    ASSERT_EQ(Registered(), 1) << LastMessage();
    EXPECT_STREQ(KM_submitted[0].workUnit, "P42");
    EXPECT_EQ(KM_submitted[0].kind, 26u);
    EXPECT_EQ(KM_submitted[0].layer, 1);
    EXPECT_TRUE(fs::exists(dir_ / "usrstuff" / "My_model__2.pdb"));
    EXPECT_NE(ReadWhole(log_).find("name=\"title\"\r\n\r\nMy model #2\r\n"), std::string::npos);

    // The result goes into the layer the job was submitted for, not the current one.
    currentControlLayer = 0;
    const f64 before0[3] = {PDB[0].groups[0]->coords()[0][0], PDB[0].groups[0]->coords()[0][1],
                            PDB[0].groups[0]->coords()[0][2]};
    headless::AnswerAlert(1); // replace the coordinates
    DoKeldaModelJobMenu(3, 1);
    EXPECT_EQ(KM_submitted[0].status, 0);
    const f64 *n1 = PDB[1].groups[0]->coords()[0];
    EXPECT_DOUBLE_EQ(n1[0], 12.5);
    EXPECT_DOUBLE_EQ(n1[1], 6.25);
    EXPECT_DOUBLE_EQ(n1[2], -3.75);
    EXPECT_DOUBLE_EQ(PDB[0].groups[0]->coords()[0][0], before0[0]);
    EXPECT_DOUBLE_EQ(PDB[0].groups[0]->coords()[0][2], before0[2]);

    // A reply without a project id is a failed submission: nothing is registered.
    headless::AnswerDialog(kGetStringDialog, {DialogStep::SetText(4, "noid"), DialogStep::Hit(1)});
    currentControlLayer = 1;
    SubmitModelRequestForCurrentLayer();
    EXPECT_EQ(LastMessage(), "Submission failed");
    EXPECT_EQ(Registered(), 1);
}

// What is asked of the modelling and motif servers and does not come is said and counts as a
// failed transfer (a run without a screen then ends with status 1): a refused password, a
// server that does not answer the status request before a fetch, the results of a job the user
// chose in the jobs menu, a motif search that is not taken. The server's word that a job is
// still running is said and is no failure, and the periodic check of the jobs says nothing.
// The failures were said with status 0, or not at all (the status request before a fetch, a
// job's results asked for, the motif search).
TEST_F(ModellingServerTest, WhatTheServersDoNotGiveIsAFailedTransfer) {
    const std::string motif = (dir_ / "triad.motif").string();
    std::ofstream(motif) << "#SEARCH3D\nGROUP 0 S *\n# END\n";
    const std::string away = "https://127.0.0.1:1";
    const struct {
        const char *what;
        bool reachable;  // the servers answer (else nothing listens at their address)
        const char *job; // a job of the template search followed first ("" none)
        std::function<void()> ask;
        const char *said; // the start of the last message ("" none)
        bool failed;
    } cases[] = {
        {"a refused password", true, "",
         [] {
             AnswerPassword("wrong");
             DoKeldaModelLogin();
         },
         "Login failed: password has not been accepted.", true},
        {"template-search results of a job still running", true, "",
         [] { ImportTemplateSearchResults("job5"); }, "Blast is still running", false},
        {"results of a project still running", true, "", [] { ImportModellingResults("P7"); },
         "The results of project P7 are not available yet.", false},
        {"template-search results from a server that does not answer", false, "",
         [] { ImportTemplateSearchResults("job6"); },
         "Sorry, the modelling server did not answer: nothing was asked of it.", true},
        {"results of a job chosen in the jobs menu", false, "job7",
         [] { DoKeldaModelJobMenu(3, 1); },
         "Sorry, the results of job job7 could not be downloaded.", true},
        {"results of a job at the periodic check", false, "job8", [] { DoKeldaModelJobMenu(3, 0); },
         "", false},
        {"a motif search", false, "", [&] { DoSubmitSearch3D(motif.c_str(), 12); },
         "Sorry, the motif search could not be submitted.", true},
    };
    LogIn();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (RemoteJobRecord &r : KM_submitted)
            r = RemoteJobRecord{{}, 0, kRemoteJobFree, 0};
        for (char *b : {kModelServerBase, kMotifServerBase})
            std::snprintf(b, kServiceBaseLen, "%s", c.reachable ? base_.c_str() : away.c_str());
        if (!KM_Prefs->password[0]) LogIn();
        if (c.job[0]) RegisterKeldamodelWorkidTracking(c.job, "target", 0, 25);
        ClearFailedWrites();
        const std::size_t shown = headless::Messages().size();
        c.ask();
        if (c.said[0]) {
            EXPECT_EQ(LastMessage().rfind(c.said, 0), 0u) << LastMessage();
        } else {
            EXPECT_EQ(headless::Messages().size(), shown) << LastMessage();
        }
        EXPECT_EQ(AnyTransferFailed(), c.failed);
    }
}

// The project file of a submission is named by the program (usrstuff and the title): a link
// there to what the run may not replace (another user's file outside the folder, a folder, a
// named pipe) is refused with the file and the reason, nothing is written or sent, and what
// the link leads to stays byte for byte with its mode and owner.
TEST_F(ModellingServerTest, TheProjectFileIsWrittenOnlyWhereTheProgramMayReplaceIt) {
    ASSERT_NO_FATAL_FAILURE(LoadTemplateAndTarget());
    LogIn();
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directories(elsewhere);
    struct Target {
        const char *what;
        std::function<fs::path()> make;
        const char *reason;
        bool rootOnly;
    };
    const std::vector<Target> targets = {
        {"another user's file",
         [&] {
             const fs::path p = elsewhere / "theirs.pdb";
             std::ofstream(p) << "another user's own text\n";
             EXPECT_EQ(chown(p.c_str(), 65534, 65534), 0);
             EXPECT_EQ(chmod(p.c_str(), 0640), 0);
             return p;
         },
         "to a file that is not the running user's own", true},
        {"a folder",
         [&] {
             fs::create_directories(elsewhere / "folder");
             std::ofstream(elsewhere / "folder" / "inside.txt") << "inside\n";
             return elsewhere / "folder";
         },
         "to something that is not a regular file", false},
        {"a named pipe",
         [&] {
             EXPECT_EQ(mkfifo((elsewhere / "pipe").c_str(), 0600), 0);
             return elsewhere / "pipe";
         },
         "to something that is not a regular file", false},
    };
    const auto look = [](const fs::path &p) {
        struct stat st {};
        EXPECT_EQ(lstat(p.c_str(), &st), 0);
        std::string text = fs::is_regular_file(p) ? ReadWhole(p.string()) : "";
        if (fs::is_directory(p))
            for (const auto &e : fs::directory_iterator(p))
                text += e.path().filename().string() + "=" + ReadWhole(e.path().string());
        return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + ":" +
               std::to_string(st.st_mode) + ":" + text;
    };
    for (const Target &t : targets) {
        SCOPED_TRACE(t.what);
        if (t.rootOnly && geteuid() != 0) continue;
        const fs::path target = t.make();
        const fs::path link = dir_ / "usrstuff" / "My_model.pdb";
        fs::create_symlink(target, link);
        const std::string before = look(target);
        headless::AnswerDialog(kGetStringDialog,
                               {DialogStep::SetText(4, "My model"), DialogStep::Hit(1)});
        SubmitModelRequestForCurrentLayer();
        EXPECT_EQ(Registered(), 0);
        EXPECT_EQ(ReadWhole(log_).find("name=\"title\""), std::string::npos);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(look(target), before);
        EXPECT_NE(LastMessage().find(link.string() + ": it leads to " + target.string()),
                  std::string::npos)
            << LastMessage();
        EXPECT_NE(LastMessage().find(t.reason), std::string::npos) << LastMessage();
        fs::remove(link);
        fs::remove_all(target);
    }
    // The running user's own file outside, through the user's own link: written.
    const fs::path mine = elsewhere / "mine.pdb";
    std::ofstream(mine) << "old\n";
    fs::create_symlink(mine, dir_ / "usrstuff" / "My_model.pdb");
    headless::AnswerDialog(kGetStringDialog,
                           {DialogStep::SetText(4, "My model"), DialogStep::Hit(1)});
    SubmitModelRequestForCurrentLayer();
    EXPECT_EQ(Registered(), 1) << LastMessage();
    if (geteuid() != 0) GTEST_SKIP() << "another user's file needs a run as root";
}

// A run as root with a user's usrstuff: the project file it makes there is the user's, as the
// program's other files there are; one that was there keeps its owner.
TEST_F(ModellingServerTest, TheProjectFileARunAsRootMakesInAUsersUsrstuffIsThatUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "a folder of another user is given away by root only";
    constexpr uid_t kUser = 65534;
    const fs::path usr = dir_ / "usrstuff";
    ASSERT_EQ(chown(usr.c_str(), kUser, kUser), 0);
    ASSERT_NO_FATAL_FAILURE(LoadTemplateAndTarget());
    LogIn();
    for (const char *round : {"made", "replaced"}) {
        SCOPED_TRACE(round);
        headless::AnswerDialog(kGetStringDialog,
                               {DialogStep::SetText(4, "My model"), DialogStep::Hit(1)});
        SubmitModelRequestForCurrentLayer();
        struct stat st {};
        ASSERT_EQ(lstat((usr / "My_model.pdb").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, kUser);
        EXPECT_EQ(st.st_gid, kUser);
        EXPECT_NE(ReadWhole((usr / "My_model.pdb").string()).find("ATOM"), std::string::npos);
    }
    EXPECT_EQ(Registered(), 2) << LastMessage();
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(usr))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"My_model.pdb"}) << "no staging file is left";
}

TEST_F(ModellingServerTest, JobIdsThatCannotNameAFileAreNotFollowed) {
    for (const char *bad :
         {"", "../x", "a/b", "c:d", "...", "0123456789012345678901234567890123"}) {
        RegisterKeldamodelWorkidTracking(bad, "t", 0, 26);
        EXPECT_EQ(Registered(), 0) << bad;
        EXPECT_NE(LastMessage().find("cannot be followed"), std::string::npos) << bad;
    }
    for (int i = 0; i < kRemoteJobSlots; ++i)
        RegisterKeldamodelWorkidTracking(("j" + std::to_string(i)).c_str(), "t", 0, 25);
    EXPECT_EQ(Registered(), kRemoteJobSlots);
    RegisterKeldamodelWorkidTracking("one-more", "t", 0, 25);
    EXPECT_EQ(Registered(), kRemoteJobSlots);
    EXPECT_NE(LastMessage().find("is full"), std::string::npos);
}

TEST_F(ModellingServerTest, CoordinatesAreCopiedByChainResidueAndName) {
    const std::string ubi = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    SetFolderPath(kFolderTemp, dir_.c_str());
    ASSERT_EQ(LoadPdbLayers(ubi.c_str(), nullptr, 0), 1);
    const f64 ca[3] = {PDB[0].groups[0]->coords()[1][0], PDB[0].groups[0]->coords()[1][1],
                       PDB[0].groups[0]->coords()[1][2]};
    DoReplaceCoordinatesFromPDB(0,
                                "ATOM      1  N   MET A   1      12.500   6.250  -3.750  1.00\n"
                                "ATOM      2  N   MET A  99       1.000   1.000   1.000  1.00\n"
                                "ATOM      3  N   MET B   1       2.000   2.000   2.000  1.00\n");
    EXPECT_DOUBLE_EQ(PDB[0].groups[0]->coords()[0][0], 12.5);
    EXPECT_DOUBLE_EQ(PDB[0].groups[0]->coords()[0][1], 6.25);
    EXPECT_DOUBLE_EQ(PDB[0].groups[0]->coords()[1][0], ca[0]); // CA untouched
    EXPECT_DOUBLE_EQ(PDB[0].groups[0]->coords()[1][2], ca[2]);
    // Each coordinate from its own columns, as the PDB reader reads them: a field that is not
    // one number, or the format's mark of an unknown position, moves no atom; a residue
    // number from 10000 stands in hybrid-36.
    const f64 *c = PDB[0].groups[0]->coords()[2];
    const f64 before[3] = {c[0], c[1], c[2]};
    DoReplaceCoordinatesFromPDB(0,
                                "ATOM      3  C   MET A   1      12.5ab   6.250  -3.750  1.00\n"
                                "ATOM      3  C   MET A   1    9999.999   6.250  -3.750  1.00\n"
                                "ATOM      3  C   MET A   1    1000.000   1.0 2  -3.750  1.00\n");
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(c[k], before[k]) << k;
    std::snprintf(PDB[0].groups[1]->resNum, sizeof PDB[0].groups[1]->resNum, "%-4d", 10000);
    DoReplaceCoordinatesFromPDB(0,
                                "ATOM     20  CA  GLN AA000    1000.000-999.9999999.980  1.00\n");
    EXPECT_DOUBLE_EQ(PDB[0].groups[1]->coords()[1][0], 1000.0);
    EXPECT_DOUBLE_EQ(PDB[0].groups[1]->coords()[1][1], -999.999);
    EXPECT_DOUBLE_EQ(PDB[0].groups[1]->coords()[1][2], 9999.98);
}

TEST_F(ModellingServerTest, AMotifSearchIsSubmittedAndFollowed) {
    const std::string motif = (dir_ / "triad.motif").string();
    std::ofstream(motif)
        << "#SEARCH3D\nGROUP 0 S *\nGROUP 1 H *\n# d\nDIST 0 OG 1 NE2 2 3 4\n# END\n";
    ASSERT_EQ(DoSubmitSearch3D(motif.c_str(), 12), 0u);
    EXPECT_NE(LastMessage().find("ID is '12345'"), std::string::npos);
    const std::string log = ReadWhole(log_);
    EXPECT_NE(log.find("name=\"f_name\"\r\n\r\nanonymous"), std::string::npos);
    EXPECT_NE(log.find("name=\"processID\"\r\n\r\n12"), std::string::npos);
    ASSERT_EQ(Registered(), 1);
    EXPECT_EQ(KM_submitted[0].kind, 20u);
    DoKeldaModelJobMenu(3, 0); // "Queued": not finished
    EXPECT_EQ(KM_submitted[0].status, 1);
    DoKeldaModelJobMenu(3, 0); // "Done."
    EXPECT_EQ(KM_submitted[0].status, 0);
}

// The remote alignment of the selected columns: the section of every layer is posted to the
// alignment service, whose answer (here every record one column longer, a gap before the first
// record's letters and after the second's) is read into the alignment; the columns after the
// section move right by the one column the answer added.
TEST_F(ModellingServerTest, ARemoteAlignmentPostsTheSectionAndAppliesTheAnswer) {
    const std::string ubi = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_EQ(LoadPdbLayers(ubi.c_str(), nullptr, 0), 1);
    ASSERT_EQ(LoadPdbLayers(ubi.c_str(), nullptr, 0), 1);
    std::vector<std::vector<u16>> before(2);
    for (i16 l = 0; l < 2; ++l) {
        ResetAlignPos(l); // as a load gives them: one column per residue
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            before[l].push_back(PDB[l].groups[g]->alignColumn);
        ASSERT_EQ(before[l][2], 2) << "columns follow the residues";
        for (u32 g : {2, 3, 4})
            PDB[l].groups[g]->flags |= kGroupSelected;
    }
    const u16 length = PDB[0].alignLength;
    DoRemoteAlignSelection();

    // 1ubi begins MQIFVKT: columns 2 to 4 hold IFV in both layers.
    const std::string name = PDB[0].name;
    const std::string section = ">0 2 4 " + name + "\nIFV\n>1 2 4 " + name + "\nIFV\n";
    EXPECT_EQ(ReadWhole((dir_ / "AlignSelection.txt").string()), section);
    const std::string log = ReadWhole(log_);
    EXPECT_NE(log.find("POST /cgi-bin/align.cgi\n"), std::string::npos) << log;
    EXPECT_NE(log.find("name=\"fasta\"; filename=\"AlignSelection.txt\"\r\nContent-Type: "
                       "text/text\r\n\r\n" +
                       section + "\r\n--"),
              std::string::npos)
        << log;
    EXPECT_EQ(ReadWhole((dir_ / "AlignSelectionResult.txt").string()),
              ">0 2 4\n-IFV\n>1 2 4\nIFV-\n");
    for (i16 l = 0; l < 2; ++l)
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            const u16 want = g < 2   ? before[l][g]
                             : g < 5 ? static_cast<u16>(before[l][g] + (l == 0 ? 1 : 0))
                                     : static_cast<u16>(before[l][g] + 1);
            EXPECT_EQ(PDB[l].groups[g]->alignColumn, want) << "layer " << l << " group " << g;
        }
    EXPECT_EQ(PDB[0].alignLength, length + 1);

    // A service that cannot be reached is said as a failed transfer, and nothing is read: the
    // answer of the request before, still in its file, is not applied again, and the
    // alignment stays as it is.
    std::snprintf(kMotifServerBase, kServiceBaseLen, "https://127.0.0.1:1");
    std::vector<u16> now;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        now.push_back(PDB[0].groups[g]->alignColumn);
    ClearFailedWrites();
    EXPECT_EQ(DoSubmitRemoteAlignSelection((dir_ / "AlignSelection.txt").c_str()), 1u);
    EXPECT_EQ(LastMessage(),
              "Sorry, the remote alignment could not be done: no answer came from the aligner.");
    EXPECT_TRUE(AnyTransferFailed());
    EXPECT_EQ(ReadWhole((dir_ / "AlignSelectionResult.txt").string()),
              ">0 2 4\n-IFV\n>1 2 4\nIFV-\n");
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        EXPECT_EQ(PDB[0].groups[g]->alignColumn, now[g]);
    EXPECT_EQ(PDB[0].alignLength, length + 1);
}

// The value of the form field `name` of a page: the text of its value="..." attribute with the
// HTML character references read back.
std::string FieldValue(const std::string &page, const std::string &name) {
    const std::size_t at = page.find("name=\"" + name + "\"");
    if (at == std::string::npos) return "<no field " + name + ">";
    const std::size_t v = page.find("value=\"", at) + 7;
    std::string raw = page.substr(v, page.find('"', v) - v), out;
    const std::pair<const char *, char> refs[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    for (std::size_t k = 0; k < raw.size();) {
        bool done = false;
        for (const auto &[ref, c] : refs)
            if (raw.compare(k, std::strlen(ref), ref) == 0) {
                out += c;
                k += std::strlen(ref);
                done = true;
                break;
            }
        if (!done) out += raw[k++];
    }
    return out;
}

// The modelling request page: the shipped form filled in order with the submission address,
// the e-mail, the user name, the raw sequence's layer name and twice the project file (every
// layer), each escaped; the page goes to the browser. Sent as a browser sends it, the form
// reaches the submission address (the local server) with its fields and the project file.
TEST_F(ModellingServerTest, TheModellingRequestPageSubmitsItsFieldsAndProject) {
    gLoadRawSeqFlag = 1;
    const std::string fasta = std::string(ORMEX_FIXTURES) + "/../net/replies/P69905.fasta";
    ASSERT_EQ(LoadPdbLayers(fasta.c_str(), nullptr, 0), 1);
    gLoadRawSeqFlag = 0;
    const std::string ubi = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_EQ(LoadPdbLayers(ubi.c_str(), nullptr, 0), 1);
    std::snprintf(KM_Prefs->userName, sizeof KM_Prefs->userName, "Ann <&> O'Neil");
    const std::string page = (dir_ / "KeldaModelRequest-000.htm").string();
    const std::string project = (dir_ / "KeldaModelRequest-000.orx").string();
    std::ofstream(page) << "an earlier request";

    const std::string stuff = std::string(ORMEX_BIN_DIR) + "/_stuff_";
    SetFolderPath(kFolderStuff, stuff.c_str());
    gStuffParID = kFolderStuff;
    ASSERT_EQ(SubmitModelRequest(), 0) << LastMessage();
    ASSERT_FALSE(headless::OpenedInDesktop().empty());
    EXPECT_EQ(headless::OpenedInDesktop().back(), page);
    const std::string text = ReadWhole(page);
    std::string expected = ReadWhole(stuff + "/KM_req.htm");
    const std::string values[] = {base_ + "/submit",
                                  "someone@example.org",
                                  "Ann &lt;&amp;&gt; O&#39;Neil",
                                  PDB[0].name,
                                  project,
                                  project};
    std::size_t next = 0;
    for (std::size_t k = expected.find('$'); k != std::string::npos; k = expected.find('$', k)) {
        const std::string v = next < std::size(values) ? values[next] : "";
        expected.replace(k, 1, v);
        k += v.size();
        ++next;
    }
    EXPECT_EQ(next, 6u) << "the form has six places";
    EXPECT_EQ(text, expected);
    // The project file holds both layers.
    EXPECT_EQ(LoadPdbLayers(project.c_str(), nullptr, 0), 2);

    // What a browser sends: the form's fields to its action, the project file as the upload.
    const std::size_t action = text.find("action=\"") + 8;
    HttpRequest post;
    post.url = text.substr(action, text.find('"', action) - action);
    EXPECT_EQ(post.url, base_ + "/submit");
    for (const char *field : {"email", "user", "target", "projectpath"})
        post.form.push_back({field, FieldValue(text, field), ""});
    post.form.push_back({"project", "", FieldValue(text, "projectpath")});
    MemoryChunk reply;
    EXPECT_EQ(HttpToMemory(post, &reply).result, kHttpDone);
    EXPECT_EQ(std::string(reply.data, reply.size), "<html>request received</html>");
    std::free(reply.data);
    const std::string log = ReadWhole(log_);
    EXPECT_NE(log.find("name=\"user\"\r\n\r\nAnn <&> O'Neil\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("name=\"target\"\r\n\r\n" + std::string(PDB[0].name) + "\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("filename=\"KeldaModelRequest-000.orx\""), std::string::npos);
    EXPECT_NE(log.find(ReadWhole(project)), std::string::npos) << "the whole project is sent";
}

// An answer file that cannot be made is not read at all: an answer of an earlier request that
// may still lie there is never applied, and the submission still answers 1. The one message
// is the refusal of the answer's file, naming it and why.
TEST_F(ModellingServerTest, ARemoteAlignmentWhoseAnswerCannotBeMadeReadsNothing) {
    const std::string section = (dir_ / "AlignSelection.txt").string();
    const std::string answer = (dir_ / "AlignSelectionResult.txt").string();
    std::ofstream(section) << ">0 0 3\nACDE\n";
    std::snprintf(kMotifServerBase, kServiceBaseLen, "https://127.0.0.1:1");
    fs::create_directory(answer);
    const std::size_t shown = headless::Messages().size();
    EXPECT_EQ(DoSubmitRemoteAlignSelection(section.c_str()), 1u);
    EXPECT_EQ(headless::Messages().size(), shown + 1) << LastMessage();
    EXPECT_EQ(LastMessage(), "Cannot store the download in " + answer + ": it is a folder.");
}

TEST_F(ModellingServerTest, ACompoundIsMinimisedByTheServiceAndAppended) {
    std::snprintf(kProdrgBase, kServiceBaseLen, "%s", base_.c_str());
    const std::string mol = std::string(ORMEX_FIXTURES) + "/compounds/small01.mol";
    fs::copy_file(mol, dir_ / "replies" / "DRGFIN.MOL");
    ASSERT_EQ(Load_mol(0, mol.c_str(), nullptr, 1, 1), 0);
    nbLayer = 0;
    currentControlLayer = 0;
    const u16 before = PDB[0].nbGroups;
    ASSERT_EQ(Make3DfromSDF(0, 0), 0) << LastMessage();
    EXPECT_EQ(PDB[0].nbGroups, before + 1);
    const std::string log = ReadWhole(log_);
    // The MOL block went as one encoded form value.
    EXPECT_NE(log.find("POST /cgi-bin/prodrg_beta\ncoords="), std::string::npos);
    EXPECT_NE(log.find("V2000%0A"), std::string::npos);
    EXPECT_NE(log.find("&clax_chir=&clax_cha=VAC&clax_em=EM&clax_ff=FF=gro96pd"),
              std::string::npos);
}

TEST_F(ModellingServerTest, TheModelServerDialogStoresOnOkOnly) {
    headless::AnswerDialog(kModelServerDialog,
                           {DialogStep::SetText(6, "me"), DialogStep::SetText(7, "me@example.org"),
                            DialogStep::Hit(8), DialogStep::Hit(1)});
    const u8 option = KM_Prefs->dialogOption;
    DoKeldaModelPrefsDlog();
    EXPECT_STREQ(KM_Prefs->userName, "me");
    EXPECT_STREQ(KM_Prefs->email, "me@example.org");
    EXPECT_EQ(KM_Prefs->dialogOption, option ? 0 : 1);
    headless::AnswerDialog(kModelServerDialog,
                           {DialogStep::SetText(6, "other"), DialogStep::Hit(2)});
    DoKeldaModelPrefsDlog();
    EXPECT_STREQ(KM_Prefs->userName, "me");
}

} // namespace
} // namespace ormex::testing
