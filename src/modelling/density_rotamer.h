// The model building's questions to the density maps, which lie beside it: the rotamer that
// fits the map shown best, and the fit of a whole residue for the chain-end refinement.
#pragma once
#include "platform/types.h"

namespace ormex {

// The rotamer of the residue named by gMutation (its block selected) that fits the density of
// the map shown, placed; -1 when no map is shown. MutateSidechain asks it for the best
// rotamer. Installed by the frame, which sees the maps; none: placement by clashes alone.
using DensityRotamerChoice = i32 (*)();
extern DensityRotamerChoice gDensityRotamerChoice;
void InstallDensityRotamerChoice(DensityRotamerChoice choice);

// The fit of a whole residue into the current map. Installed by the frame; none: no map, and
// residues added at a chain end are not refined.
struct DensityResidueFit {
    // Whether the current map holds values.
    bool (*hasValues)();
    // Runs body(ctx) with the fit state open on the current map at this box half-size
    // (angstrom); the map's box, back end and fit state are put back afterwards.
    void (*withFit)(f64 halfSize, void (*body)(void *), void *ctx);
    // Within withFit: fits every atom slot of the group, the box centred on its C; the score.
    f32 (*fitResidue)(i16 layer, u16 group);
};
extern DensityResidueFit gDensityResidueFit;
void InstallDensityResidueFit(const DensityResidueFit &fit);

} // namespace ormex
