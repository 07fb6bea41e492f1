// Minimal version until the full implementation lands: batch files are recognised but
// there is no interpreter to run them.
#include "script/batch.h"

#include <cstdio>
#include <cstring>

#include "app/clients.h"

namespace ormex {

u16 IsBatchFile(const char* path) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 2;
    char line[64] = {};
    size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    line[std::strcspn(line, "\r\n")] = 0;
    return (std::strcmp(line, "please do") == 0 || std::strcmp(line, "Please Do") == 0) ? 1 : 0;
}

u16 DispatchBatchFile(const char* path) {
    const u16 kind = IsBatchFile(path);
    if (kind == 2) return 1;
    return kind == 1 ? 3 : 2;
}

void InstallScriptClients() {
    FrameClients c;
    c.isBatchJobFile = &IsBatchFile;
    c.dispatchBatchJob = &DispatchBatchFile;
    InstallFrameClients(c);
}

} // namespace ormex
