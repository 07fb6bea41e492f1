// Fuzzing target of the map readers: the first byte picks the format (X-PLOR, CCP4, DN6 /
// BRIX, DelPhi), the rest is the file. Built with clang's libFuzzer (fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "maps/map_readers.h"
#include "maps/maps.h"
#include "platform/headless/headless.h"

using namespace ormex;

// Messages go to the headless back end's list, not to the output.
void Quiet() {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const MapFormat format = static_cast<MapFormat>(data[0] % 4);
    std::FILE *f = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb");
    if (!f) return 0;
    static MapRecord m{};
    ReadMapStream(format, f, size - 1, m, "fuzz");
    std::fclose(f);
    std::free(m.grid);
    m = MapRecord{};
    Quiet();
    return 0;
}
