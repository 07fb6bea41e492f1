// Layer lifecycle: the empty state of a PDB entry, the tables of a new layer, freeing
// everything a layer owns (and the references other subsystems keep to it), removing one
// layer (later entries move down) and disposing of all layers; plus the smaller teardown
// operations other commands call.
#pragma once
#include "model/records.h"

namespace ormex {

// Puts the entry into its empty state; frees nothing. Name, path, folder, volume, alignment
// length, bounding box and saved frame points are left as they are.
void ResetLayerInfos(i16 layer);
// Allocates the group table and the atom table (250 pointers each); 0 ok, 1 failed with the
// note "Not enough memory for a new Layer" and nothing left allocated.
int AllocateMemoryForNewLayer(i16 layer);
// Frees everything the layer owns and clears the references other subsystems keep to it.
// The entry itself is not reset. Safe to call twice.
void DestroyLayer(i16 layer);
// Deletes one layer and moves the later entries down (DisposeAll when it is the only one;
// nothing for 65535). References to later layers (tools, maps, centring) follow the move.
void DoRemoveLayer(u16 layer);
// Deletes every layer and resets the state that refers to layers.
void DisposeAll();
// Frame points to their initial values, flag 0x100000 cleared, move matrix := identity.
void ResetTransformationMatrix(i16 layer);
// Frees the H-bond list and the hydrogen table, both counts 0, sets flag 0x20000.
void DestroyHandHbonds(i16 layer);
// Frees the user-label list, count 0.
void DestroyUserLabels(i16 layer);
// Frees the surface vertex, triangle and piece arrays, counts 0, closes the surfaces window.
void DestroySurface(i16 layer);
// Frees every group's point cloud and second block (point counts left as they were).
void DestroyUserDots(i16 layer);
// For layers first..last: DestroyHandHbonds; with alsoPseudoGroups also deletes the HHT
// pseudo-groups, keeping the user's selection. Always ends with redraw bit 0x1.
void DoMenuRemoveH(i16 first, i16 last, u8 alsoPseudoGroups);
// Empties the alignment snapshot: gNbSEQ = 0; cell arrays freed (freeCells) or forgotten.
void NilMSF(u8 freeCells);
// Allocates the 120016-byte working buffer of live drawing once; 0 ok, 1 failed with the
// note "Not enough memory to allocate working buffer".
int AllocateAndLoadBuffers();

// The initial frame points.
void InitFramePoints(LayerFramePoints& fp);

// Bytes of the working buffer of live drawing.
constexpr u32 kLiveLineBufferSize = 120016;

} // namespace ormex
