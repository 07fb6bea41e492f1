// Threading of a sequence into density: a traced poly-alanine fragment of the current layer
// is scored, position by position, with every rotamer of every amino-acid type against the
// current map; the stretches of the raw sequence whose types fit at every position but at
// most one are listed, best score first, in "bestfit.txt" of the temporary folder (a
// "#FRAGMENTS" list), and a line of that list rebuilds the fragment with its sequence.
#pragma once
#include <cstdio>

#include "platform/types.h"

namespace ormex {

// First residue and length of the fragment of the list a line is applied from (its first
// line, ReadFragmentHeader); the length is also the cut column of the loop lists' windows.
extern u32 gFragFitFrom;
extern u32 gFragFitLength;

// Reads the first line of a "#FRAGMENTS" list: "#FRAGMENTS first length", the fragment's
// first group and its number of groups. True when both are whole numbers and the fragment
// lies within the groups a layer can hold (first from 0, length from 1, first + length at
// most 65535); false, *first and *length untouched, for any other line.
bool ReadFragmentHeader(const char *line, u32 *first, u32 *length);

// Residue types of the threading: the 20 rows of aaName in table order; bit 20 of a type
// mask names a residue that is none of them.
constexpr int kThreadTypes = 20;
constexpr u32 kUnknownTypeBit = 1u << 20;

// What the density says about one position of the fragment.
struct FragmentPosition {
    u32 compatible;                // bit k: type k fits the density here
    u16 bestRotamer[kThreadTypes]; // per type, the rotamer reported
    u16 inCount[kThreadTypes];     // its atoms inside the contour
    u16 outCount[kThreadTypes];    // its atoms outside
    f32 score[kThreadTypes];       // its fit score
};

// The threading command on the layer that holds the selected fragment: answers the number
// of candidates written to "bestfit.txt", 0 after a message when there is none or the
// command cannot run. The fragment's residues are left as they were.
u32 FindPossibleRotamers(i16 layer);
// Scores every type at one fragment position (the group), writes its type lines to file and
// fills the record. The group is left as the last type tried.
void ScanRotamers(i16 layer, u16 group, std::FILE *file, FragmentPosition &record);
// Writes one candidate line per window of the sequence whose types fit every position but
// at most one; answers their number.
i32 ExtractCompatibleSeq(u16 sequenceLength, u16 fragmentLength, const u32 sequenceMasks[],
                         const FragmentPosition records[], std::FILE *file);
// Writes "bestfit.txt" from the `count` candidates of "bestfit.tmp", best score first
// (equal scores in file order). 0 when written; 1 after a message.
i32 SortCompatibleSeq(u32 count, u16 fragmentLength);
// Applies one line of "bestfit.txt" to the fragment gFragFitFrom .. + gFragFitLength - 1 of
// the layer: each residue takes the line's type and rotamer. A line that does not fit the
// layer is refused with a message, the layer unchanged; with lineNumber (from 1) the message
// names the line of the list.
void ShowFragmentFit(u16 layer, char *line, u32 lineNumber = 0);
// One type mask per group of the layer.
void EncodeSeq(i16 layer, u32 masks[]);

} // namespace ormex
