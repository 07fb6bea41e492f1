// Writes what an outside Poisson-Boltzmann solver needs to compute the potential of an
// entry as the program does (tools/elec_references.sh runs it):
//   tool_elec_reference STUFF_DIR ENTRY.pdb OUT_PREFIX
//   OUT_PREFIX.pqr    every atom of the dielectric (atom slots of the non-solvent groups,
//                     element radius) with its charge, then the other charged records
//                     (extra hydrogens, solvent) with radius 0: the program's own charges
//                     from the electrostatics settings' charge source
//   OUT_PREFIX.grid   "first_x first_y first_z n_x n_y n_z spacing" of the program's
//                     Poisson-Boltzmann lattice
//   OUT_PREFIX.points 1000 vertices of the entry's molecular surface ("x y z"), evenly
//                     taken from the vertex list
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/folders.h"
#include "core/reset.h"
#include "energy/electrostatic_potential.h"
#include "maps/surface.h"
#include "model/pdb_in.h"
#include "model/pdb_support.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "settings/colors.h"

using namespace ormex;

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s STUFF_DIR ENTRY.pdb OUT_PREFIX\n", argv[0]);
        return 2;
    }
    const std::string stuff = argv[1], prefix = argv[3];
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(stderr);
    UseStuffFolders(stuff.c_str());
    const std::string temp = "/tmp/ormex_elec_reference_" + std::to_string(getpid());
    std::filesystem::create_directories(temp);
    SetFolderPath(kFolderTemp, temp.c_str());
    gTempParID = kFolderTemp;
    if (LoadPdbLayers(argv[2], nullptr, 0) <= 0) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    const i16 layer = 0;
    AssignPotentialCharges(layer);
    const LayerRecord &L = PDB[layer];

    FILE *pqr = std::fopen((prefix + ".pqr").c_str(), "w");
    if (!pqr) return 1;
    u32 serial = 0;
    auto write = [&](u16 g, u32 a, f32 radius) {
        const GroupRecord *G = L.groups[g];
        const f64 *p = G->coords()[a];
        // Whitespace-separated fields: no blank inside a name.
        std::string name;
        for (const char ch : std::string(L.atoms[g][a].name))
            if (ch != ' ') name += ch;
        if (name.empty()) name = "X";
        std::fprintf(pqr, "ATOM  %5u %-4.4s %-3.3s %c%4d    %8.3f %8.3f %8.3f %7.4f %6.4f\n",
                     ++serial % 100000, name.c_str(), G->name, G->chain == ' ' ? 'A' : G->chain,
                     std::atoi(G->resNum), p[0], p[1], p[2], L.atoms[g][a].charge, radius);
    };
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !L.atoms[g] || (G->flags & kGroupSolvent)) continue;
        for (u16 a = 0; a < G->atomCount; ++a) {
            if (IsUndefinedCoord(G->coords()[a])) continue;
            const u16 e = L.atoms[g][a].element;
            write(g, a, e < kNbElements ? periodicTable[e].radius : 0.f);
        }
    }
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !L.atoms[g]) continue;
        const bool solvent = (G->flags & kGroupSolvent) != 0;
        for (u32 a = solvent ? 0 : G->atomCount; a < AtomsOf(*G) && a < G->slotCapacity; ++a)
            if (L.atoms[g][a].charge != 0 && !IsUndefinedCoord(G->coords()[a])) write(g, a, 0.f);
    }
    std::fclose(pqr);

    SurfGrid grid;
    if (ComputeMolecularSurf(layer, 0, PbLatticeParams(layer), false, grid) != 0) return 1;
    FILE *gf = std::fopen((prefix + ".grid").c_str(), "w");
    if (!gf) return 1;
    std::fprintf(gf, "%d %d %d %d %d %d %.9g\n", grid.first[0], grid.first[1], grid.first[2],
                 grid.n[0], grid.n[1], grid.n[2], static_cast<double>(grid.spacing));
    std::fclose(gf);

    if (ComputeMolecularSurface(layer, 0) != 0 || L.nbSurfaceVertices == 0) return 1;
    FILE *pf = std::fopen((prefix + ".points").c_str(), "w");
    if (!pf) return 1;
    const u32 count = 1000, n = L.nbSurfaceVertices;
    for (u32 k = 0; k < count; ++k) {
        const SurfaceVertex &V = L.surfVertices[static_cast<u64>(k) * n / count];
        std::fprintf(pf, "%.4f %.4f %.4f\n", V.x, V.y, V.z);
    }
    std::fclose(pf);
    ResetAllGlobals();
    std::filesystem::remove_all(temp);
    return 0;
}
