// Loading the desktop back end's module on the first desktop session (see desktop.h).
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/platform.h"

namespace ormex {

namespace {

// Whether the module file holds every segment its program headers place in memory. The
// dynamic loader maps the segments from the file and clears the end of the last page of
// each: on a file cut short that page is not there, and the process dies of a bus error
// inside dlopen instead of getting an error. "" when whole (or not an ELF file of this
// machine's class, which dlopen refuses with its own error), else what is missing.
std::string ModuleCutShort(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    ElfW(Ehdr) header{};
    if (!in || ec || !in.read(reinterpret_cast<char *>(&header), sizeof header)) return {};
    if (std::string(reinterpret_cast<const char *>(header.e_ident), SELFMAG) != ELFMAG ||
        header.e_ident[EI_CLASS] != (sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_phentsize != sizeof(ElfW(Phdr)))
        return {};
    const std::uintmax_t tableEnd =
        static_cast<std::uintmax_t>(header.e_phoff) + header.e_phnum * sizeof(ElfW(Phdr));
    if (tableEnd > size)
        return "its program headers end at byte " + std::to_string(tableEnd) + ", the file at " +
               std::to_string(size);
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    if (!in.read(reinterpret_cast<char *>(segments.data()),
                 static_cast<std::streamsize>(segments.size() * sizeof(ElfW(Phdr)))))
        return "its program headers cannot be read";
    for (const ElfW(Phdr) & p : segments) {
        const std::uintmax_t end = static_cast<std::uintmax_t>(p.p_offset) + p.p_filesz;
        if (p.p_type == PT_LOAD && end > size)
            return "a segment ends at byte " + std::to_string(end) + ", the file at " +
                   std::to_string(size);
    }
    return {};
}

} // namespace

std::string DesktopModulePath() {
    const std::string folder = RunningProgramFolder();
    if (folder.empty()) return {};
    return (std::filesystem::path(folder).parent_path() / "lib" / "ormex" / "ormex_desktop.so")
        .string();
}

DesktopStart LoadDesktopPlatform(int argc, char **argv) {
    // Each failure to load the module is said as such: the display may well be there.
    constexpr const char *kHint = "the installation is incomplete or damaged (use --headless to "
                                  "run without a window)";
    const std::string path = DesktopModulePath();
    if (path.empty()) {
        std::fprintf(stderr, "ormex: cannot find the program's own folder: %s\n", kHint);
        return DesktopStart::kNoModule;
    }
    if (const std::string cut = ModuleCutShort(path); !cut.empty()) {
        std::fprintf(stderr, "ormex: cannot load the desktop module: %s is cut short (%s); %s\n",
                     path.c_str(), cut.c_str(), kHint);
        return DesktopStart::kNoModule;
    }
    // Kept loaded to the end of the process: the back end it installs lives as long.
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "ormex: cannot load the desktop module: %s; %s\n", dlerror(), kHint);
        return DesktopStart::kNoModule;
    }
    using Install = bool (*)(int, char **);
    const auto install = reinterpret_cast<Install>(dlsym(module, "OrmexInstallDesktopPlatform"));
    if (!install) {
        std::fprintf(stderr, "ormex: %s is not the desktop module: %s\n", path.c_str(), kHint);
        return DesktopStart::kNoModule;
    }
    return install(argc, argv) ? DesktopStart::kInstalled : DesktopStart::kNoDisplay;
}

} // namespace ormex
