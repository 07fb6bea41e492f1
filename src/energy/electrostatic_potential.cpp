// The electrostatic potential of a layer (energy/electrostatic_potential.h).
#include "energy/electrostatic_potential.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/alerts.h"
#include "core/frame_state.h"
#include "core/progress.h"
#include "energy/energy_params.h"
#include "energy/polar_h.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "maps/surface_files.h"
#include "model/geometry.h"
#include "model/pdb_support.h"
#include "model/records.h"
#include "model/structure_undo.h"
#include "model/terminal_groups.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Turns the partial charges of a layer into an electrostatic potential on a grid, on the vertices
// of its surface, or both. ComputeElectrostaticPot has the charges assigned on a scratch copy,
// sorts out those beyond the limit and hands the rest to the direct Coulomb sum or to the
// Poisson-Boltzmann solver. Either one fills the slot behind the last used entry of EMap, moves
// nbEmap and curEmap along, and takes both back when it fails or is stopped. Charges and grid box
// are in the frame of the unmoved layer, so a moved layer is transformed back first.
constexpr RGBColor kBlue{0, 0, 65535};
constexpr RGBColor kRed{65535, 0, 0};

// The charge source of the force-field assembly for the time of one computation; the layer
// is assembled again from it, and again from the energy's own source at the next energy
// evaluation.
class ChargeSourceScope {
  public:
    // Any charge method other than 1 selects source 2. The loaded parameters are dropped and the
    // topology is flagged, because otherwise an assembly within the scope could reuse what was
    // built from the other source.
    explicit ChargeSourceScope(i16 layer) : layer_(layer) {
        gUseChargeList = gChargesMethod == 1 ? 1 : 2;
        DiscardEnergyParams();
        PDB[layer_].flags |= kLayerRebuildTopology;
    }
    // Runs on every way out of the assigning method, so the global source cannot stay switched.
    // The layer number is tested before the record is touched.
    ~ChargeSourceScope() {
        gUseChargeList = 0;
        DiscardEnergyParams();
        if (LayerInStack(layer_)) PDB[layer_].flags |= kLayerRebuildTopology;
    }
    // A copy would reset the source a second time, possibly while another scope still needs it.
    ChargeSourceScope(const ChargeSourceScope &) = delete;
    ChargeSourceScope &operator=(const ChargeSourceScope &) = delete;

  private:
    i16 layer_;
};

void SetAnswer(const char *text, const ElectrostaticsHooks &hooks) {
    // The text is an argument and not the format, so a percent sign in it prints as it stands; a
    // longer text is cut to the buffer.
    std::snprintf(gAnswerString, sizeof gAnswerString, "%s", text);
    // The hook may be empty, and calling an empty std::function throws.
    if (hooks.communication) hooks.communication();
}

// "NAME.pot": the first 8 characters of the layer's name and the suffix.
void NameMap(MapRecord &m, i16 layer, const char *suffix) {
    std::snprintf(m.name, sizeof m.name, "%.8s%s", PDB[layer].name, suffix);
}

// Box of the atom slots of every group in the frame of the unmoved layer.
bool LayerBox(i16 layer, f64 lo[3], f64 hi[3]) {
    const LayerRecord &L = PDB[layer];
    for (int k = 0; k < 3; ++k) {
        lo[k] = 99999.99;
        hi[k] = -99999.99;
    }
    bool any = false;
    const bool moved = (L.flags & kLayerMoved) != 0;
    // Group entries may be null and atoms may lack coordinates; both are passed over, so that a
    // placeholder position cannot stretch the box.
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G) continue;
        for (u16 a = 0; a < G->atomCount; ++a) {
            const f64 *p = G->coords()[a];
            if (IsUndefinedCoord(p)) continue;
            f64 c[3] = {p[0], p[1], p[2]};
            if (moved) BackTransformCoord(c, p[0], p[1], p[2], L.moveMatrix);
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
            any = true;
        }
    }
    return any;
}

void ShowNoCharges() {
    ShowMessage("No atom of this layer carries a charge (the force field gave none to its "
                "residues): no electrostatic potential was computed.",
                0);
}

// The potential at every vertex of the surface; false when the job was stopped (a poll
// every few hundred vertices, each a sum over every charge).
bool WriteVertexScalars(LayerRecord &L, const CoulombCharges &soa, f64 epsS, LongJob &poll,
                        f64 total) {
    // The surface counts as one unit of the job's total, and the fraction of vertices done is the
    // progress within that unit.
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        if (v % 256 == 0 && poll.Cancelled(total, static_cast<f64>(v) / L.nbSurfaceVertices))
            return false;
        SurfaceVertex &V = L.surfVertices[v];
        // The vertex goes in untransformed, so it has to be in the same unmoved frame as the
        // charges.
        V.scalar = static_cast<f32>(CoulombPotentialAt(soa, V.x, V.y, V.z, epsS));
    }
    return true;
}

// ---------------------------------------------------------------- Coulomb
u32 Coulomb(i16 layer, u16 mapSlot, const std::vector<PointCharge> &charges,
            const PotentialTargets &targets) {
    LayerRecord &L = PDB[layer];
    // A missing surface is an error just when nothing else was asked for. With a map to keep, the
    // surface part is dropped and the map is still computed.
    const bool toSurface = targets.toSurface && L.surfVertices && L.nbSurfaceVertices > 0;
    const bool keep = targets.keepMap;
    if (targets.toSurface && !L.surfVertices && !keep) {
        ShowMessage("Error: No surface for potential calculation loaded.", 0);
        return 1;
    }
    const f64 epsS = gSolventDiel;
    // Built once from the list and used for both the vertices and the grid points.
    const CoulombCharges soa(charges);
    ProgressGuard guard;
    LongJob poll(33);

    if (keep) {
        // The map has to go directly behind the last used slot: nbEmap is raised by one further
        // down, and any other slot would leave the count and the table at odds.
        if (mapSlot >= kMaxMaps || mapSlot != nbEmap) {
            ShowMessage("Maximum numer of Maps exceeded.", 0);
            ShowMessage("Can not allocate new potential map.", 0);
            return 1;
        }
        MapRecord &m = EMap[mapSlot];
        EmptyMapSlot(m);
        f64 lo[3], hi[3];
        LayerBox(layer, lo, hi);
        bool sameGrid = false;
        // The grid of the current potential map when it holds the whole box.
        if (nbEmap > 0 && curEmap != mapSlot && curEmap < nbEmap && EMap[curEmap].grid &&
            EMap[curEmap].potentialKind != 0) {
            const MapRecord &c = EMap[curEmap];
            const f64 s = c.spacing[0];
            // Reuse needs one positive spacing shared by the three axes, since the sum below
            // places its points with a single spacing. The box is then compared in grid units:
            // with spacing 0.5 a low edge at -10 is index -20, which a grid starting at -35 holds.
            bool fits = s > 0 && c.spacing[1] == s && c.spacing[2] == s;
            for (int k = 0; k < 3 && fits; ++k)
                fits = lo[k] / s >= c.firstIndex[k] && c.lastIndex[k] >= hi[k] / s;
            // The question comes up only for a grid that fits; any answer but 1 leads to a new
            // grid.
            if (fits &&
                AskUserYesNo("Should we use the same Grid as the current Potential Map?.") == 1) {
                // Allocated before the description is copied, so a failure leaves the new slot
                // empty.
                f32 *grid = static_cast<f32 *>(std::calloc(MapPointCount(c), sizeof(f32)));
                if (!grid) {
                    ShowMessage("Not enough Memory to initialize Map.", 0);
                    ShowMessage("Can not allocate new potential map.", 0);
                    return 1;
                }
                // The copy brings the other map's grid pointer along. It must be replaced at once,
                // or two slots would refer to one buffer and this computation would overwrite the
                // older map.
                m = c;
                m.grid = grid;
                // Set again because the copied map may be of another kind, such as the 5 of a
                // Poisson-Boltzmann map.
                m.potentialKind = 3;
                m.scale = static_cast<f32>(1.0 / s);
                sameGrid = true;
            }
        }
        if (!sameGrid) {
            f32 vol = static_cast<f32>((hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]));
            const i64 V = vol > 0 ? static_cast<i64>(vol) : 0;
            // A larger box gets a coarser grid to bound the number of points: 40 x 40 x 40 is
            // 64000 and gives spacing 2, 30 x 30 x 30 is 27000 and gives 1, 20 x 20 x 20 is 8000
            // and gives 0.5.
            const f64 s = V > 50000 ? 2.0 : V > 10000 ? 1.0 : 0.5;
            m.scale = static_cast<f32>(1.0 / s);
            m.potentialKind = 3;
            for (int k = 0; k < 3; ++k) {
                m.centre[k] = static_cast<f32>((lo[k] + hi[k]) / 2);
                m.spacing[k] = s;
                // About 15 points of margin on each side; the cast cuts toward zero. With spacing
                // 0.5, lo -10.3 gives -20.6 - 15 = -35.6, so -35, and hi 12.2 gives 24.4 + 15 =
                // 39.4, so 39: 74 intervals and 75 points.
                m.firstIndex[k] = static_cast<i32>(lo[k] / s - 15);
                m.lastIndex[k] = static_cast<i32>(hi[k] / s + 15);
                m.gridIntervals[k] = m.lastIndex[k] - m.firstIndex[k];
                m.cell[k] = m.gridIntervals[k] * s;
                m.cell[k + 3] = 90;
                m.extent[k] = m.lastIndex[k] - m.firstIndex[k] + 1;
                m.shownFirst[k] = m.firstIndex[k];
                m.shownLast[k] = m.lastIndex[k];
            }
            m.level[0] = 1.8f;
            m.level[1] = -1.8f;
            m.showLevel[0] = m.showLevel[1] = 1;
            m.spaceGroup = 0;
            // The first level is the positive one and is drawn blue, the second the negative one
            // in red.
            m.levelColor[0] = kBlue;
            m.levelColor[1] = kRed;
            m.sigma = 1.0f;
            m.displayStyle = 0;
            // The point count comes from the description, so the extents have to be set before
            // this.
            m.grid = static_cast<f32 *>(std::calloc(MapPointCount(m), sizeof(f32)));
            if (!m.grid) {
                EmptyMapSlot(m);
                ShowMessage("Not enough Memory to initialize Map.", 0);
                ShowMessage("Can not allocate new potential map.", 0);
                return 1;
            }
        }
        m.layer = static_cast<u16>(layer);
        NameMap(m, layer, ".pot");
        curEmap = mapSlot;
        // The slot is counted once its grid exists, so the failures above can return without
        // touching the count. From here on a stop has to go through cancel, which removes the map
        // again.
        ++nbEmap;
    }

    // One unit for the surface and one for each z plane: 75 planes make a total of 76.
    const f64 total = (keep ? static_cast<f64>(EMap[mapSlot].extent[2]) : 0.0) + 1.0;
    auto cancel = [&]() {
        guard.Close();
        if (keep) {
            DestroyEDM(static_cast<i16>(mapSlot));
            curEmap = 0;
        }
        return 1u;
    };
    if (toSurface) {
        // The extra poll at 1 catches a stop that came after the last poll of the vertex loop.
        if (!WriteVertexScalars(L, soa, epsS, poll, total) || poll.Cancelled(total, 1))
            return cancel();
    }
    if (keep) {
        MapRecord &m = EMap[mapSlot];
        const f64 s = m.spacing[0];
        f32 *out = m.grid;
        // A poll a grid row: each point is a sum over every charge, so a plane of a large
        // entry's grid takes many seconds.
        for (i32 z = 0; z < m.extent[2]; ++z)
            for (i32 y = 0; y < m.extent[1]; ++y) {
                // With 75 rows in a plane, z 10 and y 30 give 1 + 10 + 0.4 = 11.4 units done.
                if (poll.Cancelled(total, 1.0 + z + static_cast<f64>(y) / m.extent[1]))
                    return cancel();
                for (i32 x = 0; x < m.extent[0]; ++x)
                    *out++ = static_cast<f32>(CoulombPotentialAt(soa, (m.firstIndex[0] + x) * s,
                                                                 (m.firstIndex[1] + y) * s,
                                                                 (m.firstIndex[2] + z) * s, epsS));
            }
    }
    guard.Close();
    // Reached only when all values are written; a stopped job does not recolour the surface.
    if (toSurface) ColorSurfaceByPotential(layer);
    return 0;
}

// ---------------------------------------------------------------- Poisson-Boltzmann
// The lattice of the dielectric boundary: spacing 1.4 / k A by the volume of the layer's
// box in probe volumes, and a margin beyond the surface grid's own of 10 % of the box's
// edge on each axis, at least 15 points. Each axis takes its own edge's share, so a long,
// flat assembly is not wrapped in the margin of its longest edge on every side (the
// lattice grows with the box, not with the cube of its longest edge).
SurfParams PbSurfParams(i16 layer) {
    f64 lo[3], hi[3];
    LayerBox(layer, lo, hi);
    const f32 r = kStandardProbe;
    // With a probe of 1.4 the probe volume is 2.744, so a 40 x 40 x 40 box counts about 23300.
    // That is the middle case, with spacing 0.7.
    const f32 V =
        static_cast<f32>((hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2])) / (r * r * r);
    SurfParams p;
    p.probe = r;
    if (V > 50000) {
        p.spacing = r;
        p.margin = 7;
        p.scan = 4;
        p.level = 0.15f;
    } else if (V > 10000) {
        p.spacing = r / 2;
        p.margin = 9;
        p.scan = 6;
        p.level = 0.075f;
    } else {
        p.spacing = r / 3;
        p.margin = 11;
        p.scan = 8;
        p.level = 0.01f;
    }
    constexpr i32 kLeast = 15;
    p.margin += kLeast;
    // The 15 points are already in the common margin, so an axis adds just what its 10 % needs
    // beyond them. At spacing 0.7 an edge of 200 needs 28 points and adds 13; an edge of 40 needs
    // 5 and adds 0.
    for (int k = 0; k < 3; ++k)
        p.axisMargin[k] = std::max(0, static_cast<i32>(0.1 * (hi[k] - lo[k]) / p.spacing) - kLeast);
    return p;
}

} // namespace

SurfParams PbLatticeParams(i16 layer) {
    return PbSurfParams(layer);
}

namespace {

// Fills a slot's display fields for a Poisson-Boltzmann lattice.
void DescribePbSlot(MapRecord &m, const PbSolver &solver, i16 layer) {
    const f64 s = solver.Spacing();
    // Differs from the 3 of a Coulomb map, but being nonzero it still lets a later Coulomb run
    // offer this grid for reuse.
    m.potentialKind = 5;
    m.scale = static_cast<f32>(1.0 / s);
    for (int k = 0; k < 3; ++k) {
        m.firstIndex[k] = solver.First()[k];
        m.extent[k] = solver.Extent()[k];
        // The last index is itself a grid point, hence the minus 1.
        m.lastIndex[k] = m.firstIndex[k] + m.extent[k] - 1;
        m.gridIntervals[k] = m.extent[k];
        m.spacing[k] = s;
        m.cell[k] = m.extent[k] * s;
        m.cell[k + 3] = 90;
        // Midway between the outermost points: indices -40 and 44 at spacing 0.7 give 4 * 0.7 / 2
        // = 1.4.
        m.centre[k] = static_cast<f32>((m.firstIndex[k] + m.lastIndex[k]) * s / 2);
        m.shownFirst[k] = m.firstIndex[k];
        m.shownLast[k] = m.lastIndex[k];
    }
    m.showLevel[0] = m.showLevel[1] = 1;
    m.level[0] = 1.6f;
    m.level[1] = -1.6f;
    m.levelColor[0] = kBlue;
    m.levelColor[1] = kRed;
    m.sigma = 1.0f;
    m.displayStyle = 0;
    m.spaceGroup = 0;
    m.layer = static_cast<u16>(layer);
    NameMap(m, layer, ".phi");
}

u32 PoissonBoltzmann(i16 layer, const std::vector<PointCharge> &charges,
                     const PotentialTargets &targets, const ElectrostaticsHooks &hooks) {
    if (!MapSlotFree()) return 1;
    const u16 slot = nbEmap;
    curEmap = slot;
    EmptyMapSlot(EMap[slot]);
    // Common way out of every later failure. It is called both before and after the slot is
    // counted, so nbEmap is lowered only if it was raised. It also clears the progress text.
    auto abandon = [&]() {
        EmptyMapSlot(EMap[slot]);
        if (nbEmap > slot) nbEmap = slot;
        curEmap = 0;
        SetAnswer("", hooks);
        return 1u;
    };

    SurfGrid field;
    // A surface run that succeeds but yields no lattice points is treated like a failed one, since
    // the solver would have nothing to work on.
    if (ComputeMolecularSurf(layer, 1, PbSurfParams(layer), gSurfaceExcludeSelection != 0, field) !=
            0 ||
        field.Points() == 0) {
        ShowMessage("Can not allocate new potential map for PB solution.", 0);
        return abandon();
    }
    field.owner = {};
    MapRecord &m = EMap[slot];
    ++nbEmap;
    SetAnswer("Setup PB-computation.", hooks);

    PbParams params;
    params.epsP = gProtDiel;
    params.epsS = gSolventDiel;
    params.ionic = gIonicStrength;
    params.maxSweeps = hooks.maxSweeps;
    PbSolver solver;
    {
        ProgressGuard guard;
        LongJob poll(38);
        const PbSetupStatus st =
            solver.Setup(std::move(field), charges, params,
                         [&](f64 done, f64 total) { return poll.Cancelled(total, done); });
        guard.Close();
        if (st != PbSetupStatus::kReady) return abandon();
    }
    DescribePbSlot(m, solver, layer);
    m.grid = static_cast<f32 *>(std::malloc(solver.Points() * sizeof(f32)));
    if (!m.grid) {
        ShowMessage("Not enough Memory for PB-Calculation (DelPhi).", 0);
        return abandon();
    }
    // The map holds a copy of the solver's values, so a redraw shows the state of the last call
    // and not that of the running sweep.
    auto show = [&]() { std::copy(solver.Potential().begin(), solver.Potential().end(), m.grid); };
    // Fills the buffer at once, as malloc leaves it undefined and the slot is already counted.
    show();

    ProgressGuard guard;
    LongJob poll(33);
    bool stopped = false;
    const bool converged = solver.Relax([&](i32 sweep, f32 shift) {
        char text[64];
        std::snprintf(text, sizeof text, "Cycle : %d  Max. Shift: %.3f", sweep, shift);
        SetAnswer(text, hooks);
        // With an update every 5 cycles the window is redrawn at sweeps 10, 15, 20 and so on. The
        // test for a positive cycle count has to precede the remainder, which would divide by
        // zero.
        if (gPbUpdateRealTime && gPbUpdateCycles > 0 && sweep > 9 && sweep % gPbUpdateCycles == 0 &&
            hooks.redraw) {
            show();
            hooks.redraw();
        }
        // Progress follows the logarithm of the shift, measured against 0.01: a shift of 1 gives
        // 100 - 15 * ln(100) = 30.9, shown as 30, and 0.01 gives 100. Shifts above about 7.9 are
        // held at 0.
        const f64 pct = std::max(0.0, 100.0 - 15.0 * std::log(shift / 0.01));
        if (poll.Cancelled(100, std::trunc(pct))) {
            // Tells a user's stop from a relaxation that ended without converging; Relax answers
            // the same type for both.
            stopped = true;
            return false;
        }
        return true;
    });
    guard.Close();
    // A stop discards the map while the last shift is above 0.02. At or below that the result is
    // close enough to go on to the end, where the user is asked if it has not converged.
    if (stopped && solver.LastShift() > 0.02f) return abandon();
    // Brings the map up to the last sweep, since the live updates may be switched off or several
    // sweeps behind.
    show();
    if (converged) {
        ShowMessageCode("Converged. Iterations needed :", solver.SweepsDone(), 0);
    } else {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Not converged. Max shift of %.3f after Cycle: %d. Keep this Potential "
                      "Map?",
                      solver.LastShift(), solver.SweepsDone());
        // Any answer but 1 discards the map, before the surface has been touched.
        if (AskUserYesNo(text) != 1) return abandon();
    }
    SetAnswer("", hooks);
    LayerRecord &L = PDB[layer];
    // The vertices take their values from the map in the slot, so this has to come before a map
    // that is not kept is destroyed.
    if (targets.toSurface && L.surfVertices && L.nbSurfaceVertices > 0) {
        MapPotential2Surf(PotentialGridFromSlot(slot), layer);
        ColorSurfaceByPotential(layer);
    }
    if (!targets.keepMap) {
        DestroyEDM(static_cast<i16>(slot));
        curEmap = 0;
    }
    return 0;
}

} // namespace

namespace {

// "NZ of LYS 6 chain A": the atom's name and its group's, without the columns' blanks.
std::string AtomInWords(const GroupRecord &G, const AtomRecord &A) {
    const auto trimmed = [](const char *text, std::size_t size) {
        // strnlen stops at the field's size, because a full fixed-width field need not end in a
        // zero.
        std::string t(text, strnlen(text, size));
        const std::size_t first = t.find_first_not_of(' ');
        // A blank field has no first character; substr would throw on that position.
        if (first == std::string::npos) return std::string();
        return t.substr(first, t.find_last_not_of(' ') - first + 1);
    };
    std::string words = trimmed(A.name, sizeof A.name) + " of " + trimmed(G.name, sizeof G.name) +
                        " " + trimmed(G.resNum, sizeof G.resNum);
    if (G.chain != ' ' && G.chain != 0) words += std::string(" chain ") + G.chain;
    return words;
}

} // namespace

std::string UnplacedChargesNote(const std::vector<std::string> &unplaced) {
    constexpr std::size_t kNamed = 10;
    const std::size_t n = unplaced.size();
    std::string note = std::to_string(n) +
                       (n == 1 ? " charged atom without coordinates was"
                               : " charged atoms without coordinates were") +
                       " left out of the potential: ";
    for (std::size_t i = 0; i < n && i < kNamed; ++i)
        note += (i > 0 ? ", " : "") + unplaced[i];
    // With 12 atoms the first ten are named and the note ends with "and 2 more".
    if (n > kNamed) note += " and " + std::to_string(n - kNamed) + " more";
    return note + ".";
}

std::vector<PointCharge> CollectLayerCharges(i16 layer, std::vector<std::string> *unplaced) {
    std::vector<PointCharge> out;
    if (unplaced) unplaced->clear();
    if (!LayerHasGroups(layer)) return out;
    const LayerRecord &L = PDB[layer];
    const bool moved = (L.flags & kLayerMoved) != 0;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !L.atoms || !L.atoms[g]) continue;
        // The count takes in the extra hydrogens behind the atom slots, and the capacity keeps the
        // index within the group's allocated slots.
        const u32 n = std::min<u32>(AtomsOf(*G), G->slotCapacity);
        for (u32 a = 0; a < n; ++a) {
            const f32 q = L.atoms[g][a].charge;
            // Tested before the coordinates, so an uncharged atom without a position is not
            // reported as left out.
            if (q == 0) continue;
            const f64 *p = G->coords()[a];
            if (IsUndefinedCoord(p)) {
                if (unplaced) unplaced->push_back(AtomInWords(*G, L.atoms[g][a]));
                continue;
            }
            PointCharge c{p[0], p[1], p[2], q};
            // Puts the charge in the frame LayerBox uses for the grid.
            if (moved) {
                f64 b[3];
                BackTransformCoord(b, p[0], p[1], p[2], L.moveMatrix);
                c.x = b[0];
                c.y = b[1];
                c.z = b[2];
            }
            out.push_back(c);
        }
    }
    return out;
}

i32 AssignPotentialCharges(i16 layer) {
    if (!LayerHasGroups(layer)) return 1;
    // Has to stand before the additions and live until the return, so that the assembly in
    // DoAddPolarH still sees the chosen source.
    const ChargeSourceScope source(layer);
    DoAddOXT(layer);
    DoAddNH3(layer);
    // Only what this assembly gives: a group it gives no topology keeps no earlier charge.
    LayerRecord &L = PDB[layer];
    // Comes after the terminal groups are added, so their atoms are cleared too, and before
    // DoAddPolarH, which would otherwise have its new charges wiped.
    for (u16 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g] && L.atoms[g])
            for (u32 a = 0; a < std::min<u32>(AtomsOf(*L.groups[g]), L.groups[g]->slotCapacity);
                 ++a)
                L.atoms[g][a].charge = 0;
    return DoAddPolarH(layer);
}

// The unplaced list may be null, but status is written on every path and has to point somewhere.
std::vector<PointCharge> PotentialChargesOf(i16 layer, std::vector<std::string> *unplaced,
                                            i32 *status) {
    *status = 0;
    if (unplaced) unplaced->clear();
    const i16 scratch = AddScratchCopyOfLayer(layer);
    if (scratch < 0) {
        *status = 2;
        return {};
    }
    std::vector<PointCharge> charges;
    if (AssignPotentialCharges(scratch) != 0)
        *status = 1;
    else
        charges = CollectLayerCharges(scratch, unplaced);
    // The copy goes away after success and failure alike; the charges were collected by value and
    // outlive it.
    RemoveScratchLayer(scratch);
    return charges;
}

PotentialTargets PotentialTargetsFromSettings() {
    return PotentialTargets{gKeepMap != 0, gMapToSurf != 0};
}

u32 ComputeElectrostaticPot(i16 layer, u16 mapSlot, const ElectrostaticsHooks &hooks) {
    return ComputeElectrostaticPot(layer, mapSlot, PotentialTargetsFromSettings(), hooks);
}

u32 ComputeElectrostaticPot(i16 layer, u16 mapSlot, const PotentialTargets &targets,
                            const ElectrostaticsHooks &hooks) {
    slab = 0;
    gAnswerString[0] = 0;
    // An unknown method ends here as done, before a scratch copy is made.
    if (gPotentialMethod != 0 && gPotentialMethod != 1) return 0;
    if (!LayerHasGroups(layer)) return 1;
    // The force field's preparation (polar hydrogens, OXT, the N-terminal HHT group) is done
    // on a scratch copy: the user's layer is left as it was.
    std::vector<std::string> unplaced;
    i32 status = 0;
    std::vector<PointCharge> charges = PotentialChargesOf(layer, &unplaced, &status);
    if (status == 2) {
        ShowMessage("The potential is computed on a copy of the layer, and the table of layers "
                    "has no room for it: close a layer first.",
                    0);
        return 1;
    }
    if (status != 0) {
        // A stopped preparation of the charges says nothing: the stop is what happened.
        if (!PolarHydrogensStopped()) ShowNoCharges();
        return 1;
    }
    // Charges the force field gave out of range are reported and left out.
    std::vector<PointCharge> used;
    used.reserve(charges.size());
    for (const PointCharge &c : charges) {
        // The limit applies to the magnitude, so strong negative charges are dropped as well. The
        // Coulomb message shows the whole part alone, 12.7 as 12.
        if (std::fabs(c.q) > kMaxAtomCharge) {
            if (gPotentialMethod == 0) {
                ShowMessageCode("Strange atom charge found - ignored. ", static_cast<i32>(c.q), 0);
            } else {
                char text[80];
                std::snprintf(text, sizeof text, "Strange atom charge found - ignored: %.3f", c.q);
                ShowMessage(text, 0);
            }
            continue;
        }
        used.push_back(c);
    }
    // Catches both a layer without charges and one whose charges were all dropped above.
    if (used.empty()) {
        ShowNoCharges();
        return 1;
    }
    // Shown only once a potential is certain to be attempted, so the note does not precede a
    // refusal.
    if (!unplaced.empty()) ShowMessage(UnplacedChargesNote(unplaced).c_str(), 0);
    // The caller's slot matters to the Coulomb sum alone; the solver picks its own and is the one
    // that uses the hooks.
    return gPotentialMethod == 0 ? Coulomb(layer, mapSlot, used, targets)
                                 : PoissonBoltzmann(layer, used, targets, hooks);
}

} // namespace ormex
