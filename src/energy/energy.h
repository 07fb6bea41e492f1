// The GROMOS96 energy of a layer (43B1, in vacuo): bonds, angles, impropers, torsions,
// Lennard-Jones and Coulomb, with positional restraints; forces into the atom records,
// per-group energies into the layer's energy block, and the per-residue report.
#pragma once
#include <memory>

#include "energy/topology.h"
#include "model/records.h"

namespace ormex {

class NonBondedPass;

// EnergyTermFlags.
enum : u16 {
    kEnergyBonds = 0x1,
    kEnergyAngles = 0x2,
    kEnergyImpropers = 0x4,
    kEnergyTorsions = 0x8,
    kEnergyRestraints = 0x10,
    kEnergyNonBonded = 0x20,
    kEnergyCoulomb = 0x40,
    kEnergyReport = 0x80,
    kEnergyPrepare = 0x100,
    kEnergyPrepareToo = 0x200,
    kEnergyCutoff = 0x400,
    kEnergyRestrainCAOnly = 0x800, // read from gLocalEnergyMinimizationFlags only
    kEnergyMarkedCentres = 0x2000,
    kEnergyShow = 0x4000,
};

// Number of report files written in this run ("energy.E" + n).
extern u32 gNbEnergy;

// The energy of groups [first, end) in kJ/mol (restraints left out of the total); see the
// flags above. With kEnergyPrepare and the whole layer, the layer is first prepared and the
// whole (possibly longer) layer evaluated. 0 when the preparation failed.
//
// kept, when given, holds a non-bonded pass between calls (the steps of a minimisation): the
// pass is made when it is empty, no longer describes the layer, or the call prepares the
// layer, and is otherwise used again with its parameter tables, atom list and neighbour
// grid (made again only when the atoms have moved too far for it). The pairs and sums are
// those of a new pass.
//
// The evaluation is a long job: Esc (the progress window when no other job runs, the keys
// alone inside one) and a quit signal stop it between two centres of its pair loops. A
// stopped evaluation answers 0, stores and reports nothing (the layer's energies stay those
// of the last finished evaluation; the forces are half summed) and EnergyEvaluationStopped
// says so until the next evaluation.
f32 DoComputeGromosEnergy(i16 layer, u16 first, u16 end, u16 flags,
                          std::unique_ptr<NonBondedPass> *kept = nullptr);
// Whether the last DoComputeGromosEnergy was stopped before its end.
bool EnergyEvaluationStopped();
// Terminal pseudo-groups, hydrogens, topology; forces zeroed and restraint positions set
// to the present coordinates. 0 ready; 1 when the layer cannot be given a force field.
// reportUnplaced: a note says how many atoms have no coordinates (they are left out).
u16 DoPrepareForEnergyComputation(i16 layer, bool reportUnplaced = true);

// Frees the loaded pair-potential tables (EmpPP).
void DisposePairPotentials();

} // namespace ormex
