// The single reset of all global state.
#include "core/reset.h"

#include <algorithm>
#include <vector>

#include "settings/settings.h"

namespace ormex {

namespace {

struct ResetEntry {
    GlobalResetFn fn;
    int priority;
    int order;
};

std::vector<ResetEntry> &Resets() {
    static std::vector<ResetEntry> resets;
    return resets;
}

} // namespace

void RegisterGlobalReset(GlobalResetFn fn, int priority) {
    if (!fn) return;
    auto &r = Resets();
    for (const ResetEntry &e : r)
        if (e.fn == fn) return;
    r.push_back({fn, priority, static_cast<int>(r.size())});
}

void ResetAllGlobals() {
    std::vector<ResetEntry> order = Resets();
    std::stable_sort(order.begin(), order.end(), [](const ResetEntry &a, const ResetEntry &b) {
        return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
    });
    for (const ResetEntry &e : order)
        e.fn();
}

namespace {
// The settings store lies below this registry: its start and factory values come back here.
void ResetSettingsGlobals() {
    InitStartSettings();
    InitDefaultSettings();
}
GlobalResetRegistrar gResetSettings(&ResetSettingsGlobals, 10);
} // namespace

} // namespace ormex
