// The request-form pages: places filled in order and escaped, the raw sequence in FASTA
// form, and the messages for missing pages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/fileutil.h"
#include "core/folders.h"
#include "core/write_failures.h"
#include "local_servers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "net/web_pages.h"
#include "other_users_link.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::testing {
namespace {

class WebPagesTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        dir_ = fs::temp_directory_path() / ("ormex_pages_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
    }
    void TearDown() override {
        ResetFolders();
        fs::remove_all(dir_);
        StartStateTest::TearDown();
    }
    std::string Fill(const std::string &templ, const std::vector<std::string> &values) {
        const std::string in = (dir_ / "t.htm").string(), out = (dir_ / "page.htm").string();
        std::ofstream(in) << templ;
        fs::remove(out);
        std::FILE *f = std::fopen(in.c_str(), "r");
        EXPECT_EQ(FillTemplateWith(out.c_str(), f, values), 0u);
        std::fclose(f);
        return ReadWhole(out);
    }
    // The template-search form (by default "<html>$ $</html>") in the _stuff_ folder (dir_).
    void UseTemplateForm(const std::string &form = "<html>$ $</html>\n") {
        SetFolderPath(kFolderStuff, dir_.c_str());
        gStuffParID = kFolderStuff;
        std::ofstream(dir_ / "KM_templ.htm") << form;
    }
    fs::path dir_;
};

TEST_F(WebPagesTest, PlacesAreFilledInOrderAndEscaped) {
    const std::vector<std::string> values = {"a&b", "<script>\"x\"</script>"};
    EXPECT_EQ(Fill("1:$ 2:$ 3:$.", values),
              "1:a&amp;b 2:&lt;script&gt;&quot;x&quot;&lt;/script&gt; 3:.");
    EXPECT_EQ(Fill("no places here\n", values), "no places here\n");
}

// The page is made anew: a link put at its name (the page is in usrstuff, a folder of the
// user's) is refused, and the file it points at is not written.
TEST_F(WebPagesTest, ALinkAtThePagesNameIsNotWrittenThrough) {
    const std::string in = (dir_ / "t.htm").string(), out = (dir_ / "page.htm").string();
    const fs::path victim = dir_ / "victim.txt";
    std::ofstream(in) << "page $\n";
    std::ofstream(victim) << "kept\n";
    fs::create_symlink(victim, out);
    std::FILE *f = std::fopen(in.c_str(), "r");
    ASSERT_NE(f, nullptr);
    ClearFailedWrites();
    EXPECT_EQ(FillTemplateWith(out.c_str(), f, {"x"}), 1u);
    std::fclose(f);
    EXPECT_TRUE(AnyWriteFailed()); // a headless run ends with status 1
    EXPECT_EQ(ReadWhole(victim.string()), "kept\n");
    EXPECT_TRUE(fs::is_symlink(out));
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_NE(headless::Messages().back().find("Cannot write temp. file " + out + ": "),
              std::string::npos)
        << headless::Messages().back();
}

TEST_F(WebPagesTest, TheTemplateSearchTakesTheServerAndTheRawSequence) {
    gNbNMR2Load = 1;
    gLoadRawSeqFlag = 1;
    const std::string fasta = std::string(ORMEX_FIXTURES) + "/../net/replies/P69905.fasta";
    ASSERT_EQ(LoadPdbLayers(fasta.c_str(), nullptr, 0), 1);
    gLoadRawSeqFlag = 0;
    ASSERT_TRUE(PDB[0].flags & kLayerRawSequence);
    std::snprintf(KM_Prefs->templateURL, sizeof KM_Prefs->templateURL, "https://t.example/s");
    UseTemplateForm("[$][$][$]");
    SetFolderPath(kFolderUsrStuff, dir_.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    ASSERT_EQ(SubmitTemplateRequest(), 0)
        << (headless::Messages().empty() ? "" : headless::Messages().back());
    const std::string page = ReadWhole((dir_ / "temp-000.htm").string());
    const std::string name = PDB[0].name;
    EXPECT_EQ(page, "[https://t.example/s][&gt;" + name +
                        "\nMVLSPADKTNVKAAWGKVGAHAGEYGAEALERMFLSFPTTKTYFPHFDLS\n"
                        "HGSAQVKGHGKKVADALTNAVAHVDDMPNALSALSDLHAHKLRVDPVNFK\n"
                        "LLSHCLLVTLAAHLPAEFTPAVHASLDKFLASVSTVLTSKYR\n][]");
}

TEST_F(WebPagesTest, MissingPagesNameTheFolderSearched) {
    SetFolderPath(kFolderStuff, dir_.c_str());
    gStuffParID = kFolderStuff;
    SetFolderPath(kFolderUsrStuff, dir_.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    EXPECT_NE(DoOpenWWW("missing.htm"), 0);
    EXPECT_NE(headless::Messages().back().find("\"missing.htm\" in the directory \"_stuff_\""),
              std::string::npos);
    EXPECT_NE(DoOpenWWW("user.htm"), 0);
    EXPECT_NE(headless::Messages().back().find("\"usrstuff\""), std::string::npos);
    std::ofstream(dir_ / "help.htm") << "<html></html>";
    EXPECT_EQ(DoOpenWWW("help.htm"), 0);
    EXPECT_EQ(SubmitTemplateRequest(), 1);
    EXPECT_EQ(headless::Messages().back(),
              "Cannot open Kelda-Model submission form: \"KM_templ.htm\"");
}

// usrstuff as another user's link to a folder of root's (a run as root with that user's home):
// the template request neither removes nor makes its page there, and says why.
TEST_F(WebPagesTest, ThePageIsNotMadeThroughAnotherUsersLinkToUsrstuff) {
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user is made by root only";
    UseTemplateForm();
    const fs::path link = dir_ / "usrstuff";
    MakeFolderBehindOthersLink(dir_ / "roots", "temp-000.htm", "root's page\n", link);
    SetFolderPath(kFolderUsrStuff, link.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    ClearFailedWrites();
    EXPECT_EQ(SubmitTemplateRequest(), 1);
    EXPECT_TRUE(AnyWriteFailed());
    EXPECT_EQ(headless::Messages().back(), "Cannot write temp. file " +
                                               (link / "temp-000.htm").string() +
                                               ": it is reached through the link " + link.string() +
                                               ", which is not the running user's own.");
    EXPECT_EQ(ReadWhole((dir_ / "roots/temp-000.htm").string()), "root's page\n");
}

// A run as root with a user's usrstuff: the page of the last request goes, and the new one is
// made the user's, as the program's other files there are, so the user's own request can
// remove it and make it anew.
TEST_F(WebPagesTest, ThePageARunAsRootMakesInAUsersUsrstuffIsThatUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "a folder of another user is given away by root only";
    UseTemplateForm();
    const fs::path usr = dir_ / "usrstuff";
    fs::create_directories(usr);
    std::ofstream(usr / "temp-000.htm") << "the last request\n";
    for (const fs::path &p : {usr, usr / "temp-000.htm"}) {
        ASSERT_EQ(chown(p.c_str(), kLinkOwner, kLinkOwner), 0);
    }
    SetFolderPath(kFolderUsrStuff, usr.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    std::snprintf(KM_Prefs->templateURL, sizeof KM_Prefs->templateURL, "https://t.example/s");
    EXPECT_EQ(SubmitTemplateRequest(), 0) << headless::Messages().back();
    EXPECT_EQ(ReadWhole((usr / "temp-000.htm").string()), "<html>https://t.example/s </html>\n");
    struct stat st {};
    ASSERT_EQ(lstat((usr / "temp-000.htm").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, kLinkOwner);
    EXPECT_EQ(st.st_gid, kLinkOwner);
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(usr))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"temp-000.htm"}) << "no staging file is left";
}

// The page of an earlier request that cannot be removed (a folder that holds a file stands at
// its name) leaves no room for the new one: said with the reason, a failed write (a headless
// run ends with status 1). It was not said at all. The template request's page (usrstuff) is
// removed as a file, the modelling request's (temp) as whatever stands there.
TEST_F(WebPagesTest, AnOldPageThatCannotBeRemovedIsAFailedWrite) {
    UseTemplateForm();
    std::ofstream(dir_ / "KM_req.htm") << "<html>$ $</html>\n";
    SetFolderPath(kFolderUsrStuff, dir_.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    const struct {
        const char *page;
        i32 (*submit)();
        int error;
    } cases[] = {
        {"temp-000.htm", &SubmitTemplateRequest, EISDIR},
        {"KeldaModelRequest-000.htm", &SubmitModelRequest, ENOTEMPTY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        const fs::path page = dir_ / c.page;
        fs::create_directories(page);
        std::ofstream(page / "inside.txt") << "inside\n";
        ClearFailedWrites();
        EXPECT_EQ(c.submit(), 1);
        ASSERT_FALSE(headless::Messages().empty());
        EXPECT_EQ(headless::Messages().back(),
                  "Cannot write temp. file " + page.string() + ": " + std::strerror(c.error) + ".");
        EXPECT_TRUE(AnyWriteFailed());
        EXPECT_EQ(ReadWhole((page / "inside.txt").string()), "inside\n");
    }
}

} // namespace
} // namespace ormex::testing
