// What the alignment keeps for the modelling target: the saved copy of all columns, the
// lookup of a layer's residue at a column, the threading of the target onto the reference
// and the link of the chains of a multimer.
#pragma once
#include <vector>

#include "platform/types.h"

namespace ormex {

// Every group's column and every layer's alignment length, kept by SaveOldAlignPos.
extern u16 saveAlignPos[128];
void SaveOldAlignPos();
void RestoreOldAlignPos();
// The group of the layer at the column, searched from the layer's first group, with its
// three-character residue name (name: 4 bytes); 0xFFFF when none.
u16 FindAAInQuery(i16 layer, i32 column, char *name);

// Threads the model layer onto the reference: each unlocked target residue facing a
// template residue takes the whole residue when their names agree, else its backbone
// (N, CA, C, O) and the first rotamer of its own letter (none for glycine), and its shown
// flag; one facing nothing is hidden. Then the threading energy (when installed), and
// every residue facing no template amino acid, locked ones included, gets unknown
// coordinates and B-factors. Sets kRedrawGraphic and kRedrawAlignment.
void ThreadRefOntoQuery(i16 ref, i16 model);
// What threading calls after its first pass: the threading energy and its colours (the
// energy subsystem installs it; default nothing).
void InstallThreadingEnergy(void (*energy)(i16 model));
// Runs the installed threading energy on the model layer (nothing when none is installed).
void RunThreadingEnergy(i16 model);
// The layer's amino-acid group at each column (0xFFFFFFFF when none), built in one walk.
std::vector<u32> LayerGroupsByColumn(i16 layer);
// Aligns every further chain of the raw-sequence layer and of the reference like the first
// (chain k+1 at chain k's columns + M + 1, M the last column of the first chains) and links
// the raw sequence's chains. Refused with a message, nothing changed, without a raw
// sequence and a template, with one chain, or with chains of different sequences or
// lengths: 0 done, 1 refused.
u32 MultimerLink();
// Groups first..last of the layer become one covalent chain.
void ConnectChain(i16 layer, u16 first, u16 last);
// The group of the layer at the column, walking from *cursor while the columns do not pass
// it: *cursor and *code (its letter, 'c' for a terminal pseudo-group) set; 0xFFFF and a
// blank code when none.
u16 FindAAalignedwithQuery(i16 layer, u16 column, u16 *cursor, u8 *code);
// The layer's character at the column as the modelling engine writes it: '-' for nothing,
// '*' for a residue ignored in the model, else its letter.
char FindAAPos4Tecton(i16 layer, i32 column);
// Sets or clears the ignore-in-the-model mark of the layer's selected groups (only while
// gDrawAAtoIgnoreAsStar is set and not on the raw sequence).
void SwitchMark2Ignore(i16 layer, u8 on);

} // namespace ormex
