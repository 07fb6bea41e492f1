// Minimisation job files for outside molecular-mechanics programs: a GROMOS96 job (the
// coordinates chain by chain, the topology-builder input per chain, the display flags, the
// run list and the locked residues), and the CHARMM script and AMBER input that follow a
// PDB file of the layer in its CHARMM or AMBER flavour (pdb_Output, flavours 1 and 2).
//
// Every writer leaves the layer as it was (the job numbers its residues in a copy), lists
// what it could not describe (groups left out, hetero groups without a description, chain
// breaks, missing atoms, residues the force field does not know) in one message and in
// comment lines of the job, and writes through a temporary file: the file at path keeps its
// old content followed by the job, or stays exactly as it was when the job is refused or a
// write fails.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

// The message of a job that has no selected amino acid.
extern const char *const kNoAminoAcidsSelected;
// The message of a job whose amino acids are not numbered consecutively.
extern const char *const kNumberingProblem;

// Writes the GROMOS job of layer at the end of the file at path (made when missing).
// 0 when written, 1 when refused ("No amino-acids selected for minimisation") or when the
// file cannot be written ("Cannot create file").
u32 Gromos_Output(i16 layer, const char *path);

// Appends the run list and the locked-residue list of the layer's selection to the GROMOS
// job at path. 0 when written, 1 when refused or when the file cannot be written.
i32 MinimizeZoneWithGromos(i16 layer, const char *path);

// Whether a hetero group has a GROMOS description file in the topology folder: 0 when the
// file exists, 1 when not. name (at least 9 characters) holds the four-character residue
// name; it is changed in place: a leading blank is dropped and ".het" appended; with replace
// its first four characters then become the building-block name of the file's first line.
u32 CheckIfKnownHETATM(char name[], u8 replace);

// Appends the CHARMM minimisation script of layer (written after the layer's PDB text) to
// the file at path. 0 when written; 1 when refused or when the file cannot be written.
i32 MinimizeZone(i16 layer, const char *path);

// Appends the AMBER minimisation input of layer to the file at path. 0 when written; 1 when
// refused or when the file cannot be written.
i32 MinimizeZoneWithAmber(i16 layer, const char *path);

// The refusal a CHARMM (amber false) or AMBER (amber true) job of layer would meet, or an
// empty text: checked before anything of the job is written.
std::string MinimisationJobRefusal(i16 layer, bool amber);

// The problems the last writer met (also shown in its one message); empty when none.
const std::vector<std::string> &LastJobProblems();

} // namespace ormex
