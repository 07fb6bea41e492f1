// Side-chain placement: a residue turned into another amino acid (or its own side chain
// rebuilt) by putting a rotamer of the library onto its backbone, the score of a placement
// (clashes and H-bonds against the rest of the layer), the acceptance and the exact cancel
// of a mutation, and the count of side-chain clashes with other residues' backbones.
// The residue is the one named by gMutation (model/mutation_state.h).
#pragma once
#include "platform/types.h"

namespace ormex {

class GroupGrid;

// The score that marks "no rotamer tried yet" and caps a block that has no rotamer.
constexpr i16 kNoRotamerScore = 9999;
// gMutation.requestedRotamer and the rotamer argument: the best-scoring rotamer.
constexpr u16 kBestRotamer = 65535;

// Turns the residue named by gMutation (layer, group) into the amino acid newLetter (0 keeps
// its own kind) and places rotamer `rotamer` of its block, or the best-scoring one for
// kBestRotamer. Returns the placement score; 0 for glycine, when memory runs out, and when
// the library holds no rotamer for the residue (then nothing changes, with a note).
// Sets gMutateInProgress; the residue as it was is kept for CancelMutation.
i16 MutateSidechain(u8 newLetter, u16 rotamer);
// Places rotamer gMutation.currentRotamer of the selected block on the residue named by
// gMutation and returns its score (2 x weighted bad contacts - H-bonds, capped at 32767).
i32 getNextRotamer();
// Gives the residue named by gMutation the atom records of the template `name` (3
// characters); returns the template's can-H-bond byte. A name matching no template, or a
// failed allocation, changes nothing and returns 0.
u8 ChangeSidechainTypes(const char *name);
// Side-chain atoms of the group within the clash distance of N, CA, C, O or CB of another
// group of [from, to) (amino-acid pairs more than 20 A apart, CA to CA, skipped).
u16 CountBackboneClashForOneGroup(i16 layer, u16 group, u16 from, u16 to);
// Makes the mutation in progress final: side-chain B-factors unknown, insertion codes of
// the residue's first atom, flag 0x2000 (side chain rebuilt).
void AcceptMutation();
// AcceptMutation with one undo step (the layer kept with the residue as it was before the
// mutation: records and coordinates bit-identical while its backbone has not moved).
void AcceptMutationWithUndo();
// Puts back the residue the last MutateSidechain changed: names, atom records, flags and,
// while its backbone has not moved, bit-identical coordinates; after a backbone move the old
// side chain follows the moved backbone.
void CancelMutation();
// The key that steps through the rotamers of the mutation in progress: the next rotamer
// (wrapping to 0), or with previous the one before (wrapping to the last); placed and its
// score kept as the mutation's score. Nothing when no mutation is in progress.
void StepRotamer(bool previous);
// The tool strip's text of the mutation in progress (gAnswerString); nothing when none runs.
void DoShowMutationScore();

// A spatial index of the layer that getNextRotamer scores against while set (batch callers
// keep it current with GroupGrid::Update after each placement); null: a one-off search.
void SetPlacementGrid(const GroupGrid *grid);

// Drops the residue's records from the layer's H-bond list and, in a layer with hydrogens,
// its hydrogens and the whole list (whose entries may name hydrogen-table positions that
// moved).
void DropResidueHbonds(i16 layer, u16 group);

// Puts the saved slots [first, n) of a residue onto its present backbone: each keeps its
// place in the frame of the saved N, CA, C and follows where N, CA, C (slots 0 to 2 of xyz)
// are now. Undefined saved slots are copied as they are.
void FollowBackbone(const f64 (*saved)[3], f64 (*xyz)[3], u32 first, u32 n);

// Whether the residue is one the placement can rebuild: an amino-acid kind with a template
// ('X' excepted) that is no terminal pseudo-group.
bool IsPlaceableResidue(i16 layer, u16 group);

} // namespace ormex
