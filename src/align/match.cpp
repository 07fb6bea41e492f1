// The fit state of the fit commands and the ligand superposition hook; the least-squares
// superposition itself (match) is model/superpose.cpp.
#include "align/match.h"

#include "core/reset.h"

namespace ormex {

i16 gRMS_method = 0;
i16 gRMSlayer1 = 0;
i16 gRMSlayer2 = 1;

namespace {

void ResetFitState() {
    gRMS_method = 0;
    gRMSlayer1 = 0;
    gRMSlayer2 = 1;
}
GlobalResetRegistrar gResetFitState(&ResetFitState);

FitHetProc gFitHet = nullptr;

} // namespace

void InstallFitHet(FitHetProc proc) {
    gFitHet = proc;
}

void FitHet(i16 layer, u16 otherLayer) {
    if (gFitHet) gFitHet(layer, otherLayer);
}

} // namespace ormex
