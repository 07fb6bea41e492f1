// The empirical pair potential: loading the table and the per-residue threading energy.
#include "energy/pairpot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "align/msf.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/reset.h"
#include "energy/energy.h"
#include "energy/energy_block.h"
#include "model/geometry.h"
#include "model/layers.h"
#include "model/selection.h"
#include "settings/settings.h"

namespace ormex {

// Computes a threading energy for each amino acid of a layer by summing table entries over its
// pairs with the other amino acids. EvaluateEmpiricalEnergy loads the default table when its slot
// is empty, asks Facing which residues lie in the side-chain cone of each residue, and turns their
// distance into the class that picks the entry; the other pairs take class 0. The tables sit in
// slots, but the header values are one set of globals that a load overwrites and the class
// functions read. A load therefore has to come before any class is computed.
PairPotentialTable *EmpPP[kPairPotentialSlots] = {};
u16 gMinTopologicalLevel = 0;
u16 gMaxTopologicalLevel = 0;
f32 gDistClassIntervall = 0;
f32 gPoolInfDistInMin = 0;
f32 gPoolSupDistInMax = 0;

namespace {

const char kLetters[] = "ACDEFGHIKLMNPQRSTVWY";

bool ReadLine(FILE *f, char *buf) {
    return myfgets(f, buf) == 0;
}

// Turns a length into whole tenths by truncation, not rounding: 2.59 gives 25. The class
// arithmetic then runs on integers.
i32 Trunc10(f64 v) {
    return static_cast<i32>(10.0 * v);
}

void FreeSlot(u16 slot) {
    std::free(EmpPP[slot]);
    EmpPP[slot] = nullptr;
}

f64 Dist(const f64 a[3], const f64 b[3]) {
    const f64 dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The point of an amino acid the facing rule measures: CB, or CA for glycine; null when the
// group has no such atom with coordinates.
const f64 *FacingPoint(const GroupRecord *G) {
    // CB is slot 4 and CA slot 1. Facing and the distance step of EvaluateEmpiricalEnergy both
    // measure to this point, so the cone test and the distance class refer to the same atom.
    const u32 slot = G->kind == 'G' ? 1 : 4;
    if (G->atomCount <= slot) return nullptr;
    const f64 *p = G->coords()[slot];
    return IsUndefinedCoord(p) ? nullptr : p;
}

// The amino acids whose side chains face group g (its cone of half-angle coneAngle / 4
// degrees around CA->CB, within maxDist of CA); empty for a reference without N, CA, C
// (and CB unless it is a glycine).
void Facing(const LayerRecord &L, u16 g, f64 maxDist, f64 coneAngle, std::vector<u8> &out) {
    // out must already hold one entry per group. It is cleared first because the caller passes the
    // same vector for each reference, and the early returns below must leave it empty.
    std::fill(out.begin(), out.end(), 0);
    const GroupRecord *G = L.groups[g];
    if (G->kind > 'Y' || G->atomCount < 3) return;
    const f64(*x)[3] = G->coords();
    for (int k = 0; k < 3; ++k)
        if (IsUndefinedCoord(x[k])) return;
    f64 end[3];
    if (G->kind == 'G') {
        const f64 theta = CalcAngle(x[0][0], x[0][1], x[0][2], x[1][0], x[1][1], x[1][2], x[2][0],
                                    x[2][1], x[2][2]);
        const f64 half = (359.5 - theta) / 2;
        AddAtomWithAngles(end, x[1][0], x[1][1], x[1][2], x[0][0], x[0][1], x[0][2], x[2][0],
                          x[2][1], x[2][2], 1.1, half, half);
        if (end[0] > 999.9) return;
    } else {
        const f64 *cb = FacingPoint(G);
        if (!cb) return;
        std::memcpy(end, cb, sizeof end);
    }
    const f64 axis[3] = {end[0] - x[1][0], end[1] - x[1][1], end[2] - x[1][2]};
    const f64 la = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (la <= 0) return;
    // The product is a quarter of coneAngle in radians: 120 gives 60 * (pi / 2) / 180 = pi / 6, a
    // half-angle of 30 degrees. Comparing cosines with this limit spares an acos for each pair.
    const f64 limit = std::cos(coneAngle * 0.5 * (3.14159265358979323846 / 2) / 180.0);
    for (u32 h = 0; h < L.nbGroups; ++h) {
        const GroupRecord *H = L.groups[h];
        if (H->kind > 'Y') continue;
        const f64 *p = FacingPoint(H);
        if (!p) continue;
        const f64 v[3] = {p[0] - x[1][0], p[1] - x[1][1], p[2] - x[1][2]};
        const f64 d = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // The test d > 0 protects the division. A reference with a CB lies on its own axis and so
        // marks itself, which is why the caller skips j == i.
        if (d <= maxDist && d > 0 &&
            (v[0] * axis[0] + v[1] * axis[1] + v[2] * axis[2]) / (d * la) > limit)
            out[h] = 1;
    }
}

// Raw-sequence layer: flag 0x4000 marks the residues whose column has a residue in the
// reference layer.
void MarkAligned(i16 layer) {
    LayerRecord &L = PDB[layer];
    const bool haveRef = gAlignRefSeq >= 0 && gAlignRefSeq <= nbLayer;
    // The search resumes at the last match instead of the start, which relies on the reference
    // residues being stored in ascending column order. A column without a match leaves from where
    // it was, so the next residue searches the same stretch again.
    u32 from = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        // The flag is cleared before any test, so without a reference layer no residue stays
        // marked and every pair of a raw-sequence layer is skipped.
        G->flags &= ~static_cast<u32>(kGroupSavedSelection);
        if (!haveRef || G->alignColumn == 65535) continue;
        const LayerRecord &R = PDB[gAlignRefSeq];
        for (u32 r = from; r < R.nbGroups; ++r) {
            if (R.groups[r]->alignColumn == G->alignColumn) {
                G->flags |= kGroupSavedSelection;
                from = r;
                break;
            }
        }
    }
}

} // namespace

// Divides the upper distance by the class width, both in tenths: a width of 0.5 and an upper
// distance of 20 give 200 / 5 = 40 classes. A width below 0.1 or more than kPairPotentialClasses
// classes gives 0, which LoadPairPotential treats as a bad file; this bound also keeps its writes
// inside the energy array.
u32 PairPotentialClassCount() {
    const i32 w = Trunc10(gDistClassIntervall);
    if (w <= 0) return 0;
    const i32 c = Trunc10(gPoolSupDistInMax) / w;
    return (c > 0 && c <= static_cast<i32>(kPairPotentialClasses)) ? static_cast<u32>(c) : 0;
}

u32 PairPotentialClass(f64 d) {
    const i32 c = static_cast<i32>(PairPotentialClassCount());
    if (c == 0) return 0;
    const i32 lowU = Trunc10(gPoolInfDistInMin + 0.05) / 2;
    const i32 highU = Trunc10(gPoolSupDistInMax + 0.05) / 2;
    const i32 w10 = Trunc10(gDistClassIntervall);
    const i32 u = static_cast<i32>((d + 0.05) * 5);
    if (u <= lowU) return 0;
    if (u >= highU) return static_cast<u32>(c - 1);
    return static_cast<u32>(std::min(c - 1, (2 * u) / w10));
}

u32 LoadPairPotential(char *name, u16 slot) {
    if (slot >= kPairPotentialSlots) return 1;
    char file[32];
    if (!name || !name[0]) {
        // The default table; the caller's buffer is left as it is (its size is unknown).
        std::snprintf(file, sizeof file, "default.PP");
    } else if (std::strlen(name) > 31) {
        ShowMessage(
            FileNote("Can't open file", name, "the name is longer than 31 characters").c_str(), 0);
        return 1;
    } else {
        std::snprintf(file, sizeof file, "%s", name);
    }
    const std::string path = SetFilePath(gStuffParID, file);
    if (path.empty()) return 1; // SetFilePath said why
    std::string why;
    FILE *f = OpenRegularFile(path.c_str(), &why);
    if (!f) {
        ShowMessage(FileNote("Can't open file", path, why).c_str(), 0);
        return 1;
    }
    char buf[kLineMax];
    // The first line is read and dropped. Each later step hangs on ok, so reading stops at the
    // first line that does not fit and the single check after the loops handles them all.
    bool ok = ReadLine(f, buf);
    ok = ok && ReadLine(f, buf) && std::sscanf(buf, "%hu", &gMinTopologicalLevel) == 1;
    ok = ok && ReadLine(f, buf) && std::sscanf(buf, "%hu", &gMaxTopologicalLevel) == 1;
    ok = ok && ReadLine(f, buf) && std::sscanf(buf, "%f", &gDistClassIntervall) == 1;
    ok = ok && ReadLine(f, buf) && std::sscanf(buf, "%f", &gPoolInfDistInMin) == 1;
    ok = ok && ReadLine(f, buf) && std::sscanf(buf, "%f", &gPoolSupDistInMax) == 1;
    // A slot that already holds a table is overwritten in place. For a new one calloc matters:
    // letters that kLetters lacks, such as X, have no block in the file and keep energy 0.
    if (!EmpPP[slot])
        EmpPP[slot] = static_cast<PairPotentialTable *>(std::calloc(1, sizeof(PairPotentialTable)));
    if (!EmpPP[slot]) {
        ShowMessage("Not enough memory to load the empirical mean force potential table", 0);
        std::fclose(f);
        return 1;
    }
    const u32 c = PairPotentialClassCount();
    ok = ok && c > 0;
    for (int a = 0; ok && a < 20; ++a) {
        for (int b = 0; ok && b < 20; ++b) {
            // Each ordered pair has its own block, a line with the two letters followed by one
            // value per class. AC and CA are read separately, so the table need not be symmetric.
            ok = ReadLine(f, buf) && buf[0] == kLetters[a] && buf[1] == kLetters[b];
            for (u32 k = 0; ok && k < c; ++k) {
                f32 v = 0;
                ok = ReadLine(f, buf) && std::sscanf(buf, "%f", &v) == 1;
                EmpPP[slot]->energy[kLetters[a] - 'A'][kLetters[b] - 'A'][k] = v;
            }
        }
    }
    std::fclose(f);
    if (!ok) {
        ShowMessage("Bad File Format", 0);
        // A partly filled table must not stay in the slot, since EvaluateEmpiricalEnergy takes a
        // non-null slot as loaded.
        FreeSlot(slot);
        return 1;
    }
    std::snprintf(EmpPP[slot]->name, sizeof EmpPP[slot]->name, "%s", file);
    return 0;
}

u32 EvaluateEmpiricalEnergy(i16 firstLayer, i16 lastLayer, u16 table) {
    if (table >= kPairPotentialSlots) return 1;
    if (!EmpPP[table]) {
        char empty[32] = "";
        if (LoadPairPotential(empty, table) != 0) return 1;
    }
    if (firstLayer > lastLayer || firstLayer < 0 || lastLayer > nbLayer) return 1;
    const PairPotentialTable &T = *EmpPP[table];
    const u32 c = PairPotentialClassCount();
    for (i16 l = firstLayer; l <= lastLayer; ++l) {
        LayerRecord &L = PDB[l];
        EnergyPair *e = EnsureEnergyKind(l, kEnergyPairPotential);
        if (!e) {
            ShowMessage("Not enough memory", 0);
            // Running out of memory counts as failure on the first layer only; later on, the
            // layers already finished keep their energies and the call returns 0.
            if (l == firstLayer) return 1;
            return 0;
        }
        // The selection is parked after the allocation check and restored at the end of the pass,
        // so the early return above cannot leave it parked. An exit added in between would have to
        // restore it.
        TransferLayerFlag(l, kGroupSelected, kGroupParkB);
        const bool raw = (L.flags & kLayerRawSequence) != 0;
        if (raw) MarkAligned(l);
        std::vector<u8> facing(L.nbGroups, 0);
        f64 total = 0;
        for (u32 i = 0; i < L.nbGroups; ++i) {
            e[i].raw = e[i].smoothed = 0;
            const GroupRecord *I = L.groups[i];
            if (I->kind > 'Y') continue;
            Facing(L, static_cast<u16>(i), 50.0, gViewConeSection, facing);
            const f64 *ca =
                (I->atomCount > 1 && !IsUndefinedCoord(I->coords()[1])) ? I->coords()[1] : nullptr;
            f64 sum = 0;
            for (u32 j = 0; j < L.nbGroups; ++j) {
                const GroupRecord *J = L.groups[j];
                if (j == i || J->kind > 'Y') continue;
                if (raw &&
                    !((I->flags & kGroupSavedSelection) && (J->flags & kGroupSavedSelection)))
                    continue;
                // Class 0 serves both for pairs that do not face each other and for facing pairs
                // at or below the lower distance limit.
                u32 cls = 0;
                if (facing[j] && ca) {
                    const f64 *p = FacingPoint(J);
                    const f64 d = p ? Dist(ca, p) : 0;
                    cls = d > 50.0 ? c - 1 : PairPotentialClass(d);
                }
                sum += T.energy[I->kind - 'A'][J->kind - 'A'][cls];
            }
            e[i].raw = static_cast<f32>(sum);
            total += sum;
        }
        L.energy->total[kEnergyPairPotential] = static_cast<f32>(total);
        gDrawWhichEnergy = kEnergyPairPotential;
        SmoothEnergy(l, gSmoothingWindow);
        TransferLayerFlag(l, kGroupParkB, kGroupSelected);
    }
    return 0;
}

// FreeSlot leaves each slot null, so the next evaluation loads the default table again and a
// second disposal does no harm. Both registrations below rely on that.
void DisposePairPotentials() {
    for (u16 s = 0; s < kPairPotentialSlots; ++s)
        FreeSlot(s);
}

namespace {
LayerNoticeSubscriber gPairPotentialNotices({nullptr, nullptr, &DisposePairPotentials}, 50);
GlobalResetRegistrar gPairPotentialReset(&DisposePairPotentials);
} // namespace

} // namespace ormex
