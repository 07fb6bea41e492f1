// The comparative-model builder: a model of the raw-sequence layer (the target) from the
// template structures aligned with it in the alignment window. Backbones are copied or
// averaged at every aligned position, side chains copied slot by slot where the residue
// types allow it and completed with rotamers, chain breaks and gaps closed by loop
// completion, clashing side chains repaired, and B-factors that tell how far each atom may
// be from the truth.
#pragma once
#include <utility>
#include <vector>

#include "platform/types.h"

namespace ormex {

// How many side-chain slots (from CB on) of a template residue ('A'..'Y') go into the slots
// of a target residue ('A'..'Y'); kSpecialMapping: through SpecialCase; 0 for any other
// letter.
constexpr u8 kSpecialMapping = '*';
u8 SidechainEquiv(u8 targetLetter, u8 templateLetter);
// The template slot that goes into target slot 4 + i (0: none) for the pairs whose entry of
// SidechainEquiv is kSpecialMapping; every entry 0 for the other pairs.
void SpecialCase(u8 templateLetter, u8 targetLetter, u16 map[10]);

// Builds the model in place in the target layer from every other layer (one other layer:
// each template residue as it faces the target; more: weighted by the local similarity of
// each template to the target, templates whose CA strays more than 2.5 A from the
// reference's left out). Unaligned chain ends of the target are deleted. 0 built, 1 refused
// with a message (nothing changed).
i32 AverageBackbone(u16 reference, u16 target);
// The chain breaks of a model: each pair of consecutive built residues of one chain (groups
// with a CA position) between which residues have no position, or whose C and N lie more
// than 3 A apart. Every build lists them in a note for the loop tools.
std::vector<std::pair<u16, u16>> ModelChainBreaks(i16 layer);

// Two heavy atoms of a model that lie too close: of two residues and not bonded (closer
// than the limit), or of one residue (closer than 1.0 A, shorter than any bond).
struct CloseContact {
    u16 group1, slot1, group2, slot2;
    f64 distance;
};
// The close contacts of a layer's amino acids with a position, nearest first; the peptide
// bond C-N of linked neighbours, a disulfide's SG-SG and a terminal pseudo-group against
// the residue it belongs to are bonds, hydrogens are left out.
std::vector<CloseContact> ModelCloseContacts(i16 layer, f64 limit = 2.0);

// Every target atom's B-factor (hundredths) becomes trunc(10 d) x 100 plus the B-factor of
// the nearest atom d A away in the reference residue of the same column; other groups and
// atoms with an unknown position keep theirs.
void AttributeBfactor(i16 reference, i16 target);
// Rebuilds the target from every layer marked as a modelling template (plain means);
// unaligned chain ends are kept, undefined and locked. 0 built, 1 refused with a message.
i32 NewAverageBackbone(i16 reference, i16 target);
// Trims the model (leading groups without a backbone N deleted, the alignment shifted to
// start at column 0, trailing ones left unselected) and writes it to "modB7.pdb" in the
// temporary folder: the PDB writer's result (0 written, 1 failed; the path in *path when
// given, at least 1024 bytes).
u32 PrepareForMinimization(i16 layer, const char *name, char *path = nullptr);

// For each stretch of selected amino acids of the target, the modelling template that
// covers it residue for residue with the best identity (then similarity); for each junction
// between two stretches the template that suits it best, cut where its chain closes best.
// Every template residue outside the choice is marked ignored in modelling (0x200); target
// residues at junctions take the columns of the chosen template's residues. Every layer's
// selection is kept.
void SuggestTemplateUse(u16 target);

} // namespace ormex
