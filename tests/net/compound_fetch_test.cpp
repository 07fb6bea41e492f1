// The compound fetch from the public small-molecule archive: the address it asks, and no
// layer when nothing could be fetched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/folders.h"
#include "core/reset.h"
#include "model/records.h"
#include "net/compound_fetch.h"
#include "net/http_transfer.h"
#include "platform/headless/headless.h"

namespace ormex {
namespace {

// Reserved characters in the id must be percent-encoded, or an '&' would start a parameter of its
// own: "22&disopt=x" becomes cid=22%26disopt%3Dx, which leaves DisplaySDF as the one disopt. A
// space turns into %20 and a slash into %2F, while dots stay.
TEST(CompoundFetchTest, TheCompoundIdStaysOneQueryValue) {
    ResetAllGlobals();
    struct Case {
        const char *id;
        const char *query;
    };
    const Case cases[] = {{"2244", "cid=2244&disopt=DisplaySDF"},
                          {"22&disopt=x", "cid=22%26disopt%3Dx&disopt=DisplaySDF"},
                          {"a b/../c", "cid=a%20b%2F..%2Fc&disopt=DisplaySDF"}};
    for (const Case &c : cases)
        EXPECT_EQ(PubChemCompoundUrl(c.id),
                  "https://pubchem.ncbi.nlm.nih.gov/summary/summary.cgi?" + std::string(c.query));
}

TEST(CompoundFetchTest, NoTransferNoLayer) {
    ResetAllGlobals();
    headless::ResetHeadless();
    const std::string dir = ::testing::TempDir() + "/compound_fetch";
    // The folder has to exist, so that the import fails on the refused connection and not on a
    // missing place to write.
    std::filesystem::create_directories(dir);
    SetFolderPath(kFolderDownload, dir.c_str());
    gDownloadParID = kFolderDownload;
    gPubChemBase = "http://127.0.0.1:1"; // nothing listens there
    EXPECT_EQ(ImportCompoundFromPubChem("2244"), 1);
    EXPECT_EQ(nbLayer, -1);
    // Globals outlive a test within one process, so the folder choice is cleared before another
    // test runs.
    gDownloadParID = 0;
    ResetAllGlobals();
}

} // namespace
} // namespace ormex
