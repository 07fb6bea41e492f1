// The per-residue energy report "energy.E" + n in the temporary folder.
#pragma once
#include <cstdio>
#include <string>

#include "platform/types.h"

namespace ormex {

// Columns of the per-group term arrays and of the report, in report order.
enum : int {
    kColBonds = 0,
    kColAngles = 1,
    kColTorsions = 2,
    kColImpropers = 3,
    kColLJ = 4,
    kColCoulomb = 5,
    kColRestraints = 6,
    kEnergyTermColumns = 7,
};

class EnergyReport {
  public:
    ~EnergyReport();
    // Creates the next report file and writes its header; on failure the note "Cannot write
    // file of computed Energies" and no report.
    void Open(u16 first, u16 end);
    // One residue line: the seven columns and the group energy.
    void Line(i16 layer, u16 g, const f32 v[kEnergyTermColumns], f32 groupEnergy);
    // The totals line, then the residues left out of the energy; closes the file.
    void Close(const f64 totals[kEnergyTermColumns], f64 total, i16 layer, u16 first, u16 end);
    // Removes the file of a report not closed (an evaluation stopped before its end): the
    // next report takes its number.
    void Discard();
    // Opens the closed report in a text window.
    void Show();
    bool open() const { return f_ != nullptr; }

  private:
    FILE *f_ = nullptr;
    std::string path_;
};

// The separator line of the report ("//" and 116 '-').
std::string EnergyReportSeparator();

} // namespace ormex
