// The open and save dialogs and saving through a temporary file.
#include "app/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/image_export.h"
#include "app/windows.h"
#include "model/fileutil.h"
#include "platform/platform.h"

namespace ormex {

namespace {

bool PutPath(const std::string& path) {
    if (path.size() >= kPathMax) {
        gPathAndFilename[0] = 0;
        return false;
    }
    std::memcpy(gPathAndFilename, path.c_str(), path.size() + 1);
    return true;
}

u32 SizeOf(const char* path) {
    struct stat st {};
    if (stat(path, &st) != 0) return 0;
    return static_cast<u32>(st.st_size);
}

} // namespace

u32 Open_File(u8 showDialog, u32, u32* fileSize) {
    if (showDialog == 1) {
        gPathAndFilename[0] = 0;
        std::string path;
        if (!ChooseFileToOpen("Open", &path) || path.empty() || !PutPath(path)) return 1;
    }
    if (fileSize) *fileSize = SizeOf(gPathAndFilename);
    return 0;
}

u32 SaveFile(u16) {
    gPathAndFilename[0] = 0;
    std::string path;
    if (!ChooseFileToSave("Save as", "", &path) || path.empty() || !PutPath(path)) return 1;
    // A new name gets an empty file; an existing file is kept until its new content is ready.
    const int fd = open(gPathAndFilename, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        close(fd);
    } else if (errno != EEXIST) {
        gPathAndFilename[0] = 0;  // a file that cannot be created counts as cancelled
        return 1;
    }
    return 0;
}

u32 WriteThroughTemporary(const std::string& target, const FileWriter& writer) {
    if (target.empty() || !writer) return 1;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = folder + "/." + base + ".saving-XXXXXX";
    std::vector<char> tmp(pattern.begin(), pattern.end());
    tmp.push_back(0);
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return 1;
    // The new file gets the mode of the file it replaces, or the usual mode of a new file.
    struct stat st {};
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    close(fd);
    const int status = writer(tmp.data());
    if (status != 0 || std::rename(tmp.data(), target.c_str()) != 0) {
        std::remove(tmp.data());
        return 1;
    }
    return 0;
}

u32 SaveFileThrough(u16, const FileWriter& writer) {
    gPathAndFilename[0] = 0;
    std::string path;
    if (!ChooseFileToSave("Save as", "", &path) || path.empty()) return 1;
    if (path.size() >= kPathMax) return 1;
    if (WriteThroughTemporary(path, writer) != 0) return 2;
    PutPath(path);
    return 0;
}

void SavePict(u8 stereoPair) {
    std::string path;
    if (!ChooseFileToSave("Save picture as", "", &path) || path.empty() || path.size() >= kPathMax) return;
    if (!RenderWithGL) return;
    WriteThroughTemporary(path, [stereoPair](const char* tmp) {
        std::snprintf(gPathAndFilename, kPathMax, "%s", tmp);
        return static_cast<int>(DoSaveGLimage(stereoPair));
    });
    PutPath(path);
}

void SetSFCurVol(i16) {}
void SetSFCurDir(i32) {}

} // namespace ormex
