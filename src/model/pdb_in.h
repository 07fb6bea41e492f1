// Reading PDB files into layers: one model (or one layer of a file this program wrote)
// per call of pdb_Input, its record loop processFile, and the builders of amino-acid and
// nucleotide groups that the sequence readers share.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "model/records.h"
#include "platform/types.h"

namespace ormex {

// Models loaded so far from the current multi-model file (LoadDocument resets it to 0).
extern i16 gNbNMRLoaded;
// 0 structure, 1 protein sequences, 2 DNA sequences.
extern u8 gLoadRawSeqFlag;
// n of the next temporary header file "header%d.txt" (starts at 1, never reset).
extern i32 gHeaderFileCounter;

// Reads one model of the file at path (from *fileOffset) into layer. On return *fileOffset
// is where the next model or layer starts, or 0. 0: the layer is complete; 1: nothing
// usable was loaded (the caller destroys the entry).
i32 pdb_Input(u16 layer, FILE *log, const char *path, u32 fileSize, u32 *fileOffset, u8 interactive,
              u8 canLoadMatrix);
// The record loop of the layer being loaded: 1 end of the layer's records, 2 cancelled in
// the progress window, -1 out of memory.
i32 processFile(u8 interactive);

// The name a layer read from a file gets: the file name without ".gz" and without an
// extension of three letters, at most 31 characters.
std::string LayerNameFromPath(const char *path);

// What ReadPdbModels did: the layers it added, whether it stopped on a layer that could not
// be read (that layer is removed again) or on a full layer table.
struct PdbModelsRead {
    i32 loaded = 0;
    bool failed = false;
    bool tableFull = false;
};
// Reads the models of the PDB file at readPath (not compressed) one after another into new
// layers after nbLayer, each named `name` and keeping `path` (the absolute path of the file
// the user chose). `before` runs on each new layer just before it is read, `after` after it
// was read, with the offset where the next model starts (0: none); when `after` answers
// false the reading stops there. A layer that cannot be read
// is destroyed again; an empty layer of the program's own file is passed over when another
// follows it, and an empty sequence of a file of several is left out (with its note) without
// failing the read. log may be null.
PdbModelsRead ReadPdbModels(const char *readPath, const char *path, const std::string &name,
                            FILE *log, u8 interactive, const std::function<void(i16)> &before,
                            const std::function<bool(i16, u32)> &after);

// Loads every model of a PDB file (gzip-compressed or not) as new layers after nbLayer,
// as the File menu's open does: each layer is named after the file, a failed layer is
// removed again, and the layers already loaded stay as they were. log may be null. A path
// whose absolute form is too long for the layers' path buffer is refused (FileNameTooLongNote,
// which names it). Returns the number of layers added.
i32 LoadPdbLayers(const char *path, FILE *log, u8 interactive);

// ---- builders (the layer being loaded is the reader's current layer)
// Amino acid from the gathered residue: 0 done (a residue short of backbone atoms is kept
// with them undefined; a full hydrogen table keeps it without its hydrogens), 99 not an
// amino acid, -1 out of memory.
i16 Read_aa(u16 g);
// Nucleotide backbone (slots 0-10) from the gathered residue into a new group at g.
i32 Read_NT_Backbone(u16 g, u32 groupSlots, u32 atomEntries, GroupRecord **outGroup,
                     AtomRecord **outAtoms);
// An amino acid with ideal helical geometry after group g - 1 of the current layer. The
// placeholder backbone of a sequence is laid out in runs of kPlaceholderRun residues: each
// run is a helix that starts afresh (as group 0 does) kPlaceholderRunSpacing along y from
// the run before, so that every coordinate of the longest sequence (65533 residues) fits the
// columns of a PDB file.
constexpr u32 kPlaceholderRun = 500;
constexpr f64 kPlaceholderRunSpacing = 20.0;
i32 BuildAA2(u16 g, char code, char chain, u16 alignColumn);
// Sets the bonded-to-previous and bonded-to-next flags of consecutive groups of a layer.
u32 ConnectAA_and_NT(i16 layer, u8 fixOxygenFlag);
// Recognises hetero groups that are modified amino acids and links them to their
// neighbours.
void ConnectTreatedAsHETATM(i16 layer);
// Bonds atom `slot` of group g to every atom within cutoff of the group holding the
// atom of serial partnerSerial: 1 a bond was added, 0 none, -1 out of memory.
i32 Try2Connect(u16 g, u16 slot, u32 partnerSerial, f64 cutoff);

} // namespace ormex
