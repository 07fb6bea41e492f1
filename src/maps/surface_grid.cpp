// The signed distance field of the solvent-excluded surface on a grid (stage 1 of a
// molecular surface, see maps/surface.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/alerts.h"
#include "core/progress.h"
#include "maps/surface.h"
#include "model/geometry.h"
#include "model/pdb_support.h"
#include "model/records.h"
#include "platform/platform.h"

namespace ormex {

// Builds a signed distance field around a layer's atoms on a regular grid, negative inside the
// surface, together with the atom that owns each point. The presets turn a quality number and
// probe radius into spacing, margins and level, which the caller passes on with the layer. The
// atoms are first gathered as spheres, which size the grid and then write their distances into it.
// With a probe, the points where that field crosses the probe radius are sampled and sorted into
// cells, and a second pass replaces the values near the atoms using the closest sample. That pass
// relies on the finished sphere distances, so the order is fixed.
SurfParams SurfPresetFor(i32 quality, f32 probe) {
    SurfParams p;
    p.probe = probe;
    switch (quality) {
    case 3:
    case 4:
        // Half the probe radius, so a probe of 1.4 gives points 0.7 apart; qualities 5 and 6 give
        // about 0.47.
        p.spacing = probe * 0.5f;
        p.margin = 9;
        p.scan = 6;
        p.level = 0.075f;
        break;
    case 5:
    case 6:
        p.spacing = probe / 3.0f;
        p.margin = 11;
        p.scan = 8;
        p.level = 0.01f;
        break;
    case 7:
    case 8:
        // Fixed, so here the probe radius does not change the grid's fineness.
        p.spacing = 1.4f;
        p.margin = 13;
        p.scan = 4;
        p.level = 0.15f;
        break;
    default:
        p.spacing = probe;
        p.margin = 7;
        p.scan = 4;
        p.level = 0.15f;
        break;
    }
    // A probe of radius 0 (the van der Waals surface) keeps a usable grid.
    if (!(p.spacing > 0.05f)) p.spacing = quality >= 5 && quality <= 6 ? 0.3f : 0.7f;
    return p;
}

namespace {

// One atom as the field sees it: centre in the unmoved frame, and the group and atom slots that
// end up in the grid's owner entries.
struct AtomSphere {
    f64 c[3];
    f32 radius;
    u16 group;
    u16 atom;
};

// The atoms that take part, in group and slot order, in the frame of the unmoved layer.
// false when every group is left out because it is selected.
bool CollectSpheres(const LayerRecord &L, bool excludeSelection, std::vector<AtomSphere> &out) {
    // An empty group slot counts as not selected. Solvent groups are not singled out here, so a
    // layer whose only unselected groups are solvent passes this test and yields an empty list,
    // which the caller treats as an empty surface rather than an error.
    if (excludeSelection && L.nbGroups > 0) {
        bool all = true;
        for (u16 g = 0; g < L.nbGroups && all; ++g)
            all = L.groups[g] && (L.groups[g]->flags & kGroupSelected);
        if (all) return false;
    }
    const bool moved = (L.flags & kLayerMoved) != 0;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !L.atoms || !L.atoms[g]) continue;
        if (G->flags & kGroupSolvent) continue;
        if (excludeSelection && (G->flags & kGroupSelected)) continue;
        for (u16 a = 0; a < G->atomCount; ++a) {
            const f64 *p = G->coords()[a];
            // Atoms without a position must stay out, because they would stretch the bounding box
            // that sizes the grid.
            if (IsUndefinedCoord(p)) continue;
            AtomSphere s;
            if (moved)
                BackTransformCoord(s.c, p[0], p[1], p[2], L.moveMatrix);
            else
                std::memcpy(s.c, p, sizeof s.c);
            const u16 e = L.atoms[g][a].element;
            // An element number beyond the table gives radius 0: the atom still counts as a point
            // that the probe cannot come closer to than its own radius.
            s.radius = e < kNbElements ? periodicTable[e].radius : 0.f;
            s.group = g;
            s.atom = a;
            out.push_back(s);
        }
    }
    return true;
}

} // namespace

// Returns 0 with the field filled, or 1 with the grid left empty. A layer outside the stack and a
// cancelled job return 1 without a message from here.
i16 ComputeMolecularSurf(i16 layer, u8 showProgress, const SurfParams &params,
                         bool excludeSelection, SurfGrid &grid) {
    grid = SurfGrid();
    if (!LayerInStack(layer)) return 1;
    const LayerRecord &L = PDB[layer];
    std::vector<AtomSphere> atoms;
    if (!CollectSpheres(L, excludeSelection, atoms)) {
        ShowMessage("All residues marked to be ignored. Please check surface preferences.", 0);
        return 1;
    }
    const f32 s = params.spacing;
    const f32 r = params.probe;
    grid.spacing = s;
    grid.level = params.level;
    // Returns success with spacing and level set but no points, so a caller must expect a grid
    // without values.
    if (atoms.empty()) return 0; // nothing to surround: an empty surface

    f64 lo[3] = {99999.99, 99999.99, 99999.99}, hi[3] = {-99999.99, -99999.99, -99999.99};
    f32 maxRadius = 0;
    for (const AtomSphere &a : atoms) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], a.c[k]);
            hi[k] = std::max(hi[k], a.c[k]);
        }
        maxRadius = std::max(maxRadius, a.radius);
    }
    // The margin must hold the largest sphere grown by the probe, plus two points.
    const i32 sphere = static_cast<i32>(std::ceil((maxRadius + r) / s)) + 2;
    std::size_t points = 1;
    for (int k = 0; k < 3; ++k) {
        // With radius 1.8, probe 1.4 and spacing 0.7 the sphere needs ceil(4.57) + 2 = 7 points,
        // so a preset margin of 9 wins. The larger of the two is taken for each axis.
        const i32 margin = std::max(params.margin + params.axisMargin[k], sphere);
        const f64 a = lo[k] / s - margin, b = hi[k] / s + margin;
        // Written as a negated test so that NaN fails too; it also keeps the casts to i32 below in
        // range.
        if (!(std::fabs(a) < 1e9 && std::fabs(b) < 1e9)) {
            ShowMessage("Not enough Memory for grid", 0);
            return 1;
        }
        // The cast cuts toward zero, which can lose a part of a point at either end; the two spare
        // points in the margin absorb that. Bounds of -12.4 and 14.6 give first = -12 and n = 14 +
        // 12 + 1 = 27.
        grid.first[k] = static_cast<i32>(a);
        grid.n[k] = static_cast<i32>(b) - grid.first[k] + 1;
        points *= static_cast<std::size_t>(grid.n[k]);
        // Tested after every axis, so the product stops growing as soon as it passes the limit.
        if (points > kMaxSurfGridPoints) break;
    }
    if (points > kMaxSurfGridPoints) {
        grid = SurfGrid();
        ShowMessage("Not enough Memory for grid. Choose a lower resolution", 0);
        return 1;
    }
    LongJob job(23, showProgress != 0);
    // Both passes share one scale: the spheres take the first nbGroups steps, the slices of the
    // second pass the rest.
    const f64 totalSteps = 2.0 * static_cast<f64>(L.nbGroups);
    auto fail = [&]() {
        grid = SurfGrid();
        job.End();
        return i16{1};
    };
    try {
        // Filled a slice at a time: a grid of some hundred million points takes seconds.
        grid.value.reserve(points);
        grid.owner.reserve(points);
        constexpr std::size_t kSlice = std::size_t{1} << 20;
        for (std::size_t done = 0; done < points; done += kSlice) {
            if (job.Cancelled(totalSteps, 0)) return fail();
            const std::size_t count = std::min(kSlice, points - done);
            // 100 marks a point no sphere has reached; it counts as outside for any probe radius
            // below 100. Its owner stays 0, 0.
            grid.value.insert(grid.value.end(), count, 100.0f);
            grid.owner.insert(grid.owner.end(), count, SurfOwner{0, 0});
        }
    } catch (const std::bad_alloc &) {
        grid = SurfGrid();
        job.End();
        ShowMessage("Not enough Memory for grid", 0);
        return 1;
    }

    // Distance to the nearest van der Waals surface; ties keep the atom met first.
    const i32 *first = grid.first, *n = grid.n;
    u16 lastGroup = atoms.front().group;
    for (const AtomSphere &a : atoms) {
        if (a.group != lastGroup) {
            lastGroup = a.group;
            if (job.Cancelled(totalSteps, a.group)) return fail();
        }
        // Half width of the box of points visited around the atom. It must reach radius plus
        // probe, since the second pass needs true distances up to the probe radius; the extra
        // point makes up for the centre being cut to a whole index.
        const i32 h = std::max(params.scan, static_cast<i32>(std::ceil((a.radius + r) / s)) + 1);
        i32 c[3], from[3], to[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = static_cast<i32>(a.c[k] / s);
            // Clipped to the grid and turned into indices counted from its first point.
            from[k] = std::max(c[k] - h, first[k]) - first[k];
            to[k] = std::min(c[k] + h, first[k] + n[k] - 1) - first[k];
        }
        for (i32 z = from[2]; z <= to[2]; ++z) {
            const f64 dz = (first[2] + z) * static_cast<f64>(s) - a.c[2];
            for (i32 y = from[1]; y <= to[1]; ++y) {
                const f64 dy = (first[1] + y) * static_cast<f64>(s) - a.c[1];
                const f64 dyz = dy * dy + dz * dz;
                std::size_t idx = grid.Index(from[0], y, z);
                for (i32 x = from[0]; x <= to[0]; ++x, ++idx) {
                    const f64 dx = (first[0] + x) * static_cast<f64>(s) - a.c[0];
                    // Measured to the sphere's surface, not its centre: a point 1.0 from the
                    // centre of a 1.8 sphere gets -0.8. A large atom can therefore own a point
                    // that lies nearer to the centre of a small one.
                    const f32 d = static_cast<f32>(std::sqrt(dx * dx + dyz) - a.radius);
                    if (grid.value[idx] > d) {
                        grid.value[idx] = d;
                        grid.owner[idx] = SurfOwner{a.group, a.atom};
                    }
                }
            }
        }
    }
    if (!(r > 0)) {
        job.End();
        return 0; // no probe: the van der Waals surface
    }

    // The boundary of the space a probe centre may take (distance r from every sphere),
    // sampled where it crosses the grid lines.
    MallocArray<f32> samples; // x, y, z
    for (i32 z = 0; z < n[2]; ++z)
        for (i32 y = 0; y < n[1]; ++y)
            for (i32 x = 0; x < n[0]; ++x) {
                const std::size_t idx = grid.Index(x, y, z);
                const f32 d0 = grid.value[idx];
                const std::size_t step[3] = {1, static_cast<std::size_t>(n[0]),
                                             static_cast<std::size_t>(n[0]) * n[1]};
                const i32 at[3] = {x, y, z};
                for (int ax = 0; ax < 3; ++ax) {
                    // Each grid edge is looked at once, from its lower end; the last point on an
                    // axis has no edge going up.
                    if (at[ax] + 1 >= n[ax]) continue;
                    const f32 d1 = grid.value[idx + step[ax]];
                    // Only edges with one end below r and the other not below it go on, so d1 - d0
                    // cannot be 0 in the division.
                    if ((d0 < r) == (d1 < r)) continue;
                    // Linear interpolation along the edge: d0 = 1.0, d1 = 1.7 and r = 1.4 give t =
                    // 0.57 of a spacing.
                    const f32 t = (r - d0) / (d1 - d0);
                    f32 p[3] = {static_cast<f32>(first[0] + x), static_cast<f32>(first[1] + y),
                                static_cast<f32>(first[2] + z)};
                    p[ax] += t;
                    for (f32 &v : p)
                        v *= s;
                    samples.append(p, 3);
                }
            }

    // Cells of the samples (cell edge: the search reach r + s).
    const f32 reach = r + s;
    // With cells as wide as the reach, all samples within reach of a point lie in its own cell or
    // the ones directly around it.
    const f32 cell = reach;
    i32 cn[3];
    f32 origin[3];
    for (int k = 0; k < 3; ++k) {
        origin[k] = first[k] * s;
        cn[k] = static_cast<i32>((n[k] * s) / cell) + 1;
    }
    const std::size_t nbSamples = samples.size() / 3;
    // The clamp keeps positions on the border, or rounded just past it, in a valid cell. Samples
    // and grid points must go through the same mapping for the neighbour search to hold.
    auto cellOf = [&](const f32 *p, i32 *c) {
        for (int k = 0; k < 3; ++k)
            c[k] = std::clamp(static_cast<i32>((p[k] - origin[k]) / cell), 0, cn[k] - 1);
    };
    const std::size_t nbCells = static_cast<std::size_t>(cn[0]) * cn[1] * cn[2];
    std::vector<u32> cellStart(nbCells + 1, 0), order(nbSamples);
    for (std::size_t i = 0; i < nbSamples; ++i) {
        i32 c[3];
        cellOf(&samples[3 * i], c);
        // Counted one place up, so that the running sum turns counts into starts: cells holding 2,
        // 0 and 3 samples give 0, 2, 2, 5. Cell i then owns the entries of order from cellStart[i]
        // up to, but not including, cellStart[i + 1].
        ++cellStart[(static_cast<std::size_t>(c[2]) * cn[1] + c[1]) * cn[0] + c[0] + 1];
    }
    for (std::size_t i = 0; i < nbCells; ++i)
        cellStart[i + 1] += cellStart[i];
    {
        // A copy serves as the write positions, because the search below still needs the unchanged
        // starts.
        std::vector<u32> fill(cellStart.begin(), cellStart.end() - 1);
        for (std::size_t i = 0; i < nbSamples; ++i) {
            i32 c[3];
            cellOf(&samples[3 * i], c);
            order[fill[(static_cast<std::size_t>(c[2]) * cn[1] + c[1]) * cn[0] + c[0]]++] =
                static_cast<u32>(i);
        }
    }

    // Inside the probe-accessible boundary the field is r minus the distance to it: a
    // probe centred on the boundary reaches exactly the points with a positive value.
    // It never exceeds the van der Waals distance.
    const f32 deep = -2 * s;
    // Values can be overwritten in place, since each point uses only its own old distance and the
    // samples, which are already complete.
    for (i32 z = 0; z < n[2]; ++z) {
        if (job.Cancelled(totalSteps, L.nbGroups + static_cast<f64>(z) * L.nbGroups / n[2]))
            return fail();
        for (i32 y = 0; y < n[1]; ++y)
            for (i32 x = 0; x < n[0]; ++x) {
                const std::size_t idx = grid.Index(x, y, z);
                const f32 d = grid.value[idx];
                // Points a probe centre may occupy keep their distance, and so do those at least
                // two spacings deep inside an atom, which saves the search there.
                if (!(d < r) || d <= deep) continue;
                const f32 p[3] = {(first[0] + x) * s, (first[1] + y) * s, (first[2] + z) * s};
                i32 c[3];
                cellOf(p, c);
                // Starting at the reach caps the result: without a closer sample the value becomes
                // at most r - reach = -s, which is clearly inside.
                f32 best = reach * reach;
                for (i32 cz = std::max(c[2] - 1, 0); cz <= std::min(c[2] + 1, cn[2] - 1); ++cz)
                    for (i32 cy = std::max(c[1] - 1, 0); cy <= std::min(c[1] + 1, cn[1] - 1);
                         ++cy) {
                        const std::size_t row = (static_cast<std::size_t>(cz) * cn[1] + cy) * cn[0];
                        // Neighbours along x are consecutive in cellStart, so up to three cells
                        // are read as a single run from b to e.
                        const std::size_t b = cellStart[row + std::max(c[0] - 1, 0)];
                        const std::size_t e = cellStart[row + std::min(c[0] + 1, cn[0] - 1) + 1];
                        for (std::size_t q = b; q < e; ++q) {
                            const f32 *sp = &samples[3 * order[q]];
                            const f32 dx = sp[0] - p[0], dy = sp[1] - p[1], dz = sp[2] - p[2];
                            best = std::min(best, dx * dx + dy * dy + dz * dz);
                        }
                    }
                // With r = 1.4, a point 0.3 outside the nearest atom but 1.6 from the closest
                // sample gets min(0.3, -0.2) = -0.2: a crevice the probe cannot enter becomes
                // inside. The owner remains the atom found in the first pass.
                grid.value[idx] = std::min(d, r - std::sqrt(best));
            }
    }
    job.End();
    return 0;
}

} // namespace ormex
