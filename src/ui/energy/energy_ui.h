// The energy commands of the menus and their dialogs: the energy terms of an evaluation
// (dialog 157), the local minimisation settings (dialog 165), the Tools menu's threading
// energy, force-field energy and minimisation, the Prefs menu's minimisation settings and
// the Color menu's colouring by threading and force-field energy, and the File menu's jobs
// for outside minimisation programs with their dialogs (151 CHARMM, 153 AMBER, 162 GROMOS).
#pragma once
#include "platform/types.h"

namespace ormex {

// Registers the commands with the frame (called by main before the frame starts).
void RegisterEnergyMenuCommands();

// Dialog 157: the terms of gLocalEnergyEvaluationFlags; 0 OK, 1 Cancel.
u16 DoEvalEnergyPrefsDlog();
// Dialog 165: the local minimisation settings; 0 OK, 1 Cancel.
u16 MinimPrefsDlog();
// The run plans of the job files: 0 OK, 1 Cancel.
u16 DoMinimizeDlog();       // 151, CHARMM
u16 DoAmberMinimizeDlog();  // 153, AMBER
u16 DoGromosMinimizeDlog(); // 162, GROMOS

// The commands, by item (exposed for the tests).
void DoComputeThreadingEnergyCommand(bool shift);
void DoComputeForceFieldEnergyCommand(bool shift);
void DoLocalMinimisationCommand(bool shift);
// File > Save Remote Job: 1 CHARMM, 2 AMBER, 3 GROMOS job of the current layer.
void DoSaveRemoteJobSubMenu(u16 item);
// Color > Force Field Energy on the layers fromLayer..toLayer: the energy terms are asked
// first (dialog 157; Cancel changes nothing) and serve this colouring only (the terms' setting
// is put back); then each layer's force-field energy is computed with them and its groups
// coloured from it (ColorByForceFieldEnergyWith, render/colour_energy.h). Redraw bits only
// when redraw is set.
void ColorByForceFieldEnergy(i16 fromLayer, i16 toLayer, u8 redraw);

} // namespace ormex
