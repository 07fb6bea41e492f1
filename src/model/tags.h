// The program's own tag records in PDB files: what a saved layer carries beyond its atoms
// (move matrix, views, display flags, colours, long names and bond orders, alignment
// columns, codons, secondary structure, layer flags, taxon, name, layer separator).
//
// Writing: the PDB writer (model/pdbwrite_output.h) calls the Write* functions below in
// the order of the file. Reading: the loader reads the records before the atoms and the
// "ORMEXT" / "ORMEXV" records itself; on the first "ORMEXf" line it calls
// loadAttributesFlags, which reads every remaining tag record of the layer.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

struct AtomLine;
struct GroupRecord;

// ---------------------------------------------------------------- reading
// Reads the remaining tag records of the layer being loaded, from the loader's current
// line ("ORMEXf") on. Records are taken in whatever order they come; an unknown "ORMEX"
// line, or a bond-order group that matches no group of the layer, is skipped and reading
// goes on. On return the loader's line buffer holds the first line that is not a tag
// record (or the end of the file was met). An "ORMEXE" line ends the reading and makes
// the loader read the next layer from the position after it.
void loadAttributesFlags();
// Reads one "ORMEXo" run (names and bond orders) from the loader's current line.
void loadBondOrderInfo();
// Reads one run of colour lines of a kind (0 "ORMEXc", 1 "ORMEXC", 2 "ORMEXR",
// 3 "ORMEXl") from the loader's current line.
void loadGroupColors(u16 kind);

// Whether a line is one of the tag records that follow the display flags ("ORMEXo",
// the colour records, "ORMEXb", "ORMEXa", "ORMEXg", "ORMEXs", "ORMEXi", "ORMEXp",
// "ORMEXn", "ORMEXE"). A layer saved with none of its groups has no "ORMEXf" record:
// the loader hands over to loadAttributesFlags on the first of these lines instead.
bool IsTagRecordAfterFlags(const char *line);

// Groups of the file that the loader leaves out of the layer being loaded (waters, with
// the loading option that skips them). The per-group tag records still carry a value for
// each of them; these values are passed over so that the others reach their groups.
// position: the index the group would have had in the layer (the group count at the
// time); atom: an atom line of the group. The loader may note every atom line of a group:
// lines of the residue noted last (same record, chain, residue name, number and insertion
// code, at the same position) count once.
void NoteSkippedGroup(u16 position, const AtomLine &atom);
// Forgets the groups noted; the loader calls it when it starts a layer.
void ClearSkippedGroups();

// ---------------------------------------------------------------- writing
// Groups of the run [firstLayer, lastLayer] that the writer wrote as atom lines: every
// group (allGroups) or the selected ones, HHT pseudo-groups and groups with no atom
// the writer writes (every position unknown) left out.
bool IsWrittenGroup(i16 layer, u16 group, u8 allGroups);

// Whether the writer leaves the atom at p out: an unknown position (the 9e99 marker) has
// no atom line, so nothing that reads the file takes it for a position. (A coordinate that
// is not a number is not left out: the save stops and says so.)
bool HasNoAtomLine(const f64 p[3]);
// The slots of G written as atom lines, from the first: all of them, except the last slot of
// a residue of unknown kind ('X'), which is not an atom of the file.
u32 AtomLineSlots(const GroupRecord &G);
// The serial the writer gave each slot of G: G.firstSerial (set by the writer) for the
// first atom it wrote, then one more per atom written; 0 for a slot it left out. CONECT and
// bond-order records name atoms through it, so they never name an atom that is not written.
std::vector<u32> WrittenSerials(const GroupRecord &G);

// The colour record of `kind` (0 "ORMEXc" side chain, 1 "ORMEXC" backbone, 2 "ORMEXR"
// ribbon, 3 "ORMEXl" label) over the written groups of the run (layer..nbLayer when
// mergeMode is 1, else layer alone), when needed or when `force` is set. Returns 1 when
// it wrote the record, and then sets the writer's "a colour record was written" switch.
u8 DumpColors(i16 layer, FILE *out, u16 kind, u8 allGroups, u16 mergeMode, u8 force);
// The same into a text buffer (the writer builds its output in memory).
u8 DumpColorsTo(std::string &out, i16 layer, u16 kind, u8 allGroups, u16 mergeMode, u8 force);
// Whether a colour record was written since the last ClearDumpedColor.
u8 HasDumpedColor();
void ClearDumpedColor();

// "ORMEXT": the move matrix of layer.
void WriteMoveRecord(std::string &out, i16 layer);
// "ORMEXV": the current view, then each saved view of layer.
void WriteViewRecords(std::string &out, i16 layer);
// "ORMEXf": display flags of the written groups of firstLayer..lastLayer.
void WriteFlagRecords(std::string &out, i16 firstLayer, i16 lastLayer, u8 allGroups);
// "ORMEXo": names and bond orders of the written groups of layer that have bonds.
void WriteBondOrderRecords(std::string &out, i16 layer, u8 allGroups);
// "ORMEXb": the background colour.
void WriteBackgroundRecord(std::string &out);
// "ORMEXa": alignment columns of the written groups, alignment length, draw-order place.
void WriteAlignmentRecords(std::string &out, i16 layer, u8 allGroups);
// "ORMEXg": codons of the written groups.
void WriteCodonRecords(std::string &out, i16 layer, u8 allGroups);
// "ORMEXs": loaded secondary structure of the written groups (only with layer flag
// 0x2000000).
void WriteSecondaryStructureRecords(std::string &out, i16 layer, u8 allGroups);
// "ORMEXi": layer group number and layer flags.
void WriteLayerFlagRecord(std::string &out, i16 layer);
// "ORMEXp": taxon.
void WriteTaxonRecord(std::string &out, i16 layer);
// "ORMEXn": raw-sequence mark and name.
void WriteNameRecord(std::string &out, i16 layer);

} // namespace ormex
