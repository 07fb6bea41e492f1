// Writing the per-residue energy report.
#include "energy/energy_report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "energy/assembly.h"
#include "energy/energy.h"
#include "model/records.h"

namespace ormex {

// Writes numbered text reports of computed energies and can show them in a window. Open creates
// the file and its heading, Line adds a residue, and Close writes the totals and what was left
// out, then shuts the file. A non-null f_ means a report in progress: without it Line, Close and
// Discard do nothing, so an evaluation can run on when the file could not be made. path_ outlives
// Close because Show needs it. The separator built here frames the heading and the totals.
std::string EnergyReportSeparator() {
    return "//" + std::string(116, '-') + "\n";
}

// An unfinished report is closed but stays on disk with its number used; Discard is the call that
// removes it.
EnergyReport::~EnergyReport() {
    if (f_) std::fclose(f_);
}

void EnergyReport::Discard() {
    if (!f_) return;
    std::fclose(f_);
    f_ = nullptr;
    std::remove(path_.c_str());
    path_.clear();
    // Open raised the counter, so lowering it frees the number again: from 3, Open makes energy.E4
    // and Discard returns to 3. This relies on no other report having been opened in between.
    --gNbEnergy;
}

void EnergyReport::Open(u16, u16) {
    ++gNbEnergy;
    char name[32];
    std::snprintf(name, sizeof name, "energy.E%u", gNbEnergy);
    path_ = SetFilePath(gTempParID, name);
    f_ = path_.empty() ? nullptr : std::fopen(path_.c_str(), "w");
    if (!f_) {
        // A path that could not be made was said with its reason already.
        if (path_.empty())
            NoteFailedWrite();
        else
            ReportFailedWrite(
                FileNote("Cannot write file of computed Energies", path_, errno).c_str());
        path_.clear();
        return;
    }
    const std::string sep = EnergyReportSeparator();
    std::fputs("// Computations were done in vacuo with the GROMOS96 43B1 parameters set, without "
               "reaction field.\n",
               f_);
    std::fputs("// Reference: W. F. van Gunsteren et al. (1996) Biomolecular Simulation: The "
               "GROMOS96 Manual and\n",
               f_);
    std::fputs("// User Guide. vdf Hochschulverlag AG an der ETH Zurich, Zurich, Switzerland.\n",
               f_);
    std::fputs("// When using those results, please mention that energy computations were done "
               "with the GROMOS96\n",
               f_);
    std::fputs("// implementation of Ormex.\n", f_);
    std::fputs(sep.c_str(), f_);
    std::fputs("// residue          bonds      angles      torsion    improper   nonBonded  "
               "electrostatic constraint "
               "//      TOTAL    \n",
               f_);
    std::fputs(sep.c_str(), f_);
}

void EnergyReport::Line(i16 layer, u16 g, const f32 v[kEnergyTermColumns], f32 groupEnergy) {
    if (!f_) return;
    const GroupRecord *G = PDB[layer].groups[g];
    char marker = ' ';
    if (groupEnergy >= 600.0f) {
        std::fputc('/', f_);
        marker = (v[kColBonds] + v[kColAngles] >= 600.0f) ? '>' : '*';
    }
    char name[4];
    bool ended = false;
    for (int k = 0; k < 4; ++k) {
        // Once a zero byte is met the rest is blank, so bytes behind a short name are not printed
        // and the columns stay aligned.
        ended = ended || G->name[k] == 0;
        name[k] = ended ? ' ' : G->name[k];
    }
    // The residue number as the structure has it (negative numbers too: a signed field of
    // the same width).
    const int num = std::atoi(G->resNum);
    std::fprintf(f_, "%c%c%c%c%c %c%4d %12.3f%12.3f%12.3f%12.3f %12.2f %12.2f %12.4f // E=%12.3f\n",
                 marker, name[0], name[1], name[2], name[3], G->chain, num, v[kColBonds],
                 v[kColAngles], v[kColTorsions], v[kColImpropers], v[kColLJ], v[kColCoulomb],
                 v[kColRestraints], groupEnergy);
}

void EnergyReport::Close(const f64 t[kEnergyTermColumns], f64 total, i16 layer, u16 first,
                         u16 end) {
    if (!f_) return;
    std::fputs(EnergyReportSeparator().c_str(), f_);
    std::fprintf(f_, "KJ/mol      %12.3f%12.3f%12.3f%12.3f %12.2f %12.2f %12.4f // E=%12.3f\n",
                 static_cast<f32>(t[kColBonds]), static_cast<f32>(t[kColAngles]),
                 static_cast<f32>(t[kColTorsions]), static_cast<f32>(t[kColImpropers]),
                 static_cast<f32>(t[kColLJ]), static_cast<f32>(t[kColCoulomb]),
                 static_cast<f32>(t[kColRestraints]), total);
    // What the energy above does not contain.
    const LayerRecord &L = PDB[layer];
    u32 solvent = 0;
    for (u16 g = first; g < end; ++g) {
        const GroupRecord *G = L.groups[g];
        if (G->topology == 9999) {
            if (G->flags & kGroupSolvent)
                ++solvent;
            else
                std::fprintf(f_, "// Left out of the energy (no force-field topology): %s %c %s\n",
                             G->name, G->chain, G->resNum);
            // The atoms of such a group are not looked at: the whole group has been listed or
            // counted already.
            continue;
        }
        const u32 n = AtomsOf(*G);
        for (u32 s = 0; s < n; ++s)
            if (IsUndefinedCoord(G->coords()[s]))
                std::fprintf(f_,
                             "// Left out of the energy (no coordinates): atom %.4s of %s %c %s\n",
                             L.atoms[g][s].name, G->name, G->chain, G->resNum);
    }
    if (solvent) std::fprintf(f_, "// Left out of the energy: %u solvent groups\n", solvent);
    std::fclose(f_);
    f_ = nullptr;
}

void EnergyReport::Show() {
    if (path_.empty()) return;
    // The window call takes no argument, so the path is put in the global first; a path longer
    // than the global is cut.
    std::snprintf(gPathAndFilename, sizeof gPathAndFilename, "%s", path_.c_str());
    OpenNewTextWindow();
}

} // namespace ormex
