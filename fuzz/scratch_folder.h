// The scratch folder of a fuzzing run, for the targets whose readers take a path: made once
// in the temporary folder (TMPDIR, else /tmp), removed with everything in it when the program
// ends. Both libFuzzer and the plain replay (replay_main.cpp) end through exit(), which runs
// the destructor of the function-local static below. The benchmarks' scratch folder is one
// too (bench/tiled_entry.h).
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace ormex_fuzz {

class ScratchFolder {
  public:
    explicit ScratchFolder(const char *prefix) {
        std::error_code ec;
        std::string tmpl = std::filesystem::temp_directory_path(ec).string();
        if (ec || tmpl.empty()) tmpl = "/tmp";
        tmpl += std::string("/") + prefix + "-XXXXXX";
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    // Only the process that made the folder removes it (not a forked child that exits).
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty() && getpid() == owner_) std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    // Empty when the folder could not be made.
    const std::string &path() const { return path_; }

  private:
    std::string path_;
    pid_t owner_ = getpid();
};

// The folder of this run, made at the first call.
inline const std::string &ScratchPath(const char *prefix) {
    static const ScratchFolder folder(prefix);
    return folder.path();
}

} // namespace ormex_fuzz
