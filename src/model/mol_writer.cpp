// The MOL block (V2000) of one group, as the 3D-conversion service and other programs read it.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/fileutil.h"
#include "model/mol_reader.h"
#include "model/records.h"

namespace ormex {

// The text grows in a local string and is moved into *out only after the last line, so a refusal
// at any check leaves *out as it was.
bool WriteMolBlock(i16 layer, u16 group, std::string *out) {
    if (!out || layer < 0 || layer > nbLayer) return false;
    const LayerRecord &L = PDB[layer];
    if (!L.groups || group >= L.nbGroups || !L.groups[group] || !L.atoms || !L.atoms[group])
        return false;
    const GroupRecord &G = *L.groups[group];
    const AtomRecord *A = L.atoms[group];
    // Counts and atom numbers are printed in three columns each; a fourth digit would run into the
    // next field.
    if (G.atomCount == 0 || G.atomCount > 999) return false;
    // Every coordinate must fit its ten columns.
    for (u32 s = 0; s < G.atomCount; ++s)
        for (int k = 0; k < 3; ++k)
            if (!(G.coords()[s][k] > -9999.9999 && G.coords()[s][k] < 99999.9999)) return false;
    // Only bonds inside the group with an order are written; the counts line says how many.
    std::vector<const BondRecord *> bonds;
    for (u32 b = 0; G.bonds && b < G.bondCount; ++b) {
        const BondRecord &B = G.bonds[b];
        // A bond to another group, or to a slot past the count, would name an atom that has no
        // line in this block.
        if (B.order == 0 || B.order > 4 || B.partnerGroup != group || B.atom >= G.atomCount ||
            B.partnerAtom >= G.atomCount)
            continue;
        bonds.push_back(&B);
    }
    if (bonds.size() > 999) return false;
    // The extra zero byte ends a name that fills its whole array.
    char name[sizeof G.name + 1] = {};
    std::memcpy(name, G.name, sizeof G.name);
    std::string block;
    AppendFormat(block, "%s\n", name);
    // The second name line and a blank one complete the three header lines, so the counts land on
    // line four.
    AppendFormat(block, "  %s\n \n", name);
    AppendFormat(block, "%3d%3d  0  0  0  0  0  0  0  0  2 V2000\n", static_cast<int>(G.atomCount),
                 static_cast<int>(bonds.size()));
    for (u32 s = 0; s < G.atomCount; ++s) {
        // An element outside the table takes entry 0 rather than being skipped, because bond lines
        // count on one atom line per slot.
        const u16 e = A[s].element < kNbElements ? A[s].element : 0;
        const char *symbol = periodicTable[e].symbol;
        const char c0 = symbol[0] ? symbol[0] : ' ';
        const char c1 = symbol[0] && symbol[1] ? symbol[1] : ' ';
        const f64 *p = G.coords()[s];
        AppendFormat(block, "%10.4f%10.4f%10.4f %c%c  0  0  0  0  0  0  0  0  0  0  0  0\n", p[0],
                     p[1], p[2], c0, c1);
    }
    // Atom numbers start at 1: a double bond from slot 0 to slot 4 begins "  1  5  2".
    for (const BondRecord *B : bonds)
        AppendFormat(block, "%3d%3d%3d  0  0  0  0\n", B->atom + 1, B->partnerAtom + 1,
                     static_cast<int>(B->order));
    block += "M  END\n\n";
    *out = std::move(block);
    return true;
}

} // namespace ormex
