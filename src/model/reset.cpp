// The single reset of all global state.
#include "model/reset.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/fileutil.h"
#include "model/layers.h"
#include "model/records.h"

namespace ormex {

namespace {

// Callbacks registered from elsewhere collect in one list; a full reset clears the layers and path
// first, then runs them by ascending priority, so each finds the layers already reset.
struct ResetEntry {
    GlobalResetFn fn;
    int priority;
    int order;
};

// Built on first call, so registering from another file's static initializer works in any
// initialization order.
std::vector<ResetEntry>& Resets() {
    static std::vector<ResetEntry> resets;
    return resets;
}

} // namespace

void RegisterGlobalReset(GlobalResetFn fn, int priority) {
    if (!fn) return;
    auto& r = Resets();
    // A repeated function keeps its first priority.
    for (const ResetEntry& e : r)
        if (e.fn == fn) return;
    r.push_back({fn, priority, static_cast<int>(r.size())});
}

void ResetAllGlobals() {
    DisposeAll();
    // Entries above nbLayer may still own blocks (a failed load, a test): free them too.
    for (int l = 0; l < kMaxLayers; ++l) {
        // Must precede the memset, which would wipe the pointers to the layer's blocks.
        DestroyLayer(static_cast<i16>(l));
        std::memset(static_cast<void*>(&PDB[l]), 0, sizeof(LayerRecord));
        ResetLayerInfos(static_cast<i16>(l));
    }
    nbLayer = -1;
    currentControlLayer = 0;
    ResetPeriodicTable();
    std::memset(gPathAndFilename, 0, sizeof gPathAndFilename);

    // Iterating a copy keeps the loop valid if a callback registers another; that one waits for
    // the next reset.
    std::vector<ResetEntry> order = Resets();
    std::stable_sort(order.begin(), order.end(), [](const ResetEntry& a, const ResetEntry& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
    });
    for (const ResetEntry& e : order) e.fn();
}

} // namespace ormex
