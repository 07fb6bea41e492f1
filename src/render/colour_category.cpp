// Colour schemes by category: layer, secondary structure, chain, residue class, one colour.
#include <cstring>

#include "align/secondary_structure.h"
#include "core/redraw.h"
#include "core/stereo.h"
#include "model/bbox.h"
#include "model/group_colors.h"
#include "model/records.h"
#include "model/select_property.h"
#include "model/selection.h"
#include "platform/platform.h"
#include "render/colour.h"
#include "render/colour_schemes.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

namespace {} // namespace

// Colours groups by a category they belong to. Each scheme finds a colour index and writes it to
// the slot that gControlPanelColorKind names, either group by group with SetGroupColorByKind or by
// selecting the groups and calling ColorSelected. The schemes that go through the selection save
// it before and restore it after each layer, so the user's selection survives. The two
// secondary-structure schemes run DetectSS before they read the group flags. Redraw is requested
// once, after the last layer.
void ColorByLayer() {
    for (const i16 l : TickedOrEveryLayer()) {
        if (!PDB[l].groups) continue;
        // The palette repeats when there are more layers than entries: layer
        // kDefaultColorLayerCount takes entry 0 again.
        const u32 index = Color2Index(gDefaultColorLayer[l % kDefaultColorLayerCount]);
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            SetGroupColorByKind(*PDB[l].groups[g], gControlPanelColorKind, index);
    }
    RedrawWindows();
}

void ColorBySS(i16 fromLayer, i16 toLayer) {
    // The counter is wider than the i16 bounds, so the loop still ends when toLayer is 32767.
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        if (!LayerHasGroups(l)) continue;
        DetectSS(static_cast<i16>(l));
        LayerRecord &L = PDB[l];
        for (u32 g = 0; g < L.nbGroups; ++g) {
            GroupRecord &G = *L.groups[g];
            if (!IsAminoAcidKind(G.kind)) continue;
            // The flags are tested in this order, so helix wins if a group carries more than one
            // of them; an amino acid with none of the three is coil.
            const int named = (G.flags & kGroupHelix)     ? kColorHelix
                              : (G.flags & kGroupStrand)  ? kColorStrand
                              : (G.flags & kGroupSSThird) ? kColorBasic
                                                          : kColorCoil;
            SetGroupColorByKind(G, gControlPanelColorKind, gIndexColor[named]);
        }
    }
    RedrawWindows();
}

// Makes two passes over the same elements: the first only counts them, because the ramp step
// depends on the total, and the second colours them in order. Both use one walker, so the count
// and the colouring cannot disagree about where an element starts or ends.
void ColorBySuccessionOfSS(i16 fromLayer, i16 toLayer) {
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        if (!LayerHasGroups(l)) continue;
        DetectSS(static_cast<i16>(l));
        LayerRecord &L = PDB[l];
        // Walks the elements: calls fn(first, end) for each run of one class.
        auto elements = [&L](auto fn) {
            u32 g = 0;
            while (g < L.nbGroups) {
                const GroupRecord &G = *L.groups[g];
                const u32 cls = G.flags & kGroupSSMask;
                // Coil and groups that are no amino acid start no element; the walk steps over
                // them one at a time.
                if (!IsAminoAcidKind(G.kind) || cls == 0) {
                    ++g;
                    continue;
                }
                u32 end = g + 1;
                // A run lasts while the class bit of its first group is set, so a strand directly
                // after a helix starts a new element. Helix, helix, strand, coil, helix gives the
                // runs 0 to 2, 2 to 3 and 4 to 5, the end excluded.
                while (end < L.nbGroups && (L.groups[end]->flags & cls))
                    ++end;
                fn(g, end);
                g = end;
            }
        };
        u32 n = 0;
        elements([&n](u32, u32) { ++n; });
        // Five elements give a step of 0.25 and the ramp values 0, 0.25, 0.5, 0.75 and 1. With a
        // single element k stays 0, so the fallback only avoids a division by zero.
        const f64 step = n > 1 ? 1.0 / static_cast<f64>(n - 1) : 1.0;
        // The walker passes over coil, so coil amino acids get their fixed colour here.
        for (u32 g = 0; g < L.nbGroups; ++g) {
            GroupRecord &G = *L.groups[g];
            if (IsAminoAcidKind(G.kind) && !(G.flags & kGroupSSMask))
                SetGroupColorByKind(G, gControlPanelColorKind, gIndexColor[kColorCoil]);
        }
        u32 k = 0;
        elements([&](u32 first, u32 end) {
            const u32 index = ValueRampIndex(static_cast<f64>(k) * step);
            for (u32 g = first; g < end; ++g)
                SetGroupColorByKind(*L.groups[g], gControlPanelColorKind, index);
            ++k;
        });
    }
    RedrawWindows();
}

void ColorByChain(i16 fromLayer, i16 toLayer) {
    // The final space stands for chains with a blank identifier; the loop bound leaves out the
    // string's terminating zero.
    static const char kChains[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        if (!LayerHasGroups(l)) continue;
        const i16 layer = static_cast<i16>(l);
        SaveSelection(layer);
        int rank = 0;
        // The rank grows only when a chain is found, so a layer with chains A and C uses entries 0
        // and 1. Once the palette is used up the loop stops, and the chains not yet reached keep
        // their colours.
        for (std::size_t c = 0; c < sizeof kChains - 1 && rank < kDefaultColorLayerCount; ++c) {
            if (SelectChain(layer, static_cast<u8>(kChains[c])) == 0) continue;
            ColorSelected(layer, Color2Index(gDefaultColorLayer[rank]));
            ++rank;
        }
        RestoreSelection(layer);
    }
    RedrawWindows();
}

void ColorByType(i16 fromLayer, i16 toLayer) {
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        if (!LayerHasGroups(l)) continue;
        const i16 layer = static_cast<i16>(l);
        SaveSelection(layer);
        // The classes are coloured one after another, so a group that two of the selections
        // included would end with the colour of the later one.
        SelectAcidic(layer, layer, 0);
        ColorSelected(layer, gIndexColor[kColorAcidic]);
        SelectBasic(layer, layer, 0);
        ColorSelected(layer, gIndexColor[kColorBasic]);
        SelectPolar(layer, layer, 0);
        ColorSelected(layer, gIndexColor[kColorPolar]);
        SelectNonPolar(layer, layer, 0);
        ColorSelected(layer, gIndexColor[kColorNonPolar]);
        RestoreSelection(layer);
    }
    RedrawWindows();
}

void ColorByOther(i16 fromLayer, i16 toLayer, u8 selectedOnly, u8 useBackground) {
    u32 index = 0;
    if (useBackground) {
        index = Color2Index(Q3DbgColor);
    } else {
        const Point where = ColorPickerPlace();
        RGBColor chosen = Q3DbgColor;
        // Cancel leaves here, before a group colour or a redraw bit has changed.
        if (!GetColor(where, "Select a Color", Q3DbgColor, &chosen)) return;
        index = Color2Index(chosen);
        InitIndexedColors();
    }
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        if (!LayerHasGroups(l)) continue;
        LayerRecord &L = PDB[l];
        for (u32 g = 0; g < L.nbGroups; ++g) {
            GroupRecord &G = *L.groups[g];
            if (!selectedOnly || (G.flags & kGroupSelected))
                SetGroupColorByKind(G, gControlPanelColorKind, index);
        }
    }
    RedrawWindows();
}

} // namespace ormex
