// Property selections: one pass over the groups of a layer (or an inclusive range of layers)
// that selects the groups with a property. add = 0 replaces the selection of the layers
// concerned (qualifying groups selected, all others cleared); add != 0 adds the qualifying
// groups and leaves the others as they are. None of them sets redraw bits.
#pragma once
#include "platform/types.h"

namespace ormex {

// Residue classes by kind letter: acidic D E; basic H K R; polar N Q S T Y; non-polar
// A C F G I L M P V W. 'X', nucleotides and hetero groups belong to none.
enum ResidueClass { kClassNone = 0, kClassAcidic, kClassBasic, kClassPolar, kClassNonPolar };
ResidueClass ResidueClassOf(u8 kind);

void SelectAcidic(i16 fromLayer, i16 toLayer, u8 add);
void SelectBasic(i16 fromLayer, i16 toLayer, u8 add);
void SelectPolar(i16 fromLayer, i16 toLayer, u8 add);
void SelectNonPolar(i16 fromLayer, i16 toLayer, u8 add);
// Kind byte equal to kind ('A'..'Y', 'a' 'c' 'g' 't' 'u', 127 hetero groups and waters).
void SelectGroupsKind(i16 fromLayer, i16 toLayer, u8 kind, u8 add);
// low <= kind byte <= high (bounds as signed bytes, the kind byte unsigned).
void SelectGroupsKindRange(i16 fromLayer, i16 toLayer, i8 low, i8 high, u8 add);
// Residue name equal to name over the first three characters (a shorter name must end
// where the residue name ends).
void SelectGroupsByName(i16 fromLayer, i16 toLayer, const char *name, u8 add);
void SelectSolvent(i16 fromLayer, i16 toLayer, u8 add);
void SelectReconstructed(i16 fromLayer, i16 toLayer, u8 add);
void SelectSSbonds(i16 fromLayer, i16 toLayer, u8 add);
// Groups whose peptide bond to the previous group is farther from trans than
// gNonTransCutoff: |omega| < cut-off, strictly.
void SelectNonTransAA(i16 fromLayer, i16 toLayer, u8 add);
// Side chains that could make H-bonds (flag 0x40) and make none in the layer's H-bond list
// as it stands.
void SelectResiduesWastingHBondPower(i16 fromLayer, i16 toLayer, u8 add);

void DeSelectSolvent(i16 fromLayer, i16 toLayer);
void DeSelectHet(i16 fromLayer, i16 toLayer);

// Selects exactly the groups of the chain; the number selected.
i32 SelectChain(i16 layer, u8 chain);
// Selects both groups of every chain break (consecutive amino acids of one chain whose C to
// N distance exceeds 3 A); the number of breaks.
i32 DoSelectChainBreaks(i16 layer);

// The peptide torsion |omega| of group g to its predecessor, 999.999 when there is none.
f64 PeptideOmegaValue(i16 layer, u32 g);

} // namespace ormex
