// Hetero groups and connectivity: groups kept in file order with explicit bonds, CONECT
// records, bonds by distance, modified amino acids linked to their neighbours, and the
// fractional-coordinate group of "#fract" files.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "model/cell.h"
#include "model/hbond.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/serials.h"
#include "model/tags.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr u32 kMaxGroupAtoms = 65534; // slot count is 16-bit and one spare slot follows

bool IsCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

} // namespace

void ElementFromName(AtomRecord &a, char c0, char c1) {
    u16 e = FindElementSymbol(static_cast<u8>(c0), c1);
    a.flags = 0;
    if (e) {
        a.element = e;
        UpdateDonorAcceptor(&a.flags, static_cast<u8>(c0), static_cast<u8>(c1));
    } else if (c1 == 'H' && IsCapital(c0)) {
        a.element = FindElementSymbol(static_cast<u8>(c0), 0);
        UpdateDonorAcceptor(&a.flags, static_cast<u8>(c0), '_');
    } else {
        a.element = FindElementSymbol(static_cast<u8>(c1), 0);
        UpdateDonorAcceptor(&a.flags, static_cast<u8>(c1), '_');
    }
}

namespace {

bool BondListed(const GroupRecord *g, u16 a, u16 b, u16 partnerGroup) {
    for (u32 i = 0; i < g->bondCount; ++i) {
        const BondRecord &r = g->bonds[i];
        if (r.partnerGroup != partnerGroup) continue;
        if ((r.atom == a && r.partnerAtom == b) || (r.atom == b && r.partnerAtom == a)) return true;
    }
    return false;
}

// Group whose serial range (first serial .. first serial + atom count - 1) holds serial.
bool HoldsSerial(const GroupRecord *g, u32 serial) {
    return g && g->atomCount > 0 && serial >= g->firstSerial &&
           serial < g->firstSerial + g->atomCount;
}

// The serial -> group index of the layer being read, brought up to date with its groups.
const std::vector<std::pair<u32, u16>> &SerialIndex() {
    PdbReaderState &R = gPdbReader;
    const LayerRecord &L = PDB[R.layer];
    if (R.serialIndexLayer == R.layer && R.serialIndexGroups == L.nbGroups &&
        R.serialIndexHetero == R.WhoIsHETATM.size())
        return R.serialIndex;
    R.serialIndexLayer = R.layer;
    R.serialIndexGroups = L.nbGroups;
    R.serialIndexHetero = R.WhoIsHETATM.size();
    R.serialIndex.clear();
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || G->atomCount == 0) continue;
        for (u32 s = 0; s < G->atomCount; ++s)
            R.serialIndex.emplace_back(G->firstSerial + s, static_cast<u16>(g));
    }
    // By serial, then by group: the groups holding one serial in group order.
    std::sort(R.serialIndex.begin(), R.serialIndex.end());
    R.heteroPlace.assign(L.nbGroups, -1);
    for (std::size_t i = 0; i < R.WhoIsHETATM.size(); ++i)
        if (R.WhoIsHETATM[i] < L.nbGroups && R.heteroPlace[R.WhoIsHETATM[i]] < 0)
            R.heteroPlace[R.WhoIsHETATM[i]] = static_cast<i32>(i);
    return R.serialIndex;
}

// The groups whose serial range holds `serial`, in group order.
std::pair<const std::pair<u32, u16> *, const std::pair<u32, u16> *> GroupsHolding(u32 serial) {
    const auto &index = SerialIndex();
    const auto range =
        std::equal_range(index.begin(), index.end(), std::pair<u32, u16>{serial, 0},
                         [](const auto &a, const auto &b) { return a.first < b.first; });
    return {index.data() + (range.first - index.begin()),
            index.data() + (range.second - index.begin())};
}

} // namespace

BondAppend AppendBond(GroupRecord *g, const BondRecord &b) {
    if (g->bondCount >= g->bondCapacity || !g->bonds) {
        if (g->bondCount >= 65535) return BondAppend::kFull;
        u32 want = static_cast<u32>(g->bondCapacity) + kBondListStep;
        if (want > 65535) want = 65535;
        if (want <= g->bondCount) want = g->bondCount + 1u;
        auto *block = static_cast<BondRecord *>(std::realloc(g->bonds, want * sizeof(BondRecord)));
        if (!block) return BondAppend::kNoMemory;
        g->bonds = block;
        g->bondCapacity = static_cast<u16>(want);
    }
    g->bonds[g->bondCount++] = b;
    return BondAppend::kAdded;
}

void NoteBondListFull(u16 group) {
    PdbReaderState &R = gPdbReader;
    for (u16 g : R.bondListFull)
        if (g == group) return;
    R.bondListFull.push_back(group);
    const GroupRecord *G = PDB[R.layer].groups[group];
    LoadLog(
        "Warning: more than 65535 bonds in group %s %s of chain '%c': the others were left out\n",
        G->name, G->resNum, G->chain);
}

void TrimBonds(GroupRecord *g) {
    if (g->bondCount == 0) {
        std::free(g->bonds);
        g->bonds = nullptr;
        g->bondCapacity = 0;
        return;
    }
    if (g->bondCapacity == g->bondCount) return;
    auto *block =
        static_cast<BondRecord *>(std::realloc(g->bonds, g->bondCount * sizeof(BondRecord)));
    if (!block) return;
    g->bonds = block;
    g->bondCapacity = g->bondCount;
}

i32 ReadHeteroGroup(bool water) {
    PdbReaderState &R = gPdbReader;
    const i16 layer = R.layer;
    LayerRecord &L = PDB[layer];
    const AtomLine first = R.atom;
    // A residue named "OXT" is not read: the C-terminal oxygen is the atom OXT of its
    // residue. Every other residue, an acetyl cap ("ACE") included, is kept.
    if (std::strncmp(first.resName, "OXT", 3) == 0) return 1;
    if (water && gLoadProtPrefs.skipWaters) {
        // The per-group tag records of the program's own files still count this water.
        NoteSkippedGroup(static_cast<u16>(L.nbGroups), first);
        // One water however many atom lines it has (each line comes here on its own).
        std::string key(first.resName, strnlen(first.resName, sizeof first.resName));
        key += '|';
        key += first.chain;
        key.append(first.resNum, strnlen(first.resNum, sizeof first.resNum));
        key += first.insertion;
        if (key != R.lastSkippedWater) ++R.watersSkipped;
        R.lastSkippedWater = key;
        return 1;
    }
    const u32 g = L.nbGroups;
    if (!EnsureGroupCapacity(layer, g)) return (g >= 65535) ? 2 : -1;
    GroupRecord *G = NewGroupAt(layer, g, kHeteroSlotStep, kHeteroSlotStep);
    if (!G) return -1;
    AtomRecord *A = L.atoms[g];
    R.WhoIsHETATM.push_back(static_cast<u16>(g));
    u32 flags = 0x43;
    if (water) flags = gLoadProtPrefs.showWaters ? 0x20043 : 0x20042;
    Fill_Header(G, flags, static_cast<u32>(first.serial), first.chain, first.resName, first.resNum,
                kKindHetero);
    u32 capacity = kHeteroSlotStep;
    u32 count = 0;
    bool tooMany = false;
    for (;;) {
        const AtomLine &a = R.atom;
        if (a.altLoc != ' ' && a.altLoc != R.acceptedAlt) {
            ++R.altAtomsIgnored;
            LoadLog(
                "Warning: ignoring alt. coordinate '%c' for atom '%s' of '%s' '%s' of chain '%c'\n",
                a.altLoc, a.name, a.resName, a.resNum, a.chain);
        } else if (count >= kMaxGroupAtoms) {
            if (!tooMany)
                LoadLog("Warning: more than %u atoms in group %s %s of chain '%c': the others are "
                        "ignored\n",
                        kMaxGroupAtoms, first.resName, first.resNum, first.chain);
            tooMany = true;
        } else {
            if (count + 1 >= capacity) {
                u32 want = capacity + kHeteroSlotStep;
                if (want > kMaxGroupAtoms + 1) want = kMaxGroupAtoms + 1;
                if (!GrowGroupAt(layer, g, capacity, want)) return -1;
                G = L.groups[g];
                A = L.atoms[g];
            }
            f64 *p = G->coords()[count];
            p[0] = a.x;
            p[1] = a.y;
            p[2] = a.z;
            WidenLoadBox(a.x, a.y, a.z);
            AtomRecord &r = A[count];
            char name[5];
            std::memcpy(name, a.name, 5);
            if (name[0] == ' ' && name[1] == ' ') {
                name[0] = name[1];
                name[1] = name[2];
                name[2] = name[3];
                name[3] = ' ';
            }
            std::memcpy(r.name, name, 5);
            r.bfactor = a.bfactor;
            r.occupancy = a.occupancy;
            r.insertionCode = a.insertion;
            // A blank, a capital and a small letter (" Cl ", as compounds are named) is a
            // two-letter element.
            const u16 twoLetter =
                name[0] == ' ' && IsCapital(name[1]) && name[2] >= 'a' && name[2] <= 'z'
                    ? FindElementSymbol(static_cast<u8>(name[1]), name[2])
                    : 0;
            if (twoLetter) {
                r.element = twoLetter;
                r.flags = 0;
            } else {
                ElementFromName(r, name[0], name[1]);
            }
            G->atomCount = static_cast<u16>(++count);
            if (name[1] == 'H' && !IsCapital(name[0]))
                AppendHydrogen(static_cast<u16>(g), name, a.x, a.y, a.z, a.insertion, a.occupancy,
                               a.bfactor);
        }
        R.lastRead = GetNextAtom();
        if (R.lastRead != AtomRead::kAtom) break;
        const AtomLine &n = R.atom;
        if (n.chain != first.chain || std::strncmp(n.record, first.record, 6) != 0 ||
            std::strncmp(n.resName, first.resName, 3) != 0 ||
            std::strncmp(n.resNum, first.resNum, 4) != 0 || n.insertion != first.insertion)
            break;
    }
    // Every line was on an ignored alternate location: nothing is built.
    if (count == 0) {
        FreeGroupAt(layer, g);
        R.WhoIsHETATM.pop_back();
        return 0;
    }
    // Trim to the atoms plus one spare slot (used when a modified amino acid is linked).
    GroupRecord *NG = ResizeGroupRecord(G, count + 1);
    if (NG) {
        G = NG;
        L.groups[g] = G;
    }
    auto *NA = static_cast<AtomRecord *>(std::realloc(A, (count + 1) * sizeof(AtomRecord)));
    if (NA) {
        A = NA;
        L.atoms[g] = A;
        std::memset(&A[count], 0, sizeof(AtomRecord));
    }
    G->atomCount = static_cast<u16>(count);
    L.nbGroups = static_cast<u16>(g + 1);
    NilAtomType(layer, static_cast<u16>(g), static_cast<u16>(count));
    return 0;
}

i32 Try2Connect(u16 g, u16 slot, u32 partnerSerial, f64 cutoff) {
    LayerRecord &L = PDB[gPdbReader.layer];
    GroupRecord *G = L.groups[g];
    if (!G || slot >= G->atomCount) return 0;
    // The first other group holding the partner's serial.
    u32 h = L.nbGroups;
    const auto [first, last] = GroupsHolding(partnerSerial);
    for (auto e = first; e != last; ++e)
        if (e->second != g) {
            h = e->second;
            break;
        }
    if (h >= L.nbGroups) return 0;
    const GroupRecord *H = L.groups[h];
    const f64 *p = G->coords()[slot];
    const f64 c2 = cutoff * cutoff;
    // A pair listed from both atoms (or twice from one) is stored once; a pair stored
    // already (in either group) counts as connected. The partners of this atom in H that are
    // stored already are found in one pass over both lists.
    std::vector<bool> listed(H->atomCount, false);
    for (u32 i = 0; i < G->bondCount; ++i) {
        const BondRecord &r = G->bonds[i];
        if (r.partnerGroup == h && r.atom == slot && r.partnerAtom < H->atomCount)
            listed[r.partnerAtom] = true;
    }
    for (u32 i = 0; i < H->bondCount; ++i) {
        const BondRecord &r = H->bonds[i];
        if (r.partnerGroup == g && r.partnerAtom == slot && r.atom < H->atomCount)
            listed[r.atom] = true;
    }
    bool added = false;
    for (u16 j = 0; j < H->atomCount; ++j) {
        if (!DefinedWithin2(p, H->coords()[j], c2)) continue;
        if (listed[j]) {
            added = true;
            continue;
        }
        const BondAppend rc = AppendBond(G, BondRecord{slot, j, static_cast<u16>(h), 0, 0});
        if (rc == BondAppend::kNoMemory) {
            TrimBonds(G);
            return -1;
        }
        if (rc == BondAppend::kFull) {
            NoteBondListFull(g);
            break;
        }
        added = true;
    }
    TrimBonds(G);
    return added ? 1 : 0;
}

i32 ReadConect() {
    PdbReaderState &R = gPdbReader;
    LayerRecord &L = PDB[R.layer];
    u32 fields[6] = {};
    for (int f = 0; f < 6; ++f) {
        long v = 0;
        // Decimal without a sign, or hybrid-36 beyond 99999 as the writer prints serials; a
        // field left blank names no atom. A field holding anything else leaves the record out.
        const NumberField read =
            ReadSerialField(R.linbuf, R.linlen, 6 + 5 * static_cast<std::size_t>(f), 5, &v);
        if (read == NumberField::kBad) {
            LoadLog("Warning: ignoring CONECT record of line %ld (its field at columns %d-%d "
                    "holds no serial): %.80s\n",
                    R.lineNumber, 7 + 5 * f, 11 + 5 * f, R.linbuf);
            return 0;
        }
        if (read == NumberField::kNumber && v > 0 && v <= 0xFFFFFFFFL)
            fields[f] = static_cast<u32>(v);
    }
    const u32 atomSerial = fields[0];
    if (atomSerial == 0) return 0;
    // The hetero groups holding the atom, in the order they were read.
    std::vector<u16> holders;
    const auto [first, last] = GroupsHolding(atomSerial);
    for (auto e = first; e != last; ++e)
        if (R.heteroPlace[e->second] >= 0) holders.push_back(e->second);
    std::sort(holders.begin(), holders.end(),
              [&](u16 a, u16 b) { return R.heteroPlace[a] < R.heteroPlace[b]; });
    for (u16 gi : holders) {
        GroupRecord *G = L.groups[gi];
        if (!HoldsSerial(G, atomSerial)) continue;
        const u16 slot = static_cast<u16>(atomSerial - G->firstSerial);
        for (int k = 1; k < 6 && fields[k]; ++k) {
            const u32 partner = fields[k];
            if (HoldsSerial(G, partner)) {
                const u16 pslot = static_cast<u16>(partner - G->firstSerial);
                if (pslot == slot || BondListed(G, slot, pslot, gi)) continue;
                const BondAppend rc = AppendBond(G, BondRecord{slot, pslot, gi, 0, 0});
                if (rc == BondAppend::kNoMemory) return -1;
                if (rc == BondAppend::kFull) NoteBondListFull(gi);
                TrimBonds(G);
            } else {
                i32 rc = 0;
                for (f64 cutoff : {2.1, 2.35, 2.5, 2.8}) {
                    rc = Try2Connect(gi, slot, partner, cutoff);
                    if (rc != 0) break;
                }
                if (rc < 0) return -1;
                if (rc == 0) ++R.Failed2Connect;
                G = L.groups[gi];
            }
        }
    }
    return 0;
}

void CheckConectBonds() {
    PdbReaderState &R = gPdbReader;
    LayerRecord &L = PDB[R.layer];
    R.reconnected = 0;
    for (u16 gi : R.WhoIsHETATM) {
        GroupRecord *G = (gi < L.nbGroups) ? L.groups[gi] : nullptr;
        if (!G || !G->bonds) continue;
        for (u32 b = 0; b < G->bondCount; ++b) {
            const BondRecord &r = G->bonds[b];
            if (r.partnerGroup != gi || r.atom >= G->atomCount || r.partnerAtom >= G->atomCount)
                continue;
            // The length of a bond to an unknown atom cannot be checked.
            if (IsUndefinedCoord(G->coords()[r.atom]) ||
                IsUndefinedCoord(G->coords()[r.partnerAtom]))
                continue;
            f64 d = std::sqrt(Dist2(G->coords()[r.atom], G->coords()[r.partnerAtom]));
            if (!(d >= 2.5)) continue;
            LoadLog("Warning: CONECT of %5.2lf A in residue %s %s of chain '%c'\n", d, G->name,
                    G->resNum, G->chain);
            if (gCheckAndReconnects && d >= 3.05) {
                LoadLog("         discarding all bonds for of residue %s %s of chain '%c'.\n",
                        G->name, G->resNum, G->chain);
                std::free(G->bonds);
                G->bonds = nullptr;
                G->bondCount = 0;
                G->bondCapacity = 0;
                ++R.reconnected;
                break;
            }
        }
    }
    if (R.reconnected && !R.secondModel) {
        char thr[32];
        DBL2Str(gConncetionThreahold, thr, 3);
        std::string text = std::string(L.name) +
                           " : some HETATM had to be connected by proximity (" + thr +
                           ") instead of using CONNECT informations. It may generate false bonds. "
                           "Nb of HETATM groups "
                           "in this case: ";
        ShowMessageCode(text.c_str(), static_cast<i32>(R.reconnected), 0);
    }
}

void BondHeteroByDistance() {
    PdbReaderState &R = gPdbReader;
    LayerRecord &L = PDB[R.layer];
    R.bondedByDistance = 0;
    const f64 thr2 = gConncetionThreahold * gConncetionThreahold;
    // A pair with one hydrogen is bonded up to 1.5625 A (S-H is 1.33 A); two hydrogens are
    // never bonded to each other (those of a water are 1.52 A apart).
    const f64 h2 = 1.5625 * 1.5625;
    for (u16 gi : R.WhoIsHETATM) {
        GroupRecord *G = (gi < L.nbGroups) ? L.groups[gi] : nullptr;
        if (!G || !(static_cast<u32>(G->bondCount) + 1 < G->atomCount)) continue;
        const AtomRecord *A = L.atoms[gi];
        // Pairs already bonded, in either order, are not bonded again.
        std::unordered_set<u32> listed;
        for (u32 b = 0; b < G->bondCount; ++b)
            if (G->bonds[b].partnerGroup == gi) {
                listed.insert((static_cast<u32>(G->bonds[b].atom) << 16) | G->bonds[b].partnerAtom);
                listed.insert((static_cast<u32>(G->bonds[b].partnerAtom) << 16) | G->bonds[b].atom);
            }
        bool failed = false;
        const u16 n = G->atomCount;
        for (u16 i = 0; i < n && !failed; ++i) {
            const f64 *pi = G->coords()[i];
            if (IsUndefinedCoord(pi)) continue;
            for (u16 j = 0; j < n; ++j) {
                if (i == j) continue;
                const bool hi = A[i].element == 1, hj = A[j].element == 1;
                if (hi && hj) continue;
                if (!DefinedWithin2(pi, G->coords()[j], (hi || hj) ? h2 : thr2)) continue;
                const u32 key = (static_cast<u32>(i) << 16) | j;
                if (listed.count(key)) continue;
                const BondAppend rc = AppendBond(G, BondRecord{i, j, gi, 0, 0});
                if (rc != BondAppend::kAdded) {
                    if (rc == BondAppend::kFull) NoteBondListFull(gi);
                    failed = true;
                    break;
                }
                listed.insert(key);
                listed.insert((static_cast<u32>(j) << 16) | i);
            }
        }
        // Modified nucleotides: links to neighbours of at least 11 atoms.
        if (gi > 0 && L.groups[gi - 1] && L.groups[gi - 1]->atomCount >= 11 && n >= 11 &&
            DefinedWithin2(L.groups[gi - 1]->coords()[8], G->coords()[0], 2.1 * 2.1))
            AppendBond(G, BondRecord{0, 8, static_cast<u16>(gi - 1), 0, 0});
        if (gi + 1u < L.nbGroups && L.groups[gi + 1] && L.groups[gi + 1]->atomCount >= 11 &&
            n >= 11 && DefinedWithin2(G->coords()[8], L.groups[gi + 1]->coords()[0], 2.1 * 2.1))
            AppendBond(G, BondRecord{8, 0, static_cast<u16>(gi + 1), 0, 0});
        TrimBonds(G);
        LoadLog("WARNING: bonds for %s %s of chain '%c' were generated using a %4.2fA cutoff\n",
                G->name, G->resNum, G->chain, gConncetionThreahold);
        ++R.bondedByDistance;
    }
}

namespace {

// Who names the slots of a group from outside it: the other groups holding bonds to it, and
// its entries in the layer's hydrogen table. Built once per layer pass, on first need, so
// that exchanging two slots costs the group's own bonds and its referrers only.
struct SlotReferrers {
    bool built = false;
    std::vector<std::vector<u16>> groups;    // per group: each other group with bonds to it, once
    std::vector<std::vector<u32>> hydrogens; // per group: its hydrogen table entries

    void Build(const LayerRecord &L) {
        built = true;
        groups.assign(L.nbGroups, {});
        hydrogens.assign(L.nbGroups, {});
        for (u32 h = 0; h < L.nbGroups; ++h) {
            const GroupRecord *H = L.groups[h];
            if (!H) continue;
            // Groups come in order: a group already listed is the last one of the list.
            for (u32 i = 0; i < H->bondCount; ++i) {
                const u16 to = H->bonds[i].partnerGroup;
                if (to == h || to >= groups.size()) continue;
                if (groups[to].empty() || groups[to].back() != h)
                    groups[to].push_back(static_cast<u16>(h));
            }
        }
        for (u32 k = 0; L.hydrogens && k < L.nbHydrogens; ++k)
            if (L.hydrogens[k].group < hydrogens.size())
                hydrogens[L.hydrogens[k].group].push_back(k);
    }
    // Notes a bond held by group `from` to group `to` (nothing for a bond inside a group).
    void AddBond(u16 from, u16 to) {
        if (!built || from == to || to >= groups.size()) return;
        std::vector<u16> &list = groups[to];
        if (std::find(list.begin(), list.end(), from) == list.end()) list.push_back(from);
    }
};

// Exchanges slots a and b of group g: coordinates, atom records and the slot numbers of
// every bond that names them (in this group and in the others).
void SwapSlots(LayerRecord &L, SlotReferrers &refs, u16 g, u16 a, u16 b) {
    if (a == b) return;
    if (!refs.built) refs.Build(L);
    GroupRecord *G = L.groups[g];
    f64 *pa = G->coords()[a];
    f64 *pb = G->coords()[b];
    for (int k = 0; k < 3; ++k)
        std::swap(pa[k], pb[k]);
    std::swap(L.atoms[g][a], L.atoms[g][b]);
    auto remap = [&](u16 &s) {
        if (s == a)
            s = b;
        else if (s == b)
            s = a;
    };
    for (u32 i = 0; i < G->bondCount; ++i) {
        remap(G->bonds[i].atom);
        if (G->bonds[i].partnerGroup == g) remap(G->bonds[i].partnerAtom);
    }
    for (u16 h : refs.groups[g]) {
        GroupRecord *H = L.groups[h];
        if (!H) continue;
        for (u32 i = 0; i < H->bondCount; ++i)
            if (H->bonds[i].partnerGroup == g) remap(H->bonds[i].partnerAtom);
    }
    // The hydrogens of the table were attached to their heavy atoms before this step.
    for (u32 k : refs.hydrogens[g])
        remap(L.hydrogens[k].parentAtom);
}

// The peptide link test of a modified amino acid: both atoms known and closer than 2.0 A.
bool CloserThan2A(const f64 *a, const f64 *b) {
    return !IsUndefinedCoord(a) && !IsUndefinedCoord(b) && Dist2(a, b) < 4.0;
}

int FindAtomNamed(const LayerRecord &L, u16 g, u16 from, const char *name) {
    for (u16 s = from; s < L.groups[g]->atomCount; ++s)
        if (std::strncmp(L.atoms[g][s].name, name, 4) == 0) return s;
    return -1;
}

} // namespace

void ConnectTreatedAsHETATM(i16 layer) {
    LayerRecord &L = PDB[layer];
    SlotReferrers refs;
    static const char *const kBackbone[4] = {" N  ", " CA ", " C  ", " O  "};
    for (u32 gi = 0; L.groups && gi < L.nbGroups; ++gi) {
        GroupRecord *G = L.groups[gi];
        if (!G || G->kind != kKindHetero || G->atomCount <= 3) continue;
        bool all = true;
        for (const char *n : kBackbone)
            all = all && FindAtomNamed(L, static_cast<u16>(gi), 0, n) >= 0;
        if (!all) continue;
        for (u16 t = 0; t < 4; ++t) {
            int s = FindAtomNamed(L, static_cast<u16>(gi), t, kBackbone[t]);
            if (s >= 0) SwapSlots(L, refs, static_cast<u16>(gi), t, static_cast<u16>(s));
        }
        bool prevLink = false, nextLink = false;
        if (gi > 0) {
            GroupRecord *P = L.groups[gi - 1];
            if (P && P->chain == G->chain && P->atomCount >= 4 &&
                L.atoms[gi - 1][2].name[1] == 'C' && CloserThan2A(P->coords()[2], G->coords()[0])) {
                P->flags |= kGroupBondedNext;
                G->flags |= kGroupBondedPrev;
                prevLink = true;
            }
        }
        if (gi + 1 < L.nbGroups) {
            GroupRecord *N = L.groups[gi + 1];
            if (N && N->chain == G->chain && N->atomCount >= 4 &&
                L.atoms[gi + 1][0].name[1] == 'N' && CloserThan2A(G->coords()[2], N->coords()[0])) {
                G->flags |= kGroupBondedNext;
                N->flags |= kGroupBondedPrev;
                nextLink = true;
            }
        }
        if (!prevLink && !nextLink) continue;
        G->kind = kKindUnknownAA;
        if (nextLink) {
            AppendBond(G, BondRecord{2, 0, static_cast<u16>(gi + 1), 0, 0});
            refs.AddBond(static_cast<u16>(gi), static_cast<u16>(gi + 1));
        }
        if (prevLink) {
            AppendBond(G, BondRecord{0, 2, static_cast<u16>(gi - 1), 0, 0});
            refs.AddBond(static_cast<u16>(gi), static_cast<u16>(gi - 1));
        }
        // The amide hydrogen goes into the spare slot.
        const u16 s = G->atomCount;
        if (s < G->slotCapacity && s < 65535) {
            AppendBond(G, BondRecord{0, s, static_cast<u16>(gi), 0, 0});
            AtomRecord &h = L.atoms[gi][s];
            h = AtomRecord{};
            std::memcpy(h.name, " H  ", 5);
            h.element = 1;
            h.bfactor = kBfactorUnknown;
            h.occupancy = 100;
            h.flags = 0;
            h.insertionCode = L.atoms[gi][s - 1].insertionCode;
            f64 *p = G->coords()[s];
            const f64 *n = G->coords()[0];
            p[0] = n[0] + 0.01;
            p[1] = n[1] + 0.01;
            p[2] = n[2];
            G->atomCount = static_cast<u16>(s + 1);
        }
        TrimBonds(G);
    }
}

i32 ReadFractGroup() {
    PdbReaderState &R = gPdbReader;
    const i16 layer = R.layer;
    LayerRecord &L = PDB[layer];
    // The "#fract" line is a CRYST1 record.
    std::memcpy(R.linbuf, "CRYST1", 6);
    std::snprintf(L.cryst1, sizeof L.cryst1, "%.73s", R.linbuf);
    if (std::strlen(R.linbuf) > 7)
        std::sscanf(R.linbuf + 7, "%lf %lf %lf %lf %lf %lf", &L.cell[0], &L.cell[1], &L.cell[2],
                    &L.cell[3], &L.cell[4], &L.cell[5]);
    if (!ReadLoadLine()) return 1;
    const u32 g = L.nbGroups;
    u32 capacity = kHeteroSlotStep;
    GroupRecord *G = NewGroupAt(layer, g, capacity, capacity);
    if (!G) return -1;
    AtomRecord *A = L.atoms[g];
    Fill_Header(G, 0x43, 0, ' ', "FSC", "1", kKindHetero);
    u32 count = 0;
    do {
        if (std::strncmp(R.linbuf, "END", 3) == 0) break;
        std::string line = R.linbuf;
        const char first = line.empty() ? ' ' : line[0];
        const char second = line.size() > 1 ? line[1] : ' ';
        bool inParen = false;
        for (char &c : line) {
            if (c == '(') inParen = true;
            if (inParen) {
                if (c == ')') inParen = false;
                c = ' ';
            }
        }
        f64 x, y, z;
        if (line.size() <= 3 || std::sscanf(line.c_str() + 3, "%lf %lf %lf", &x, &y, &z) != 3) {
            LoadLog("Warning: ignoring unreadable line: %.80s\n", R.linbuf);
            continue;
        }
        if (count >= kMaxGroupAtoms) break;
        if (count + 1 >= capacity) {
            if (!GrowGroupAt(layer, g, capacity, capacity + kHeteroSlotStep)) return -1;
            G = L.groups[g];
            A = L.atoms[g];
        }
        AtomRecord &a = A[count];
        char c0 = first, c1 = '_';
        if (second != '(' && second != ' ') {
            std::memcpy(a.name, "    ", 5);
            a.name[0] = first;
            a.name[1] = second;
            c1 = second;
        } else {
            std::memcpy(a.name, "    ", 5);
            a.name[1] = first;
        }
        a.element = FindElementSymbol(static_cast<u8>(c0), c1);
        a.flags = 0;
        UpdateDonorAcceptor(&a.flags, static_cast<u8>(c0), static_cast<u8>(c1));
        a.bfactor = 0;
        a.occupancy = 100;
        a.insertionCode = ' ';
        f64 *p = G->coords()[count];
        p[0] = x;
        p[1] = y;
        p[2] = z;
        G->atomCount = static_cast<u16>(++count);
    } while (ReadLoadLine());
    GroupRecord *NG = ResizeGroupRecord(G, count ? count : 1);
    if (NG) {
        G = NG;
        L.groups[g] = G;
    }
    L.nbGroups = static_cast<u16>(g + 1);
    NilAtomType(layer, static_cast<u16>(g), static_cast<u16>(count));
    R.WhoIsHETATM.push_back(static_cast<u16>(g));
    Fract2Cartesian(layer);
    // The load box follows the converted coordinates.
    for (u16 s = 0; s < G->atomCount; ++s)
        WidenLoadBox(G->coords()[s][0], G->coords()[s][1], G->coords()[s][2]);
    return 1;
}

} // namespace ormex
