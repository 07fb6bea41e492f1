// Surfaces and potential grids in files: the program's own binary surface file, the MSMS
// vertex and face files and the GRASP surface file of outside programs, and the program's
// own potential-map file; the parent atoms of a surface read from a file.
//
// Every reader reads the whole file into a new surface (or grid) and checks each count,
// offset and index against the file before anything is used; the layer's surface (or the
// caller's grid) is replaced only when the read succeeded. Writers go through a temporary
// file that replaces the target only when all of it was written.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

// Largest vertex or triangle count a surface file may announce.
constexpr u32 kMaxSurfaceFileCount = 50u * 1000 * 1000;

// Writes the layer's surface as the program's own surface file; 0 done, 1 after a message.
u32 surface_Output(u16 layer, const char *path);
// Reads the program's own surface file into the layer: 0 done, negative after a message
// (the layer keeps the surface it had).
i32 openORMEXsurface(u16 layer, const char *path);
// Reads the MSMS files that share the face file's name (".vert" or ".ver", and the face
// file itself); 0 done, 1 after a message.
u32 ReadSurfaceMSMS(u16 layer, const char *facePath);
// Reads a GRASP surface file; asks whether to read the potentials it holds. 0 done, 1 after
// a message.
u32 ReadSurfaceGrasp(i16 layer, const char *path);
// Gives every vertex the nearest atom of the layer within 5 A (else atom and group 0),
// through a grid of the atoms; warns when vertices lie farther from every atom.
void GetSurfParentGroups(i16 layer);

// Reads a point file (per line: chain in column 0, residue number from column 1, atom name
// in columns 10-13, then x, y, z, a value not used and the point's value) into the point
// clouds of the layer's groups (appended; lines of residues the layer lacks are skipped; a
// point whose atom name matches no atom goes to the nearest atom of the residue). 0 done,
// 1 when the file cannot be read (message).
u32 DoOpenProbeOutput(i16 layer, const char *path);

// A potential (or density) grid with the header of the program's potential-map file.
struct PotentialGrid {
    u16 potentialKind = 1;
    f32 scale = 0;
    f32 centre[3] = {0, 0, 0};
    f32 spacing[3] = {1, 1, 1};
    i32 firstIndex[3] = {0, 0, 0};
    i32 lastIndex[3] = {0, 0, 0};
    i32 gridIntervals[3] = {0, 0, 0};
    i32 extent[3] = {0, 0, 0};
    f32 cell[6] = {0, 0, 0, 90, 90, 90};
    i32 spaceGroup = 0;
    f32 level[2] = {0, 0};
    u8 showLevel[2] = {0, 0};
    f32 sigma = 1;
    i32 displayStyle = 0;
    i32 shownFirst[3] = {0, 0, 0};
    i32 shownLast[3] = {0, 0, 0};
    std::string name;
    std::vector<f32> values; // x fastest, then y, then z; extent[0] * extent[1] * extent[2]
};

// Writes a potential grid as the program's own potential-map file: 0 done, 1 after a
// message ("Cannot create file").
u32 WritePotentialMap(const PotentialGrid &map, const char *path);
// Reads a potential-map file into out: 0 done, -1 after a message (out unchanged then).
i32 ReadPotentialMap(const char *path, PotentialGrid &out);
// The potential grid of a map slot (its values copied) and the way back: the slot takes
// the grid's fields and values (malloc); false when memory is short (the slot unchanged).
PotentialGrid PotentialGridFromSlot(u16 slot);
bool PotentialGridToSlot(const PotentialGrid &grid, u16 slot);
// The map slot as the program's own potential-map file: 0 done, 1 after a message.
u32 potential_Output(u16 slot, const char *path);
// Reads the program's own potential-map file into a map slot: 0 done, -1 after a message
// (the slot then without values and of kind 0).
i32 openORMEXpotMap(u16 slot, const char *path);

// Copies the grid's values onto the layer's surface vertices (nearest grid point; 0
// outside the stored block). 1 when the layer has no surface, else 0.
u32 MapPotential2Surf(const PotentialGrid &map, i16 layer);

} // namespace ormex
