// Domains: the spans between secondary-structure elements ranked by the surface-to-volume
// ratio of their own surface, written as a "#DOMAIN" result list.
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/write_failures.h"
#include "maps/surface.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/selection.h"
#include "platform/atomic_file.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// At most this many secondary-structure runs take part (the pairs of runs grow with its
// square, each costing a surface).
constexpr std::size_t kMaxDomainRuns = 200;

struct DomainRecord {
    u16 first, last;
    f32 area, volume, ratio;
};

} // namespace

i32 DetectDomain(i16 layer) {
    if (!LayerHasGroups(layer)) return 0;
    LayerRecord &L = PDB[layer];
    std::vector<std::pair<u16, u16>> runs;
    for (u32 g = 0; g < L.nbGroups && runs.size() < kMaxDomainRuns;) {
        const u32 ss = L.groups[g] ? (L.groups[g]->flags & kGroupSSMask) : 0;
        if (!ss) {
            ++g;
            continue;
        }
        const u32 keep = (ss & kGroupHelix) ? kGroupHelix : kGroupStrand;
        u32 last = g;
        while (last + 1 < L.nbGroups && L.groups[last + 1] && (L.groups[last + 1]->flags & keep))
            ++last;
        runs.push_back({static_cast<u16>(g), static_cast<u16>(last)});
        g = last + 1;
    }
    if (runs.empty()) {
        ShowMessage("cannot find domain for this protein", 0);
        return 0;
    }
    // The result file, named after the layer (a name that would leave the folder is cut to
    // its last part).
    std::string name = std::string(L.name) + "_domain.txt";
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (!NameStaysInFolder(name.c_str())) name = "layer_domain.txt";
    char path[kPathMax];
    SetFilePathInLocal(path, gTempParID, name.c_str());

    std::vector<DomainRecord> records;
    {
        const ScratchMapSlots scratch(1);
        for (std::size_t i = 0; scratch.Held() && i < runs.size(); ++i)
            for (std::size_t j = i + 1; j < runs.size(); ++j) {
                const u16 first = runs[i].first, last = runs[j].second;
                if (last - first + 1 < 30) continue;
                SelectFromTo(layer, first, static_cast<u16>(last - 1));
                InverseSelection(layer, layer);
                FreeSurfacePieces(layer);
                // The coarsest preset, around the span (the rest of the chain selected and
                // left out), whatever the user's surface settings.
                if (ComputeMolecularSurface(layer, 0, 0, true) == 0 &&
                    DoDetectCavities(layer) == 0) {
                    const SurfacePiece &P = L.surfPieces[0];
                    const DomainRecord r{first, last, P.area, P.volume,
                                         P.volume > 0 ? P.area / P.volume : 0.0f};
                    const auto at =
                        std::upper_bound(records.begin(), records.end(), r.ratio,
                                         [](f32 v, const DomainRecord &d) { return v < d.ratio; });
                    records.insert(at, r);
                }
                DestroySurface(layer);
            }
    }
    std::string text = "#DOMAIN\n";
    for (const DomainRecord &r : records)
        AppendFormat(text, "%5d %5d %9.1f %9.1f %9.6f\n", r.first, r.last, r.area, r.volume,
                     r.ratio);
    if (!path[0] || !ReplaceFileAtomically(path, [&](int fd, const std::string &) {
            return WriteAllToFd(fd, text.data(), text.size());
        })) {
        // A path that could not be made was said with its reason already.
        if (path[0])
            ReportFailedWrite(FileNote("can't write result file", path, errno).c_str());
        else
            NoteFailedWrite();
        return 0;
    }
    return static_cast<i32>(records.size());
}

} // namespace ormex
