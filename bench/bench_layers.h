// What the benchmarks share: layers of n four-atom residues built in place (a sequence in the
// alignment, a compact lattice fold, a plain sequence), and the growth exponent of a job
// timed at several sizes.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "align/columns.h"
#include "model/layers.h"
#include "model/records.h"

#include "growth_exponent.h"

namespace ormex::bench {

// A new layer at the top of the stack with n residues of four slots (N, CA, C, O) and an
// atom record each (zeroed, room for five); fill(i, G) gives residue i its kind and
// coordinates (slots left as the new record has them stay zero).
template <class Fill> i16 ResidueLayer(u32 n, Fill fill) {
    ++nbLayer;
    ResetLayerInfos(nbLayer);
    AllocateMemoryForNewLayer(nbLayer);
    LayerRecord &L = PDB[nbLayer];
    L.groups = static_cast<GroupRecord **>(std::realloc(L.groups, n * sizeof(GroupRecord *)));
    L.atoms = static_cast<AtomRecord **>(std::realloc(L.atoms, n * sizeof(AtomRecord *)));
    L.groupCapacity = n;
    for (u32 i = 0; i < n; ++i) {
        GroupRecord *G = NewGroupRecord(4);
        G->atomCount = 4;
        fill(i, *G);
        L.groups[i] = G;
        L.atoms[i] = static_cast<AtomRecord *>(std::calloc(5, sizeof(AtomRecord)));
    }
    L.nbGroups = static_cast<u16>(n);
    return nbLayer;
}

inline constexpr char kLetters[] = "ACDEFGHIKLMNPQRSTVWY";

// A layer of n residues in the alignment: letters in a fixed pattern (seed varies it), a
// backbone along a line, one gap every 50 columns.
inline i16 Layer(u32 n, u32 seed) {
    u32 column = 0;
    const i16 l = ResidueLayer(n, [&](u32 i, GroupRecord &G) {
        G.kind = static_cast<u8>(kLetters[(i * 7 + seed * 3 + (i % 11 == 0 ? seed : 0)) % 20]);
        std::snprintf(G.name, sizeof G.name, "%c%c%c", G.kind, G.kind, G.kind);
        for (int s = 0; s < 4; ++s) {
            G.coords()[s][0] = 3.8 * i + s;
            G.coords()[s][1] = seed;
            G.coords()[s][2] = 0;
        }
        G.flags |= kGroupShown;
        if (i % 50 == 49) ++column;
        G.alignColumn = static_cast<u16>(column++);
    });
    LayerRecord &L = PDB[l];
    std::snprintf(L.name, sizeof L.name, "layer%d", l);
    L.alignLength = static_cast<u16>(column);
    L.drawOrder = static_cast<u16>(l);
    L.flags |= kLayerInAlignment;
    return l;
}

// A layer of n alanines whose alpha carbons walk a 10 x 10 x 10 lattice 3.8 A apart (a
// compact fold: every residue has neighbours on all sides); with moveEvery, the CA of every
// moveEvery-th residue is lifted by 3.1 A.
inline i16 LatticeLayer(u32 n, u32 moveEvery) {
    const i16 l = ResidueLayer(n, [&](u32 i, GroupRecord &G) {
        G.kind = 'A';
        const u32 x = i % 10, y = (i / 10) % 10, z = i / 100;
        // serpentine: neighbours in the chain are neighbours in space
        const u32 sx = (y % 2) ? 9 - x : x;
        const u32 sy = (z % 2) ? 9 - y : y;
        const f64 p[3] = {3.8 * sx, 3.8 * sy, 3.8 * z};
        for (u32 s = 0; s < 4; ++s)
            for (int k = 0; k < 3; ++k)
                G.coords()[s][k] = p[k] + 0.4 * s;
        if (moveEvery && i % moveEvery == moveEvery - 1) G.coords()[1][2] += 3.1;
    });
    ResetAlignPos(l);
    return l;
}

// A layer of the letters as residues of chain A (coordinates zero), in the alignment.
inline i16 SequenceLayer(const std::string &letters) {
    const i16 l = ResidueLayer(static_cast<u32>(letters.size()), [&](u32 i, GroupRecord &G) {
        G.kind = static_cast<u8>(letters[i]);
        G.chain = 'A';
    });
    ResetAlignPos(l);
    return l;
}

// Seconds fn() takes.
template <class Fn> double Seconds(Fn fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Records the seconds one run of `job` took at `size` (a growth series of its own) and sets
// the counter "growth": the exponent between this size and the largest smaller size of the
// same job run before in this process (benchmarks run their sizes in increasing order).
inline void GrowthCounter(benchmark::State &state, const std::string &job, double size,
                          double seconds) {
    RecordGrowth(job, size, seconds);
    const auto &points = GrowthSeries()[job];
    const auto it = points.find(size);
    if (it == points.begin()) return;
    const auto before = std::prev(it);
    if (!(before->second > 0) || !(seconds > 0)) return;
    state.counters["growth"] = GrowthExponent(before->first, before->second, size, seconds);
}

} // namespace ormex::bench
