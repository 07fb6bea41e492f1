// The loop lists: the header check every reader runs first and the application of a
// systematic solution line.
#include "modelling/loop_lists.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "model/disulfide.h"
#include "model/geometry.h"
#include "model/records.h"
#include "modelling/loop_build.h"
#include "modelling/loop_geometry.h"
#include "modelling/tools_state.h"

namespace ormex {

namespace {

// Reads one line; false at the end of the file.
bool Line(std::FILE *f, char *buf) {
    return !(myfgets(f, buf) != 0 && !buf[0]);
}

} // namespace

u16 ParseLoopFileHeader(std::FILE *file, u8, u32 *loopCount) {
    if (loopCount) *loopCount = 0;
    if (!file) return 1;
    char line[kLineMax];
    if (!Line(file, line) || std::strlen(line) < 25 ||
        (std::strncmp(line, "#Loop", 5) != 0 && std::strncmp(line, "#LOOP", 5) != 0) ||
        std::atoi(line + 22) != 260) {
        ShowMessage("Sorry, this loop file is not compatible with the current version of ormex", 0);
        return 1;
    }
    const bool systematic = line[1] == 'L' && line[2] == 'O';
    char *end = nullptr;
    const unsigned long count = std::strtoul(line + 5, &end, 10);
    if (end == line + 5 || count == 0 || count > 0xFFFFFFFFul) {
        ShowMessage("Sorry, this loop file does not contain any loop", 0);
        return 1;
    }
    char letters[kLineMax];
    int firstLoopGroup = 0, residueNumber = 0;
    if (!Line(file, line) || !Line(file, line) || !Line(file, letters) || !Line(file, line) ||
        std::sscanf(line, "%d %d", &firstLoopGroup, &residueNumber) != 2) {
        ShowMessage("The current layer does not have the sequence corresponding to the rebuilt "
                    "loop",
                    0);
        return 1;
    }
    (void)residueNumber;
    const i16 layer = currentControlLayer;
    const size_t n = std::strlen(letters);
    bool fits = LayerHasGroups(layer) && n >= 1 && firstLoopGroup >= 1 &&
                static_cast<u32>(firstLoopGroup) + n < PDB[layer].nbGroups &&
                (!systematic || n + 1 <= kMaxBuiltSpan);
    for (size_t k = 0; fits && k < n; ++k)
        fits = PDB[layer].groups[firstLoopGroup + k]->kind == static_cast<u8>(letters[k]);
    // the anchors must have their backbone; the loop residues may have no position yet (a
    // model's gap), which the line then gives them
    if (fits)
        fits = LoopAnchorsDefined(layer, static_cast<u16>(firstLoopGroup - 1),
                                  static_cast<u16>(n + 1));
    if (!fits) {
        ShowMessage("The current layer does not have the sequence corresponding to the rebuilt "
                    "loop",
                    0);
        return 1;
    }
    const u16 first = static_cast<u16>(firstLoopGroup - 1);
    const u16 span = static_cast<u16>(n + 1);
    f32 distance = 0;
    if (!Line(file, line) || std::sscanf(line, "%f", &distance) != 1 ||
        !(std::fabs(distance - AnchorDistance(layer, first, span)) <= 0.05f)) {
        ShowMessage("The distance between anchor amino-acids is greater than expected. Can't use "
                    "these loops!",
                    0);
        return 1;
    }
    gRebuiltLoop.firstGroup = first;
    gRebuiltLoop.length = span;
    gRebuiltLoop.layer = layer;
    gRebuiltLoop.nbLoaded = static_cast<u32>(count);
    if (systematic) {
        ReadLoopAngleLines(file, loopTor, span);
        for (u16 j = 0; j < span; ++j)
            if (loopTor[j].count == 0) {
                ShowMessage("Sorry, this loop file does not contain any loop", 0);
                return 1;
            }
    }
    if (loopCount) *loopCount = static_cast<u32>(count);
    return 0;
}

void ShowLoop(char *line, std::FILE *file, u32 lineOffset) {
    const char *bang = line ? std::strchr(line, '!') : nullptr;
    int clashes = 0;
    f64 ff = 0, pp = 0, last = 0;
    if (!bang || bang - line != 24 ||
        std::sscanf(bang + 1, "%d%lf%lf%lf", &clashes, &ff, &pp, &last) != 4) {
        ShowMessage("Sorry, this line is not a loop of the list.", 0);
        return;
    }
    std::rewind(file);
    if (ParseLoopFileHeader(file, 0, nullptr) != 0) return;
    const i16 layer = gRebuiltLoop.layer;
    const u16 first = gRebuiltLoop.firstGroup, span = gRebuiltLoop.length;
    u16 pairs[kMaxLoopPositions + 2] = {};
    const size_t len = std::strlen(line);
    for (u16 j = 0; j < span; ++j) {
        const size_t at = 61u + 3u * j;
        char *end = nullptr;
        const long t = at < len ? std::strtol(line + at, &end, 10) : -1;
        if (at >= len || end == line + at || t < 0 || t >= loopTor[j].count) {
            ShowMessage("Sorry, this line is not a loop of the list.", 0);
            return;
        }
        pairs[j] = static_cast<u16>(t);
    }
    RebuildLoopBackbone(pairs);
    UpdateSSbonds(layer);
    for (u32 g = first + 1u;
         g < static_cast<u32>(first) + span && g - first - 1u < sizeof gRebuiltLoop.sequence - 1u;
         ++g)
        gRebuiltLoop.sequence[g - first - 1] = static_cast<char>(PDB[layer].groups[g]->kind);
    CountLoopAngles(layer, first, span);
    if (ff == 0 && pp == 0) {
        gRebuiltLoop.PP = LoopScoring().pairEnergy ? LoopScoring().pairEnergy(layer) : 0.0f;
        gRebuiltLoop.clashScore = static_cast<i16>(std::min<u32>(ComputeCACBclashes(layer), 32767));
        PDB[layer].flags |= kLayerRecomputeH;
        gRebuiltLoop.FF = LoopForceFieldEnergy(layer, first, span);
        const f64 *ca = PDB[layer].groups[first + span - 1]->coords()[1];
        const f64 *c = PDB[layer].groups[first + span - 1]->coords()[2];
        const f64 *n = PDB[layer].groups[first + span]->coords()[0];
        const f64 *ca2 = PDB[layer].groups[first + span]->coords()[1];
        const f64 a1 = CalcAngle(ca[0], ca[1], ca[2], c[0], c[1], c[2], n[0], n[1], n[2]);
        const f64 a2 = CalcAngle(c[0], c[1], c[2], n[0], n[1], n[2], ca2[0], ca2[1], ca2[2]);
        char scores[64];
        std::snprintf(scores, sizeof scores, "%8.2f %8.2f!%5d%13.2f%9.2f", a1 - 116.6, a2 - 121.9,
                      gRebuiltLoop.clashScore, static_cast<f64>(gRebuiltLoop.FF),
                      static_cast<f64>(gRebuiltLoop.PP));
        if (std::strlen(scores) == 45) {
            std::fseek(file, static_cast<long>(lineOffset + 24 - 17), SEEK_SET);
            std::fputs(scores, file);
            std::fflush(file);
            std::memcpy(line + 7, scores, 45);
        }
    } else {
        gRebuiltLoop.FF = static_cast<f32>(ff);
        gRebuiltLoop.PP = static_cast<f32>(pp);
        gRebuiltLoop.clashScore = static_cast<i16>(clashes);
    }
}

} // namespace ormex
