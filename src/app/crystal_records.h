// The crystallographic lines of the text windows: the unit cell (CRYST1), the matrix
// records (MTRIX, ORIGX, SCALE, REMARK 350 BIOMT, REMARK 290 SMTRY), unit-cell moves and
// symmetry operators.
#pragma once
#include "platform/types.h"

namespace ormex {

// A CRYST1 or matrix record line (held in linbuf) of text window slot, line `line`: a
// CRYST1 line loads the cell into the current layer and the current map slot; a matrix
// record's three rows fill the transformation dialog, whose OK applies them (undo code 8).
void DoCrystalRecordClick(u16 slot, u32 line);
// Builds symmetry copies of the current layer: section 0 from the operator in text (1 when
// text holds none); section 1 from every operator of the section whose header is line - 1
// of text window slot.
u32 ProcessSym(char *text, u16 slot, u32 line, u8 section);
// Moves the current layer (or with Shift or Control a copy of it) by the cell translation
// of the cell-move line held in linbuf.
void DoUnitCellWindowClick(u32 modifiers);
// Tools > Build Crystallographic Symmetry and Translate Layer Along Unit Cell.
void RegisterCrystalMenuCommands();

} // namespace ormex
