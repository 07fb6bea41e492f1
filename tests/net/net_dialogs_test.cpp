// The network dialog and the Import window through the headless back end: every field
// stored on OK, nothing on Cancel, ports out of range refused, and the kinds the Import
// window answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fileutil.h"
#include "net/net_dialogs.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

using headless::DialogStep;

class NetDialogsTest : public StartStateTest {};

TEST_F(NetDialogsTest, OkStoresEveryFieldAndCancelNone) {
    const std::string host40(40, 'h');
    headless::AnswerDialog(
        kNetworkDialog, {DialogStep::SetText(4, host40), DialogStep::SetText(5, "2700"),
                         DialogStep::SetText(6, "/data/pdb"), DialogStep::SetText(14, "10.0.0.2"),
                         DialogStep::SetText(15, "0"), DialogStep::Hit(1)});
    EXPECT_EQ(DoNetworkDlog(), 0);
    EXPECT_EQ(std::string(gSocketInfo.host), host40.substr(0, 31));
    EXPECT_EQ(gSocketInfo.port, 2700);
    EXPECT_STREQ(ORMEX_PDB_PATH, "/data/pdb");
    EXPECT_STREQ(gSocketInfo2.host, "10.0.0.2");
    EXPECT_EQ(gSocketInfo2.port, 0);

    headless::AnswerDialog(kNetworkDialog, {DialogStep::SetText(4, "other"),
                                            DialogStep::SetText(5, "1"), DialogStep::Hit(2)});
    EXPECT_EQ(DoNetworkDlog(), 1);
    EXPECT_EQ(gSocketInfo.port, 2700);
    EXPECT_EQ(std::string(gSocketInfo.host), host40.substr(0, 31));
}

// A folder of local PDB files with a long path (600 characters) is shown whole in its field,
// so OK stores it unchanged.
TEST_F(NetDialogsTest, OkKeepsALongFolderWhole) {
    std::string folder;
    while (folder.size() < 600)
        folder += "/pdb-mirror-folder";
    std::snprintf(ORMEX_PDB_PATH, kPdbPathLen, "%s", folder.c_str());
    headless::AnswerDialog(kNetworkDialog, {DialogStep::Hit(1)});
    EXPECT_EQ(DoNetworkDlog(), 0);
    EXPECT_EQ(std::string(ORMEX_PDB_PATH), folder);
}

TEST_F(NetDialogsTest, APortThatIsNoPortIsRefused) {
    gSocketInfo.port = 27000;
    for (const char *bad : {"70000", "-1", "abc", "12x", ""}) {
        headless::AnswerDialog(kNetworkDialog, {DialogStep::SetText(5, bad), DialogStep::Hit(1)});
        EXPECT_EQ(DoNetworkDlog(), 0);
        EXPECT_EQ(gSocketInfo.port, 27000) << bad;
        EXPECT_NE(headless::Messages().back().find("The port of the download server must be"),
                  std::string::npos)
            << bad;
    }
}

// The folder of local PDB files typed into the dialog is kept whole or not at all: one too
// long for the path buffer (a shortened one would be another folder) is refused with "The
// file name is too long: PATH (...)" and the folder stays as it was; the longest that fits is
// kept.
TEST_F(NetDialogsTest, ALocalPdbFolderTooLongForThePathBufferIsRefused) {
    std::snprintf(ORMEX_PDB_PATH, sizeof ORMEX_PDB_PATH, "%s", "/data/pdb");
    const std::string tooLong = "/" + std::string(kPathMax - 1, 'd');
    headless::AnswerDialog(kNetworkDialog, {DialogStep::SetText(6, tooLong), DialogStep::Hit(1)});
    EXPECT_EQ(DoNetworkDlog(), 0);
    EXPECT_STREQ(ORMEX_PDB_PATH, "/data/pdb");
    EXPECT_EQ(headless::Messages(), std::vector<std::string>{FileNameTooLongNote(tooLong)});
    const std::string longest = tooLong.substr(0, kPathMax - 1);
    headless::AnswerDialog(kNetworkDialog, {DialogStep::SetText(6, longest), DialogStep::Hit(1)});
    EXPECT_EQ(DoNetworkDlog(), 0);
    EXPECT_EQ(std::string(ORMEX_PDB_PATH), longest);
    EXPECT_EQ(headless::Messages().size(), 1u);
}

TEST_F(NetDialogsTest, TheImportWindowAnswersTheKindOfItsButton) {
    char text[104] = "unchanged";
    headless::AnswerDialog(kImportDialog, {DialogStep::Hit(2)});
    EXPECT_EQ(DoImportDlog(text), 0);
    EXPECT_STREQ(text, "unchanged");
    const std::string long150(150, 'x');
    // Buttons are found by their kinds: item numbers 1 (kind 1) and the others after 4.
    headless::AnswerDialog(kImportDialog, {DialogStep::SetText(4, long150), DialogStep::Hit(1)});
    EXPECT_EQ(DoImportDlog(text), 1);
    EXPECT_EQ(std::string(text), long150.substr(0, 96));
    const i16 kinds[] = {5, 6, 7, 8, 9, 10, 11, 12, 18, 20, 21};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        headless::AnswerDialog(kImportDialog, {DialogStep::SetText(4, "P69905"),
                                               DialogStep::Hit(static_cast<i16>(5 + i))});
        EXPECT_EQ(DoImportDlog(text), kinds[i]);
        EXPECT_STREQ(text, "P69905");
    }
    // A headless run with no answer takes Cancel.
    EXPECT_EQ(DoImportDlog(text), 0);
}

} // namespace
} // namespace ormex
