// Lookups and selections through the alignment columns: what a layer shows at a column,
// the group of a layer at a column, the draw order of the alignment's lines, the backbone
// distance of two residues and the selection of spatially matching residue pairs.
#pragma once
#include <vector>

#include "platform/types.h"

namespace ormex {

// What FindAAPos gives: 0 letters, 1 secondary structure, 2 selection, 0xFFFFFFFF codons.
extern u32 DumpingSSinfos;

// The character a layer shows at a column, searching its groups from *cursor on (a caller
// walking the columns left to right starts the cursor at 0 and passes it every time):
// ' ' outside the layer's placed range, '-' for a gap, '<' / '>' for the N- / C-terminal
// pseudo-groups, else by DumpingSSinfos (letter, 'h'/'s'/'.', '+'/'-', codon index).
char FindAAPos(i16 layer, i32 column, u16 *cursor);
// The group of the layer at or after start whose column is the column; 0xFFFF when none.
u16 GetRefEquivalent(i16 layer, u16 column, u16 start);

// The layers that are not raw sequences, by increasing draw rank (entry 0 is the reference
// gAlignRefSeq).
extern u16 DrawOrder[128];
// Rebuilds DrawOrder from the draw ranks (rank 0, 1, ... up to the first rank no layer
// has), sets gAlignRefSeq to its first entry and kRedrawLayersInfo.
void UpdateDrawOrder();
// The same walk into `order` alone (entries past the last rank found keep what they held):
// what UpdateDrawOrder would make of DrawOrder, with nothing else changed. Answers the number
// of ranks found.
u32 DrawOrderFromRanks(u16 order[128]);
// Every loaded layer that is not a raw sequence, once, in the order of the alignment's
// lines: those of the walk of DrawOrderFromRanks, then the others by rank and index. The
// walk stops at a hole in the ranks and takes one layer of a rank held twice; the layers it
// leaves out still have their lines after it (a window or a file showing fewer layers than
// there are is wrong whatever left the ranks so).
std::vector<i16> OrdinaryLayersInDrawOrder();

// The layer one line up in the alignment window: it takes the rank of the shown layer
// above it. The reference (rank 0) becomes the raw sequence after a question, refused with
// a message when there is one already.
void DoMoveSeqUpInAlignWind(i16 layer);
// The layer one line down; the raw sequence becomes the reference after a question.
void DoMoveSeqDownInAlignWind(i16 layer);
// The layer becomes the raw sequence (its hydrogens, H-bonds and pseudo-groups removed);
// the layers ranked below it move up one rank. A tool waiting for a pick is left first.
void DoMenuMoveStructToRaw(i16 layer);
// The raw sequence becomes the reference.
void DoMenuMoveRawToStruct();

// Root-mean-square distance of the first four slots (N, CA, C, O) of two groups; 9999.9
// when either is a terminal pseudo-group (or lacks one of those slots).
f64 RMSfrom2aa(i16 layerA, i16 layerB, u16 groupA, u16 groupB);
// Deselects ref; then every placed group of mob with a partner in ref's same column whose
// backbone distance is at most cutoff (A) is selected with its partner, every other placed
// group of mob deselected. Answers the number of pairs selected (up to the 65,535 groups of
// a layer).
u32 DoSelectMatching(i16 ref, i16 mob, f64 cutoff);
// The same with the cutoff of the settings, gSelectMatchingCutoff.
u32 DoSelectMatching(i16 ref, i16 mob);

// Whether letter a (of the examined layer) is similar to r (of the reference): not blank,
// and equal or of a wgts score of at least gSimilarityCutoff.
bool SimilarLetters(char a, char r);
// A drag over amino acids from..to (ordinals from 1) of the layer: the columns they span
// are selected in the other layers (the layers marked in the layers window when the layer
// is, else its layer group); exclusive: everything else there is deselected.
void ExtendSelection2All(i16 layer, u16 from, u16 to, u8 exclusive);
// The same columns deselected in the other layers of the layer group.
void ExtendDeselection2All(i16 layer, u16 from, u16 to);
// Layer to takes layer from's selection by column; kRedrawAlignment.
void ExtendSelection(u32 from, u32 to);
// The placed residues of the raw-sequence layer that face no residue of the reference
// layer (gAlignRefSeq) in their column are hidden and deselected; 1 when any changed, 0
// (and nothing done) without a raw-sequence layer or with a single layer.
u8 DeselectNonMatchingAA();
// Every other layer (or every other marked layer) takes the layer's selection by column.
void DoMenuExtendSelection(i16 layer);
void DoMenuExtendSelectionToSameGroup(i16 layer);
// Selects the layer's placed residues whose column differs in at most maxDiff other layers
// (a missing residue counts unless ignoreGaps).
void DoMenuSelectConservedColumn(i16 layer, u32 maxDiff, u8 ignoreGaps);
// Selects the pairs of identical (mode 20) or similar (21) residues of ref and layer that
// share a column; the number of pairs.
i32 DoMenuSelectIdenticalAA(i16 ref, i16 layer, u16 mode);
// Over the layer's selected placed residues facing a residue of ref: how many, how many
// identical, how many similar.
void GetIdentAndSimilinSelection(i16 ref, i16 layer, u32 *ident, u32 *simil, u32 *count);
// The same counts with the k-th selected group of layer paired with the k-th selected group
// of ref, whatever their columns, for as many pairs as both layers have.
void GetIdentAndSimilinNonAlignedSelection(i16 ref, i16 layer, u32 *ident, u32 *simil, u32 *count);

} // namespace ormex
