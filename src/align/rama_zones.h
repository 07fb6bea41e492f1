// The Ramachandran regions: seven polygons of phi/psi, favoured (core, kind 2) and allowed
// (kind 1), with the test of a torsion pair against them and the selection of residues
// whose torsions lie outside them (the Select menu, the protein-problem colouring, scripts)
// or the count of such residues in a rebuilt loop (the loop tools).
#pragma once
#include "platform/types.h"

namespace ormex {

// One region polygon: vertex 0 is its highest-psi vertex, `lowest` the lowest-psi one;
// the vertices 0..lowest run down one side, lowest..count-1 back up the other, and the
// last used vertex repeats vertex 0.
struct RamaZoneRecord {
    u16 count; // vertices, the closing repeat included (at most 16)
    u16 lowest;
    u16 kind; // 2 core (favoured), 1 allowed
    struct {
        i16 phi, psi;
    } vertices[16];
};

constexpr u16 kRamaZoneCount = 7;
// The zone table (null until InitRamaZones) and its size.
extern RamaZoneRecord *gRamaZone;
extern u16 gNbRamaZone;
// Builds the zone table (static storage: it cannot fail).
void InitRamaZones();

// Whether (phi, psi) in degrees lies strictly inside the zone (a pair on an edge is
// outside). The angles are truncated to integers first.
bool InRamaZone(const RamaZoneRecord &zone, f64 phi, f64 psi);
// Whether (phi, psi) lies in some zone whose kind is at least lowestKind.
bool InRamaZones(f64 phi, f64 psi, u16 lowestKind);

// Whole layers (whole non-zero): on each layer first..last, selects exactly the residues
// with unusual torsions: bad ones (phi and psi both defined, in no zone of kind at least
// lowestKind; a residue without a previous bonded group is never bad) and prolines whose
// phi lies outside -90..-40 (also without a previous residue). With whole zero nothing
// happens here: the loop tools count through RamaLoopCounts.
void selectBadAngles(i16 firstLayer, i16 lastLayer, u16 lowestKind, u8 whole);

// The loop-mode counts of groups first..last of a layer (letters: the loop's own residue
// letter at each of those positions, may be null): bad residues other than glycine and
// proline (zones of kind at least lowestKind), those of them where the loop's letter is
// 'G', prolines with phi outside -80..-35, and of those the ones outside -100..-50 too.
// Bad prolines count in the first counter as well.
struct RamaLoopCounts {
    u16 bad = 0, badAtG = 0, proline = 0, prolineFar = 0;
};
RamaLoopCounts CountLoopBadAngles(i16 layer, u16 first, u16 last, const char *letters,
                                  u16 lowestKind);

} // namespace ormex
