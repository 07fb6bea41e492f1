// The electrostatic potential of a layer from the partial charges of its force field, in
// kT/e, by the direct Coulomb sum or the Poisson-Boltzmann solver (the method of the
// electrostatics settings), kept as a map in the map table and written onto the vertices of
// the layer's surface, which is then coloured by it (docs/electrostatics.md). The numbers
// come from maps/electrostatics.h; this part prepares the layer and fills the map slot.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "maps/electrostatics.h"
#include "platform/types.h"

namespace ormex {

// What the frame gives a computation: a redraw of the graphic window while the
// Poisson-Boltzmann relaxation runs (every gPbUpdateCycles sweeps when gPbUpdateRealTime is
// set), and the refresh of the message strip after gAnswerString changed. Both may be empty.
// maxSweeps bounds the relaxation.
struct ElectrostaticsHooks {
    std::function<void()> redraw;
    std::function<void()> communication;
    i32 maxSweeps = 2000;
};

// Gives the layer the charges of the electrostatics settings' charge source
// (gChargesMethod): terminal groups and polar hydrogens are added and the force field
// assembled from that source. The layer is marked to be assembled again from the energy's
// own source at the next energy evaluation. Charges of earlier assemblies are cleared
// first. 0 done, 1 when the force field could not be assembled (after its message).
i32 AssignPotentialCharges(i16 layer);

// The lattice of the Poisson-Boltzmann dielectric boundary of a layer: spacing 1.4 / k A
// with k 1, 2 or 3 by the volume of the layer's box in probe volumes (above 50000, above
// 10000, else), the surface preset of that spacing and a margin grown by at least 15
// points.
SurfParams PbLatticeParams(i16 layer);

// The charged atom records of a layer (atom slots, then extra hydrogens, group by group)
// in the frame of the unmoved layer. Charged atoms without coordinates are left out, each
// named in *unplaced ("NZ of LYS 6 chain A").
std::vector<PointCharge> CollectLayerCharges(i16 layer,
                                             std::vector<std::string> *unplaced = nullptr);

// The charges the potential of a layer is computed from: those AssignPotentialCharges gives
// a scratch copy of the layer (model/structure_undo.h), collected as CollectLayerCharges
// does and the copy removed again, so that the layer gains no hydrogen or terminal group
// and its atoms keep their charges. *status: 0 done, 1 the force field could not be
// assembled, 2 no room for the copy (the layer table is full, or memory is short).
std::vector<PointCharge> PotentialChargesOf(i16 layer, std::vector<std::string> *unplaced,
                                            i32 *status);
// The note of the charged atoms left out of the potential for want of coordinates: their
// number in words and the first ten named ("2 charged atoms without coordinates were left
// out of the potential: NZ of LYS 6 chain A, OXT of GLY 76 chain A.").
std::string UnplacedChargesNote(const std::vector<std::string> &unplaced);

// Where a computation puts the potential: kept as a map in the map table, and written onto
// the vertices of the layer's surface (which is then coloured by it). The menus and the
// script take them from the settings (PotentialTargetsFromSettings: gKeepMap, gMapToSurf);
// the surface's colouring by potential asks for the surface alone.
struct PotentialTargets {
    bool keepMap = true;
    bool toSurface = true;
};
PotentialTargets PotentialTargetsFromSettings();

// Computes the potential of the layer by gPotentialMethod into the targets: 0 Coulomb (a
// kept map goes to mapSlot, callers pass nbEmap, or 0 when no map is kept), 1
// Poisson-Boltzmann (always the first free slot; a map not kept is computed there and freed
// again). 0 done (also when the method is neither, and nothing was done); 1 failed or
// cancelled, after a message (a layer whose atoms carry no charge, no surface to put the
// potential on, no room, a stop), the map table as before.
u32 ComputeElectrostaticPot(i16 layer, u16 mapSlot, const PotentialTargets &targets,
                            const ElectrostaticsHooks &hooks = {});
// The same into the targets of the settings.
u32 ComputeElectrostaticPot(i16 layer, u16 mapSlot, const ElectrostaticsHooks &hooks = {});

} // namespace ormex
