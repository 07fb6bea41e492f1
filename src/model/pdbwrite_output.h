// The PDB writer: one layer, or a run of layers, as PDB text followed by the program's own
// tag records (model/tags.h), appended to a file.
//
// Safety of the file written to: every call stages its output in a temporary file beside
// the target (a copy of the target's present content plus the new text) and renames it over
// the target only when every write and the close succeeded. A failed call (disk full,
// no permission) reports the failure, answers 1 and leaves the target exactly as it was.
// A path that is the temporary file of a save in progress (ReplaceFileAtomically, which the
// menus' and the script's saves write through) is staged already: the call appends to it in
// place, and a failed call cuts it back to what it held before.
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

// Options of pdb_Output.
enum : u32 {
    kPdbOutMultiLayer = 0x1,  // any non-zero options value: a multi-layer file
    kPdbOutSubmission = 0x4,  // modelling-server submission
    kPdbOutEndWithEND = 0x8,  // end this layer with "END"
    kPdbOutEndWithSep = 0x10, // end this layer with "ORMEXE"
};

// The second REMARK line of every saved file.
extern const char *const kOrmexWebAddress;

// First serial number of the next piece of a merged layer built column by column
// (mergeMode 2); the Edit menu sets it to 1 before the first piece.
extern u32 gMergeByColumnStartingAtomNumber;

// Appends `layer` (mergeMode 1: layers layer..nbLayer as one model; 2: one piece of a
// model built piece by piece) to the PDB file at path. allGroups 0 writes only the
// selected groups. flavour 0 full file, 1 CHARMM and 2 AMBER job files (amino acids only,
// no tag records). options: see above. 0 when written; 1 when the file cannot be created
// ("Cannot create file"), the merge file cannot be created ("Cannot create temporary
// file") or a write failed; the target is then unchanged. The original-orientation setting
// (gSaveInOriginalOrientation) only decides whether a single layer's CRYST1 record is kept
// after the layer moved: a merge (mergeMode 1 or 2) never writes one, so its callers leave
// the setting alone.
u32 pdb_Output(i16 layer, const char *path, u8 allGroups, u16 mergeMode, u16 flavour, u32 options);

// Saving several layers into one file: the calls of pdb_Output on `path` between these two
// add to one staged file (the target's content copied once, by the first call), which
// EndPdbOutputBatch(true) puts in place of the target once; true when it did. Without
// commit, or after a failed call, the staged file is dropped and the target stays as it was.
void BeginPdbOutputBatch(const char *path);
bool EndPdbOutputBatch(bool commit);

// The text of an atom serial number in a five-column field: decimal up to 99999, then the
// hybrid-36 form ("A0000" for 100000 ...) so that ATOM and CONECT records name the same
// atom whatever the size of the file. Serials beyond the hybrid-36 range print as "*****".
std::string FormatSerial(u32 serial);

// Appends v as printf's "%W.Pf" writes it (W = width, P = precision): the number rounded to
// P decimals as printf rounds (to nearest, ties to even on the exact binary value), a minus
// sign for every negative value including -0 and those that round to zero ("-0.000"),
// right-justified in W columns, and wider when it needs more. Without printf for the
// values of an atom line (below 10^12, P at most 3; the others go through printf): the
// writer's atom lines took most of a save's time through it.
void AppendFixedField(std::string &out, f64 v, int width, int precision);

// Appends one atom line: record (6 characters, "ATOM  " or "HETATM"), the serial's text in
// five columns (FormatSerial), the four name columns as given, the residue name in three
// columns, the chain, the residue number in four (hybrid-36 from 10000: EncodeHybrid36,
// model/serials.h), the insertion column, x y z as "%8.3f", occupancy as "%5.2f" and
// B-factor as "%6.2f" (a blank between them), tail, newline: the text of printf's
// "%s%5s %c%c%c%c %3s %c%4s%c   %8.3f%8.3f%8.3f %5.2f%6.2f%s\n", byte for byte, wider
// fields included.
void AppendAtomLine(std::string &out, const char *record, const char *serial, const char name[4],
                    const char *res, char chain, int resNum, char ins, const f64 p[3],
                    f64 occupancy, f64 bfactor, const char *tail);

} // namespace ormex
