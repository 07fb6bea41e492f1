// A folder of root's behind a link of another user: what a user's home holds when a run as
// root works in it (usrstuff or download as the user's link to a folder the user cannot
// write). Made by root only.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ormex::testing {

// The user who owns the link.
constexpr uid_t kLinkOwner = 65534;

// Makes the folder `folder` (root's) holding the file `name` with `text`, and at `link` a
// link of kLinkOwner to it.
inline void MakeFolderBehindOthersLink(const std::filesystem::path &folder, const std::string &name,
                                       const std::string &text, const std::filesystem::path &link) {
    std::filesystem::create_directory(folder);
    std::ofstream(folder / name) << text;
    std::filesystem::create_directory_symlink(folder, link);
    ASSERT_EQ(lchown(link.c_str(), kLinkOwner, kLinkOwner), 0);
}

} // namespace ormex::testing
