// The settings dialogs of the Prefs menu, each a table of item bindings run by one runner.
#include "ui/prefs/prefs_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include "app/windows.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "core/stereo.h"
#include "core/undo.h"
#include "dialogs/dialog.h"
#include "model/group_colors.h"
#include "model/records.h"
#include "render/graphic_window.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "settings/settings_table.h"

namespace ormex {

namespace {

// Largest i16 value, used as the "no real limit" bound. Bounds written as -kAny16 - 1 reach
// -32768, so the whole i16 range passes Validate, and AfterAccept then narrows some of these
// settings.
constexpr f64 kAny16 = 32767;
// Dialog 129: the warning shown while width x height is more than the memory allows.
constexpr i16 kDisplayWarningItem = 12;

// Ties a dialog item to a live setting. The pointer loses its static type here, so p.type, derived
// from T, is what later tells the settings table how to read and write through addr. The item
// keeps the address and not a copy, so the setting must outlive the definition.
template <class T>
PrefItem Bound(i16 item, PrefBind bind, const char *name, const char *label, T *addr) {
    PrefItem p;
    p.item = item;
    p.bind = bind;
    p.setting = name;
    p.label = label;
    p.addr = addr;
    p.type = static_cast<u8>(SettingTypeOf<T>());
    return p;
}
template <class T> PrefItem Check(i16 item, const char *name, const char *label, T *addr) {
    return Bound(item, PrefBind::Check, name, label, addr);
}
// The bounds lo and hi are in the units the user types, because Validate compares before
// AcceptItems divides by scale. With hi 10000 and scale 2, the largest stored value is 5000. A
// decimals of 0 makes FormatValue cut the fraction off.
template <class T>
PrefItem Number(i16 item, const char *name, const char *label, T *addr, f64 lo, f64 hi,
                int decimals = 0, f64 scale = 1) {
    PrefItem p = Bound(item, PrefBind::Number, name, label, addr);
    p.lo = lo;
    p.hi = hi;
    p.decimals = decimals;
    p.scale = scale;
    return p;
}
// A radio group: items first..first + count - 1 set the setting to item - first.
template <class T>
void Radios(std::vector<PrefItem> &v, i16 first, int count, const char *name, T *addr,
            const std::vector<const char *> &labels) {
    // labels needs at least count entries, since it is indexed without a check.
    for (int k = 0; k < count; ++k) {
        PrefItem p = Bound(static_cast<i16>(first + k), PrefBind::Radio, name, labels[k], addr);
        // The shared first number is what makes these items one group: RunPrefsDialog collects
        // them by it, and the stored value is item - first. In a group starting at 5, item 7
        // stores 2.
        p.first = first;
        v.push_back(p);
    }
}
PrefItem Colour(i16 item, const char *name, const char *label, RGBColor *addr) {
    return Bound(item, PrefBind::Colour, name, label, addr);
}

// The setting of an item as the settings table reads and writes numbers.
SettingDef AsSetting(const PrefItem &p) {
    // Only the type and the address are filled in; the other fields stay zero-initialized.
    SettingDef d{};
    d.type = static_cast<SettingType>(p.type);
    d.addr = p.addr;
    return d;
}

f64 ReadNumber(const PrefItem &p) {
    return GetSettingNumber(AsSetting(p));
}

void WriteNumber(const PrefItem &p, f64 v) {
    SetSettingNumber(AsSetting(p), v);
}

// Every type but F32 and F64 counts as an integer, so a new floating-point setting type has to be
// added here or its fields will refuse fractions.
bool IsInteger(const PrefItem &p) {
    const auto t = static_cast<SettingType>(p.type);
    return t != SettingType::F32 && t != SettingType::F64;
}

PrefsDialogDef Def(i16 number, const char *title, std::vector<PrefItem> items) {
    PrefsDialogDef d;
    d.number = number;
    d.title = title;
    d.items = std::move(items);
    return d;
}

// Builds all dialogs afresh, with items pointing at the live settings. Bound item numbers start at
// 4 or later because TemplateOf gives 1 to OK, 2 to Cancel and 3 to the heading. The order within
// a list sets the place on screen and the item number does not.
std::vector<PrefsDialogDef> BuildDefs() {
    std::vector<PrefsDialogDef> defs;
    {
        // The bounds here are wide on purpose of later correction: AfterAccept replaces small
        // widths, makes the height positive, clamps the view angle and caps the dot densities. The
        // slab setting holds half the thickness, hence scale 2: a stored 7.5 is shown as 15.000.
        std::vector<PrefItem> v = {
            Number(4, "RenderW", "Width (pixels)", &RenderW, -kAny16 - 1, kAny16),
            Number(5, "RenderH", "Height (pixels)", &RenderH, -kAny16 - 1, kAny16),
            Number(6, "gViewAngle", "View angle (degrees)", &gViewAngle, -kAny16, kAny16),
            Number(7, "slabRangeDiv2", "Slab thickness (A)", &slabRangeDiv2, 0, 10000, 3, 2),
            Number(8, "gAutoDisplayAroundCutoff", "Display around cut-off (A)",
                   &gAutoDisplayAroundCutoff, 0, 10000, 3),
            Number(9, "gDotDensity", "Van der Waals dot density", &gDotDensity, 1, kAny16),
            Number(10, "gSurfDotDensity", "Surface dot density", &gSurfDotDensity, 1, kAny16),
            Check(11, "Constrain", "Keep proportions", &Constrain),
        };
        defs.push_back(Def(129, "Display", std::move(v)));
    }
    defs.push_back(Def(
        133, "Real Time Display",
        {
            Number(5, "gDrawMaxLines", "Lines drawn while moving", &gDrawMaxLines, 1, 100000000),
            Number(6, "gLiveDrawIncrement", "Draw every n-th group", &gLiveDrawIncrement,
                   -kAny16 - 1, kAny16),
            Check(7, "gLiveDrawHydrogens", "Hydrogens", &gLiveDrawHydrogens),
            Check(8, "gLiveDrawSidechains", "Side chains", &gLiveDrawSidechains),
            Check(9, "gLiveDrawStereoPairs", "Stereo pairs", &gLiveDrawStereoPairs),
            Check(10, "gRealTimeDrawEDM", "Density maps", &gRealTimeDrawEDM),
            Check(11, "gAllowDirect2Screen", "Direct to screen", &gAllowDirect2Screen),
            Check(12, "gRealTimeDrawHbonds", "H-bonds", &gRealTimeDrawHbonds),
            Check(13, "gRealTimeDrawLabels", "Labels", &gRealTimeDrawLabels),
            Check(14, "gRecomputeHbondsInRealTime", "Recompute H-bonds while moving",
                  &gRecomputeHbondsInRealTime),
        }));
    {
        // Bound to the same setting as item 9 of dialog 133. Both dialogs read it when they open,
        // so they agree without further work.
        std::vector<PrefItem> v = {Check(4, "gLiveDrawStereoPairs",
                                         "Draw stereo pairs while moving", &gLiveDrawStereoPairs)};
        // Items 5 to 8 store 0 to 3.
        Radios(
            v, 5, 4, "gStereoTypePrefs", &gStereoTypePrefs,
            {"Side by side", "Hardware, above and below", "Hardware, quad-buffered", "Anaglyph"});
        v.push_back(Number(9, "RotAngle", "Pair rotation (degrees)", &RotAngle, -180, 180, 3));
        v.push_back(Number(10, "StereoDist", "Pair separation (pixels)", &StereoDist, -4000, 4000));
        v.push_back(Check(11, "gStrictStereoPairsSeparation", "Strict separation",
                          &gStrictStereoPairsSeparation));
        v.push_back(Number(12, "gRotAngle_HWstereo", "Hardware stereo rotation (degrees)",
                           &gRotAngle_HWstereo, -180, 180, 3));
        v.push_back(Number(13, "gGlStereoVertOffset", "Hardware stereo vertical offset",
                           &gGlStereoVertOffset, -4000, 4000));
        // In this dialog the label is also the prompt of the color picker, see OnItem.
        v.push_back(Colour(14, "gRGBStereoLeftColor", "for left eye", &gRGBStereoLeftColor));
        v.push_back(Colour(15, "gRGBStereoRightColor", "for right eye", &gRGBStereoRightColor));
        defs.push_back(Def(136, "Stereo Display", std::move(v)));
    }
    {
        std::vector<PrefItem> v = {
            Number(9, "gLabelTextSize", "Label size (points)", &gLabelTextSize, 1, 72),
            Colour(10, "gLabelColor", "Label color", &gLabelColor)};
        // Items 13 to 19 store 0 to 6. The unbound numbers around them, such as 11, 12, 20 and 21,
        // become empty static texts in the template.
        Radios(v, 13, 7, "gLabelType", &gLabelType,
               {"Style 0", "Style 1", "Style 2", "Style 3", "Style 4", "Style 5", "Style 6"});
        v.push_back(Number(22, "gDistanceTextSize", "Distance label size (points)",
                           &gDistanceTextSize, 1, 72));
        // Validate lets large values through here; AfterAccept turns anything from 4 up into 3.
        v.push_back(Number(24, "gNbDecimals", "Distance decimals", &gNbDecimals, 0, kAny16));
        v.push_back(Colour(25, "gDistanceColor", "Distance color", &gDistanceColor));
        defs.push_back(Def(137, "Labels", std::move(v)));
    }
    {
        // Both tables hold 18 entries and are sized by kNamedColorCount. If that constant grows,
        // add entries here too, or the new ones will be null pointers.
        static const char *const kNames[kNamedColorCount] = {
            "gRGBColor[0]",  "gRGBColor[1]",  "gRGBColor[2]",  "gRGBColor[3]",  "gRGBColor[4]",
            "gRGBColor[5]",  "gRGBColor[6]",  "gRGBColor[7]",  "gRGBColor[8]",  "gRGBColor[9]",
            "gRGBColor[10]", "gRGBColor[11]", "gRGBColor[12]", "gRGBColor[13]", "gRGBColor[14]",
            "gRGBColor[15]", "gRGBColor[16]", "gRGBColor[17]"};
        static const char *const kLabels[kNamedColorCount] = {
            "Color 0",  "Color 1",  "Color 2",  "Color 3",  "Color 4",  "Color 5",
            "Color 6",  "Color 7",  "Color 8",  "Color 9",  "Color 10", "Color 11",
            "Color 12", "Color 13", "Color 14", "Color 15", "Color 16", "Color 17"};
        std::vector<PrefItem> v;
        // Color k belongs to item 6 + k, so color 17 is item 23. The background below uses 28,
        // which the loop must not reach.
        for (int k = 0; k < kNamedColorCount; ++k)
            v.push_back(Colour(static_cast<i16>(6 + k), kNames[k], kLabels[k], &gRGBColor[k]));
        // The same setting is bound in dialog 130. ApplyColour recognizes it by address, so a
        // change from either dialog recolors the groups.
        v.push_back(Colour(28, "Q3DbgColor", "Background", &Q3DbgColor));
        defs.push_back(Def(145, "Colors", std::move(v)));
    }
    defs.push_back(
        Def(161, "Rock and Roll",
            {
                Number(6, "gRockTotalRot", "Total swing (degrees)", &gRockTotalRot, 0, 360, 3),
                Number(7, "gRockStep", "Step (degrees)", &gRockStep, 0, 360, 3),
                Number(8, "gRockAndRollFrameDelay", "Frame delay (ms)", &gRockAndRollFrameDelay, 0,
                       60000),
                Check(9, "gAllowReverseRock", "Swing back and forth", &gAllowReverseRock),
            }));
    {
        // The space-fill smoothness is held to 1..13 by its bounds, and a larger entry is refused.
        // Bond and atom smoothness accept larger entries, which AfterAccept silently lowers to 13.
        std::vector<PrefItem> v = {
            Number(4, "Q3DbondRadius", "Bond radius (A)", &Q3DbondRadius, 0, 100, 3),
            Number(5, "Q3DhbondRadius", "H-bond radius (A)", &Q3DhbondRadius, 0, 100, 3),
            Number(6, "Q3DbondSmoothness", "Bond smoothness", &Q3DbondSmoothness, 1, kAny16),
            Number(7, "Q3DatomRadius", "Atom radius (A)", &Q3DatomRadius, 0, 100, 3),
            Number(8, "Q3DatomSmoothness", "Atom smoothness", &Q3DatomSmoothness, 1, kAny16),
            Number(9, "Q3DspacefillAtomSmoothness", "Space-fill smoothness",
                   &Q3DspacefillAtomSmoothness, 1, 13),
            Check(10, "Q3DshowAtomsJoiningbonds", "Show atoms joining bonds",
                  &Q3DshowAtomsJoiningbonds),
            Check(11, "Q3DkeepAtomProportions", "Keep atom proportions", &Q3DkeepAtomProportions),
            Colour(12, "Q3DbgColor", "New Background", &Q3DbgColor)};
        Radios(v, 13, 3, "Q3DviewKind", &Q3DviewKind, {"Left eye", "Centre", "Right eye"});
        v.push_back(
            Check(16, "gQ3DStaySolidInMotion", "Stay solid in motion", &gQ3DStaySolidInMotion));
        v.push_back(Check(17, "Q3DuseMeshes", "Use meshes", &Q3DuseMeshes));
        v.push_back(Check(18, "gDottedPOV_HBond", "Dotted H-bonds", &gDottedPOV_HBond));
        // Any i16 value is accepted, but AfterAccept raises everything below 100 to 100.
        v.push_back(Number(35, "Q3D_CArelativesize", "CA relative size (%)", &Q3D_CArelativesize,
                           -kAny16 - 1, kAny16));
        v.push_back(
            Check(38, "gAtomsSameColorAsBond", "Atoms same color as bond", &gAtomsSameColorAsBond));
        v.push_back(Check(39, "gCarbonAtomsSameColorAsBond", "Carbons same color as bond",
                          &gCarbonAtomsSameColorAsBond));
        v.push_back(Number(40, "gLineWidth", "Line width", &gLineWidth, 0.1, 20, 3));
        defs.push_back(Def(130, "3D Rendering", std::move(v)));
    }
    {
        // These six tables are indexed by the light number and must stay parallel to the three
        // lights of the loop below.
        static const char *const kOn[3] = {"Q3myPointLight[0].on", "Q3myPointLight[1].on",
                                           "Q3myPointLight[2].on"};
        static const char *const kX[3] = {"Q3myPointLight[0].x", "Q3myPointLight[1].x",
                                          "Q3myPointLight[2].x"};
        static const char *const kY[3] = {"Q3myPointLight[0].y", "Q3myPointLight[1].y",
                                          "Q3myPointLight[2].y"};
        static const char *const kZ[3] = {"Q3myPointLight[0].z", "Q3myPointLight[1].z",
                                          "Q3myPointLight[2].z"};
        static const char *const kI[3] = {"Q3myPointLight[0].intensity",
                                          "Q3myPointLight[1].intensity",
                                          "Q3myPointLight[2].intensity"};
        static const char *const kS[3] = {"Q3myPointLight[0].second", "Q3myPointLight[1].second",
                                          "Q3myPointLight[2].second"};
        std::vector<PrefItem> v;
        for (int k = 0; k < 3; ++k) {
            // A reference into the global array, so the addresses taken from it stay valid after
            // the loop.
            LightSource &l = Q3myPointLight[k];
            // Each light has a block of nine item numbers and uses the first six: light 0 takes 4
            // to 9, light 1 takes 13 to 18 and light 2 takes 22 to 27. The numbers between the
            // blocks remain empty texts.
            const i16 b = static_cast<i16>(9 * k);
            v.push_back(Check(static_cast<i16>(4 + b), kOn[k], "Light on", &l.on));
            v.push_back(Number(static_cast<i16>(5 + b), kX[k], "Light x", &l.x, -1e6, 1e6, 3));
            v.push_back(Number(static_cast<i16>(6 + b), kY[k], "Light y", &l.y, -1e6, 1e6, 3));
            v.push_back(Number(static_cast<i16>(7 + b), kZ[k], "Light z", &l.z, -1e6, 1e6, 3));
            v.push_back(
                Number(static_cast<i16>(8 + b), kI[k], "Light intensity", &l.intensity, 0, 100, 3));
            v.push_back(Check(static_cast<i16>(9 + b), kS[k], "Second switch", &l.second));
        }
        defs.push_back(Def(134, "3D Lights", std::move(v)));
    }
    {
        // Ribbons_Prefs must point to a valid record before any dialog is built, not just this
        // one, because BuildDefs makes all definitions on each call. The items keep addresses
        // inside that record, so it must not be replaced while the dialog runs.
        RibbonPrefs &r = *Ribbons_Prefs;
        static const char *const kCol[9] = {
            "Ribbons_Prefs.colour[0]", "Ribbons_Prefs.colour[1]", "Ribbons_Prefs.colour[2]",
            "Ribbons_Prefs.colour[3]", "Ribbons_Prefs.colour[4]", "Ribbons_Prefs.colour[5]",
            "Ribbons_Prefs.colour[6]", "Ribbons_Prefs.colour[7]", "Ribbons_Prefs.colour[8]"};
        static const char *const kDim[10] = {
            "Ribbons_Prefs.dimension[0]", "Ribbons_Prefs.dimension[1]",
            "Ribbons_Prefs.dimension[2]", "Ribbons_Prefs.dimension[3]",
            "Ribbons_Prefs.dimension[4]", "Ribbons_Prefs.dimension[5]",
            "Ribbons_Prefs.dimension[6]", "Ribbons_Prefs.dimension[7]",
            "Ribbons_Prefs.dimension[8]", "Ribbons_Prefs.dimension[9]"};
        static const char *const kSw[16] = {
            "Ribbons_Prefs.switch[0]",  "Ribbons_Prefs.switch[1]",  "Ribbons_Prefs.switch[2]",
            "Ribbons_Prefs.switch[3]",  "Ribbons_Prefs.switch[4]",  "Ribbons_Prefs.switch[5]",
            "Ribbons_Prefs.switch[6]",  "Ribbons_Prefs.switch[7]",  "Ribbons_Prefs.switch[8]",
            "Ribbons_Prefs.switch[9]",  "Ribbons_Prefs.switch[10]", "Ribbons_Prefs.switch[11]",
            "Ribbons_Prefs.switch[12]", "Ribbons_Prefs.switch[13]", "Ribbons_Prefs.switch[14]",
            "Ribbons_Prefs.switch[15]"};
        std::vector<PrefItem> v;
        // Item number and array index are passed separately because the dialog does not follow the
        // order of the dimension array: item 10 shows dimension 4, item 72 dimension 2.
        auto dim = [&](i16 item, int d) {
            v.push_back(
                Number(item, kDim[d], "Ribbon dimension", &RibbonDimension(r, d), 0, 1000, 3));
        };
        auto sw = [&](i16 item, int s) {
            v.push_back(Check(item, kSw[s], "Ribbon switch", &RibbonSwitch(r, s)));
        };
        v.push_back(
            Number(5, "Ribbons_Prefs.count[1]", "Ribbon lines", &RibbonCount(r, 1), 0, 65535));
        v.push_back(Number(6, "Ribbons_Prefs.count[2]", "Ribbon lines while moving",
                           &RibbonCount(r, 2), 0, 65535));
        // The calls below run in display order, mixing switches, dimensions and radio groups;
        // moving one moves its control in the window.
        sw(7, 0);
        dim(8, 0);
        dim(9, 1);
        dim(10, 4);
        dim(11, 5);
        dim(12, 8);
        dim(13, 9);
        sw(14, 7);
        sw(15, 8);
        sw(16, 9);
        sw(17, 2);
        // Shared by three radio groups, items 18 to 21, 26 to 29 and 33 to 36, each storing 0 to
        // 3. The order of the names therefore defines the stored value for all three.
        const std::vector<const char *> shapes = {"Rectangle", "Tunnel", "Round", "Reverse tunnel"};
        Radios(v, 18, 4, "Ribbons_Prefs.count[3]", &RibbonCount(r, 3), shapes);
        sw(22, 10);
        sw(23, 11);
        sw(24, 12);
        sw(25, 3);
        Radios(v, 26, 4, "Ribbons_Prefs.count[4]", &RibbonCount(r, 4), shapes);
        sw(30, 13);
        sw(31, 14);
        sw(32, 15);
        Radios(v, 33, 4, "Ribbons_Prefs.count[5]", &RibbonCount(r, 5), shapes);
        // Colors 0 to 8 sit at items 63 to 71.
        for (int c = 0; c < 9; ++c)
            v.push_back(Colour(static_cast<i16>(63 + c), kCol[c], "Choose a new color",
                               &RibbonColour(r, c)));
        dim(72, 2);
        dim(73, 3);
        dim(74, 6);
        dim(75, 7);
        sw(83, 1);
        v.push_back(
            Number(85, "Ribbons_Prefs.count[0]", "Path subdivision", &RibbonCount(r, 0), 1, 100));
        defs.push_back(Def(147, "Ribbons", std::move(v)));
    }
    {
        // Item 7 shares its setting with item 8 of dialog 149.
        std::vector<PrefItem> v = {
            Check(4, "gShowDepthChange", "Show depth change", &gShowDepthChange),
            Check(5, "gShowSplashScreen", "Show splash screen", &gShowSplashScreen),
            Check(6, "gAutoWindowSize", "Automatic window size", &gAutoWindowSize),
            Check(7, "gLoadProtPrefs.sharedLoadOption", "Shared loading option",
                  &gLoadProtPrefs.sharedLoadOption),
        };
        // Built with Bound and not Check, because a check box would overwrite the whole setting
        // with 0 or 1. As a Bit item only the lowest bit changes and the other bits of
        // gLoadPdbAlert survive.
        PrefItem log =
            Bound(8, PrefBind::Bit, "gLoadPdbAlert", "Open the load log", &gLoadPdbAlert);
        log.bit = 0x1;
        v.push_back(log);
        v.push_back(Check(9, "gShowConnectAlert", "Connection alert", &gShowConnectAlert));
        v.push_back(
            Check(10, "gShowTreatedAsHETATMAlert", "HETATM alert", &gShowTreatedAsHETATMAlert));
        v.push_back(Check(11, "gShowSidechainAlert", "Side-chain alert", &gShowSidechainAlert));
        v.push_back(
            Check(12, "gReconstructSidechain", "Reconstruct side chains", &gReconstructSidechain));
        v.push_back(Check(13, "gBfactorMinMaxPrefs", "B-factor min/max", &gBfactorMinMaxPrefs));
        v.push_back(Check(14, "gRMSMinMaxPrefs", "RMS min/max", &gRMSMinMaxPrefs));
        v.push_back(Number(15, "gConncetionThreahold", "Connection threshold (A)",
                           &gConncetionThreahold, 0, 100, 3));
        v.push_back(Check(16, "gCheckAndReconnects", "Check and reconnect", &gCheckAndReconnects));
        defs.push_back(Def(131, "General", std::move(v)));
    }
    {
        LoadProtPrefs &l = gLoadProtPrefs;
        std::vector<PrefItem> v = {
            Check(7, "gLoadProtPrefs.assignSS", "Assign secondary structure", &l.assignSS),
            Check(8, "gLoadProtPrefs.sharedLoadOption", "Shared loading option",
                  &l.sharedLoadOption),
            Check(9, "gLoadProtPrefs.alignToReference", "Align to reference", &l.alignToReference),
            Check(10, "gLoadProtPrefs.structuralAlignment", "Structural alignment",
                  &l.structuralAlignment),
            Check(11, "gLoadProtPrefs.threadingEnergy", "Threading energy", &l.threadingEnergy)};
        // Items 12 to 15 store 0 to 3. Number 16 is bound to nothing and separates this group from
        // the next, where items 17 to 21 store 0 to 4.
        Radios(v, 12, 4, "gLoadProtPrefs.display", &l.display,
               {"CA trace", "Backbone", "Backbone and side chains", "Ribbon"});
        Radios(v, 17, 5, "gLoadProtPrefs.colouring", &l.colouring,
               {"No colouring", "Secondary structure", "B-factor", "Threading energy", "RMS"});
        v.push_back(Check(22, "gLoadProtPrefs.keepOwnAttributes", "Keep own attributes",
                          &l.keepOwnAttributes));
        v.push_back(Check(23, "gLoadProtPrefs.skipWaters", "Skip waters", &l.skipWaters));
        v.push_back(Check(24, "gLoadProtPrefs.showHydrogens", "Show hydrogens", &l.showHydrogens));
        v.push_back(Check(25, "gLoadProtPrefs.showWaters", "Show waters", &l.showWaters));
        defs.push_back(Def(149, "Loading Protein", std::move(v)));
    }
    {
        static const char *const kNames[8] = {"HbondParams[0]", "HbondParams[1]", "HbondParams[2]",
                                              "HbondParams[3]", "HbondParams[4]", "HbondParams[5]",
                                              "HbondParams[6]", "HbondParams[7]"};
        static const char *const kLabels[8] = {"Shortest H-acceptor distance",
                                               "Longest H-acceptor distance",
                                               "Weak bond distance tolerance",
                                               "Weak bond angle tolerance",
                                               "Clash distance",
                                               "Smallest angle",
                                               "Donor-acceptor limit",
                                               "Donor-acceptor tolerance"};
        std::vector<PrefItem> v;
        // Parameter k is item 4 + k. Distances and angles share one range, so 0 to 360 is chosen
        // to fit the angles.
        for (int k = 0; k < 8; ++k)
            v.push_back(
                Number(static_cast<i16>(4 + k), kNames[k], kLabels[k], &HbondParams[k], 0, 360, 3));
        defs.push_back(Def(128, "H-Bond Detection Parameters", std::move(v)));
    }
    defs.push_back(Def(140, "Ramachandran",
                       {
                           Check(6, "gRachaBlackBg", "Black background", &gRachaBlackBg),
                           Check(7, "gRamaIgnoreGly", "Ignore glycines", &gRamaIgnoreGly),
                           Check(8, "gRamaIgnorePro", "Ignore prolines", &gRamaIgnorePro),
                           Check(9, "gRamaSaveWhiteBG", "Save on white", &gRamaSaveWhiteBG),
                       }));
    return defs;
}

// Maps a binding to the control that shows it. A Bit looks just like a Check; the two differ only
// in how InitItems and AcceptItems treat the stored value.
u16 ItemKindOf(PrefBind b) {
    switch (b) {
    case PrefBind::Check:
    case PrefBind::Bit:
        return kCheckBoxDialogItem;
    case PrefBind::Number:
        return kEditTextDialogItem;
    case PrefBind::Radio:
        return kRadioButtonDialogItem;
    case PrefBind::Colour:
        return kButtonDialogItem;
    }
    return kStaticTextDialogItem;
}

// The template: the bound items at their numbers, in rows of two columns of 320 pixels (an
// edit text with its label beside it, appended after the bound items); the numbers no item
// binds are empty static texts.
DialogSpec TemplateOf(const PrefsDialogDef &def) {
    // Starting at 3 guarantees the slots of OK, Cancel and the heading, which are written below
    // without a check.
    i16 last = 3;
    for (const PrefItem &p : def.items)
        last = std::max(last, p.item);
    // Dialog 129 has an item of its own after its bound ones: 12, the memory warning (the
    // first label would take its number, and the warning would hide it).
    if (def.number == 129) last = std::max<i16>(last, kDisplayWarningItem);
    DialogSpec spec;
    spec.number = def.number;
    spec.title = def.title;
    // Item n lives at index n - 1. Filling every slot first keeps the numbering intact where a
    // dialog skips numbers.
    spec.items.assign(static_cast<size_t>(last),
                      DialogItemAt(kStaticTextDialogItem, 0, 0, 0, "", 0));
    // One row more than half the items, so two columns always suffice. Eight items give 9 / 2 + 1
    // = 5 rows: five on the left, three on the right. Four items give 3, raised to 4, and fit in
    // one column.
    const int perColumn = (static_cast<int>(def.items.size()) + 1) / 2 + 1;
    const int rows = std::max(perColumn, 4);
    // Labels are collected apart and appended at the end. Adding them to spec.items inside the
    // loop would shift no bound number but could reallocate the vector under the reference it.
    std::vector<DialogItemSpec> labels;
    int k = 0;
    for (const PrefItem &p : def.items) {
        // The seventh item of a five-row dialog has k = 6, so column 1 and row 1: left 345, top
        // 64.
        const i16 left = static_cast<i16>(15 + 330 * (k / rows));
        const i16 top = static_cast<i16>(40 + 24 * (k % rows));
        ++k;
        DialogItemSpec &it = spec.items[static_cast<size_t>(p.item - 1)];
        // A number field needs two controls in the space of one: a label 220 wide and, 225 to the
        // right, the edit text that carries the bound number. Other kinds show their label
        // themselves.
        if (p.bind == PrefBind::Number) {
            labels.push_back(DialogItemAt(kStaticTextDialogItem, left, top, 220, p.label.c_str()));
            it = DialogItemAt(kEditTextDialogItem, static_cast<i16>(left + 225), top, 90, "");
        } else {
            it = DialogItemAt(ItemKindOf(p.bind), left, top, 310, p.label.c_str());
        }
    }
    // After the loop k is the number of items, so k > rows means the second column is in use.
    const i16 width = static_cast<i16>(k > rows ? 680 : 350);
    const i16 height = static_cast<i16>(40 + 24 * rows + 50);
    spec.items[0] = DialogItemAt(kButtonDialogItem, static_cast<i16>(width - 90),
                                 static_cast<i16>(height - 35), 75, "OK");
    spec.items[1] = DialogItemAt(kButtonDialogItem, static_cast<i16>(width - 180),
                                 static_cast<i16>(height - 35), 75, "Cancel");
    // The heading is written only if no bound item has put a text in slot 3. For dialog 129
    // InitItems later replaces it with DisplayDialogHeading.
    if (spec.items[2].text.empty())
        spec.items[2] = DialogItemAt(kStaticTextDialogItem, 15, 10, static_cast<i16>(width - 30),
                                     (def.title + ":").c_str());
    // The warning shares the bottom row with the buttons. At width 680 it spans 15 to 495 and
    // Cancel begins at 500, so the two do not overlap.
    if (def.number == 129)
        spec.items[kDisplayWarningItem - 1] =
            DialogItemAt(kStaticTextDialogItem, 15, static_cast<i16>(height - 35),
                         static_cast<i16>(width - 200), "");
    // In dialog 129 there are twelve slots before this, so the first label becomes item 13 and
    // leaves 12 to the warning.
    spec.items.insert(spec.items.end(), labels.begin(), labels.end());
    spec.width = width;
    spec.height = height;
    return spec;
}

// The dialog that runs now and its working copies of the colours.
const PrefsDialogDef *gRunning = nullptr;
// Keyed by item number. Picked colors wait here and reach the settings only through AcceptItems,
// so leaving the dialog without accepting changes nothing.
std::map<i16, RGBColor> gWorkColour;
// Pixel limit for the warning of dialog 129. RenderDXF_Dialog sets it before the dialog runs.
i32 gMaxPixels = 0;
// Comparing the fields with these tells OnItem which of the two was edited.
i32 gLastW = 0, gLastH = 0; // dialog 129: the width and height last seen
// The proportions are always taken from these opening values, so repeated edits do not pile up
// rounding losses.
i32 gOpenW = 0, gOpenH = 0; // dialog 129: the settings when it opened

// Turns the stored value into the text of the field, multiplied by scale; AcceptItems does the
// reverse. Without decimals the value is truncated toward zero and not rounded, so 2.7 shows as 2.
std::string FormatValue(const PrefItem &p) {
    const f64 v = ReadNumber(p) * p.scale;
    if (p.decimals > 0) return FormatFixed(v, p.decimals);
    return std::to_string(static_cast<long long>(std::trunc(v)));
}

// Loads the controls from the live settings. It works on gRunning, which RunPrefsDialog must have
// set before the dialog starts.
void InitItems(DialogRef d) {
    // Item numbers repeat between dialogs, so a color left from an earlier one could otherwise be
    // taken for this one's.
    gWorkColour.clear();
    for (const PrefItem &p : gRunning->items) {
        switch (p.bind) {
        case PrefBind::Check:
            // Any non-zero value shows as checked, and accepting the dialog then stores it as 1.
            SetDlgCtl(d, p.item, ReadNumber(p) != 0 ? 1 : 0);
            break;
        case PrefBind::Bit:
            SetDlgCtl(d, p.item, (static_cast<u32>(ReadNumber(p)) & p.bit) ? 1 : 0);
            break;
        case PrefBind::Number:
            SetDialogItemText(d, p.item, FormatValue(p));
            break;
        case PrefBind::Radio:
            // A stored value outside the group selects no button. AcceptItems then writes nothing
            // for the group unless the user picks one, so the odd value is kept.
            SetDlgCtl(d, p.item, ReadNumber(p) == p.item - p.first ? 1 : 0);
            break;
        case PrefBind::Colour:
            // The cast holds because Colour items are created only from an RGBColor pointer.
            gWorkColour[p.item] = *static_cast<RGBColor *>(p.addr);
            break;
        }
    }
    if (gRunning->number == 129) {
        // Last and opening sizes start equal to the settings, so the first call of OnItem sees a
        // difference only if a field was really changed.
        gLastW = gOpenW = RenderW;
        gLastH = gOpenH = RenderH;
        SetDialogItemText(d, 3, DisplayDialogHeading());
        SetDialogItemText(d, kDisplayWarningItem, "Too large for the memory available");
        // Hidden at the start; OnItem shows or hides it by the size typed.
        ShowDialogItem(d, kDisplayWarningItem, false);
    }
}

// Returns null for items without a binding, such as OK, Cancel, the heading and the appended
// labels. Callers have to test for that.
const PrefItem *Binding(i16 item) {
    for (const PrefItem &p : gRunning->items)
        if (p.item == item) return &p;
    return nullptr;
}

// Reacts to an item while the dialog is open. It changes only controls and working values; the
// settings themselves wait for AcceptItems.
void OnItem(DialogRef d, i16 item) {
    const PrefItem *p = Binding(item);
    if (p && p->bind == PrefBind::Colour) {
        // The picker writes to a separate variable, so the working color is replaced only when
        // GetColor reports success.
        RGBColor out{};
        const std::string prompt =
            gRunning->number == 145 || gRunning->number == 137 || gRunning->number == 147
                ? std::string("Choose a new color")
                : p->label;
        if (GetColor(ColorPickerPlace(), prompt, gWorkColour[item], &out)) gWorkColour[item] = out;
    }
    // Turning hydrogens on also turns side chains on. Turning them off leaves item 8 alone, and
    // side chains can still be switched off by themselves.
    if (gRunning->number == 133 && item == 7 && GetDlgCtl(d, 7)) SetDlgCtl(d, 8, 1);
    if (gRunning->number == 129) {
        f64 w = 0, h = 0;
        // Parsing fails while a field is empty or half typed, for example a lone minus sign. The
        // size logic is then skipped and the last good values stay.
        const bool okW = ParsePrefNumber(GetDialogItemText(d, 4), true, &w);
        const bool okH = ParsePrefNumber(GetDialogItemText(d, 5), true, &h);
        // The opening sizes are the divisors below, so a zero in either switches the proportions
        // off.
        if (GetDlgCtl(d, 11) && okW && okH && gOpenW != 0 && gOpenH != 0) {
            // The width is tested first and wins if both fields differ. Opened at 800 x 600, a
            // width of 400 gives 600 * 400 / 800 = 300 as the height; a typed height works the
            // other way round.
            if (static_cast<i32>(w) != gLastW) {
                h = std::trunc(static_cast<f64>(gOpenH) * w / gOpenW);
                SetDialogItemText(d, 5, std::to_string(static_cast<i32>(h)));
            } else if (static_cast<i32>(h) != gLastH) {
                w = std::trunc(static_cast<f64>(gOpenW) * h / gOpenH);
                SetDialogItemText(d, 4, std::to_string(static_cast<i32>(w)));
            }
        }
        if (okW && okH) {
            // Both values are recorded, including the one just computed. Otherwise the next call
            // would take the computed field for an edit by the user and recalculate the other.
            gLastW = static_cast<i32>(w);
            gLastH = static_cast<i32>(h);
            // The product is formed in f64, so large sizes cannot overflow an i32. A size exactly
            // at the limit gives no warning, and the warning does not stop the dialog from being
            // accepted, since Validate ignores it.
            ShowDialogItem(d, kDisplayWarningItem, w * h > static_cast<f64>(gMaxPixels));
        }
    }
}

// Checks the number fields in list order and stops at the first bad one, with a message and its
// text selected for retyping. Nothing is stored here, so a refused dialog leaves all settings as
// they were.
bool Validate(DialogRef d) {
    for (const PrefItem &p : gRunning->items) {
        if (p.bind != PrefBind::Number) continue;
        f64 v = 0;
        // A scaled field takes fractions even for an integer setting, because the typed value is
        // divided before it is stored. AcceptItems must parse with the same condition.
        const bool integer = IsInteger(p) && p.scale == 1;
        // The range test relies on the parse coming first: v has the typed value only if
        // ParsePrefNumber succeeded. Both bounds are themselves allowed.
        if (!ParsePrefNumber(GetDialogItemText(d, p.item), integer, &v) || v < p.lo || v > p.hi) {
            const std::string msg =
                "\"" + p.label + "\" needs " +
                (integer ? std::string("a whole number") : std::string("a number")) + " from " +
                FormatFixed(p.lo, integer ? 0 : 3) + " to " + FormatFixed(p.hi, integer ? 0 : 3) +
                ".";
            ShowMessage(msg.c_str(), 0);
            SelectDialogItemText(d, p.item, 0, 32767);
            return false;
        }
    }
    return true;
}

// Dialog-specific rules applied after the items are stored.
void AfterAccept(DialogRef d) {
    // Corrects values that passed Validate but do not fit together or are outside the useful
    // range. These corrections are mostly silent, so a stored value may differ from the typed one.
    switch (gRunning->number) {
    case 129:
        // A width below 200, negative ones included, becomes 432. With proportions kept and an
        // opening size of 800 x 600 the height becomes 600 * 432 / 800 = 324; without them the
        // typed height stays. The fields are updated to show the result.
        if (RenderW < 200) {
            if (Constrain && gOpenW != 0)
                RenderH = static_cast<i16>(std::trunc(static_cast<f64>(gOpenH) * 432 / gOpenW));
            RenderW = 432;
            SetDialogItemText(d, 4, "432");
            SetDialogItemText(d, 5, std::to_string(RenderH));
        }
        // A negative height is accepted by Validate and made positive here, after the width rule
        // may have recomputed it.
        RenderH = static_cast<i16>(std::abs(RenderH));
        gViewAngle = std::clamp(gViewAngle, 1.0, 179.0);
        gDotDensity = std::min<i16>(gDotDensity, 13);
        gSurfDotDensity = std::min<i16>(gSurfDotDensity, 13);
        // The slab limits are derived from its position and half thickness, so they must be
        // recomputed whenever slabRangeDiv2 may have changed. At position 10 with a half thickness
        // of 7.5 they are 2.5 and 17.5.
        slabMin = slabPos - slabRangeDiv2;
        slabMax = slabPos + slabRangeDiv2;
        UndoCode = 0;
        RedoCode = 0;
        break;
    case 133:
        // The increment is a step through the groups, so zero and negative entries become 1, which
        // draws each group.
        if (gLiveDrawIncrement <= 0) gLiveDrawIncrement = 1;
        // The two options exclude each other, and direct drawing wins: labels are switched off and
        // the user is told.
        if (gRealTimeDrawLabels && gAllowDirect2Screen) {
            gRealTimeDrawLabels = 0;
            ShowMessage("Warning: impossible to Draw Labels in real time when 'Direct to "
                        "screen' option is enabled",
                        0);
        }
        // The cap applies only with direct drawing; otherwise the typed number of lines stands.
        if (gAllowDirect2Screen && gDrawMaxLines > 15000) gDrawMaxLines = 15000;
        break;
    case 137:
        if (gNbDecimals >= 4) gNbDecimals = 3;
        break;
    case 130:
        // Keeps the atom radius at least as large as the bond radius. A bond of 0.3 with an atom
        // of 0.2 gives both 0.3.
        Q3DatomRadius = std::max(Q3DatomRadius, Q3DbondRadius);
        Q3DatomSmoothness = std::min<i16>(Q3DatomSmoothness, 13);
        Q3DbondSmoothness = std::min<i16>(Q3DbondSmoothness, 13);
        if (Q3D_CArelativesize <= 99) Q3D_CArelativesize = 100;
        break;
    case 147: {
        RibbonPrefs &r = *Ribbons_Prefs;
        // Brings the strand count into 1..21. The count used while moving is capped in the same
        // way but may stay 0.
        if (r.strandCount > 21) r.strandCount = 21;
        if (r.strandCount == 0) r.strandCount = 1;
        if (r.strandCountMoving > 21) r.strandCountMoving = 21;
        break;
    }
    case 131:
        gReconstructSidechain = gReconstructSidechain ? 1 : 0;
        break;
    default:
        break;
    }
}

// The background and label colours keep what the groups show in them: the groups coloured
// with the old colour's index get the new one's.
void ApplyColour(const PrefItem &p, const RGBColor &now) {
    // A reference to the live setting, which still holds the old color until the last line. The
    // recoloring in between depends on that.
    RGBColor &setting = *static_cast<RGBColor *>(p.addr);
    // An unchanged color returns early, which spares the walk through all layers.
    if (std::memcmp(&setting, &now, sizeof now) == 0) return;
    if (p.addr == &Q3DbgColor) {
        // The old index has to be taken before the setting is overwritten, as it identifies the
        // groups to recolor.
        const u32 old = Color2Index(Q3DbgColor);
        // nbLayer is the index of the last layer and not a count, hence <= in the loops over
        // layers.
        for (i16 l = 0; l <= nbLayer; ++l)
            AdjustBGindexColor(l, now, old, 0);
    } else if (p.addr == &gLabelColor) {
        for (i16 l = 0; l <= nbLayer; ++l)
            AdjustLabelindexColor(l, now, gLabelColorIndex);
        // Updated only after the loop, because each layer is searched for the old index. Moving it
        // up would make the search look for the new color.
        gLabelColorIndex = Color2Index(now);
    }
    setting = now;
}

// Writes the controls to the settings. It counts on Validate having passed: the result of the
// parse is not looked at, and a field that failed would be stored as 0.
void AcceptItems(DialogRef d) {
    for (const PrefItem &p : gRunning->items) {
        switch (p.bind) {
        case PrefBind::Check:
            WriteNumber(p, GetDlgCtl(d, p.item) ? 1 : 0);
            break;
        case PrefBind::Bit: {
            // Reads the whole value, changes one bit and writes it back, so the other bits are
            // preserved.
            u32 v = static_cast<u32>(ReadNumber(p));
            v = GetDlgCtl(d, p.item) ? (v | p.bit) : (v & ~p.bit);
            WriteNumber(p, v);
            break;
        }
        case PrefBind::Number: {
            f64 v = 0;
            ParsePrefNumber(GetDialogItemText(d, p.item), IsInteger(p) && p.scale == 1, &v);
            // Undoes the scaling of FormatValue: a slab thickness typed as 15 is stored as 7.5.
            WriteNumber(p, v / p.scale);
            break;
        }
        case PrefBind::Radio:
            // Only the selected button writes. The others of the group are bound to the same
            // setting and would overwrite it if they did too.
            if (GetDlgCtl(d, p.item)) WriteNumber(p, p.item - p.first);
            break;
        case PrefBind::Colour:
            ApplyColour(p, gWorkColour[p.item]);
            break;
        }
    }
    // Must follow the loop, since its rules compare several settings that all need their new
    // values.
    AfterAccept(d);
    // Asks for a redraw after the stereo, colors, 3D rendering, labels and ribbons dialogs. The
    // flag is or-ed in so that requests already pending are kept.
    if (gRunning->number == 136 || gRunning->number == 145 || gRunning->number == 130 ||
        gRunning->number == 137 || gRunning->number == 147)
        gMustRedrawWindow |= kRedrawGraphic;
}

} // namespace

// Accepts a text only if all of it is one number, with blanks and tabs allowed around it. " 12 "
// gives 12, while "12.5" fails as an integer because parsing stops at the point. On failure *value
// is not touched.
bool ParsePrefNumber(const std::string &text, bool integer, f64 *value) {
    const char *s = text.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    if (!*s) return false;
    char *end = nullptr;
    f64 v = 0;
    if (integer) {
        // strtoll saturates on overflow, so an overlong entry becomes a huge number that the
        // callers' range check refuses.
        const long long n = std::strtoll(s, &end, 10);
        v = static_cast<f64>(n);
    } else {
        v = std::strtod(s, &end);
    }
    // No character was consumed, so the text does not begin with a number.
    if (end == s) return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Rejects trailing characters, and also "inf" and "nan", which strtod would accept. A NaN
    // would slip through the range test in Validate, as its comparisons are all false.
    if (*end || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

std::vector<PrefsDialogDef> PrefsDialogDefs() {
    return BuildDefs();
}

// The pointer leads into a static list that the next call rebuilds, so it is good only until then.
// Returns null for an unknown number.
const PrefsDialogDef *FindPrefsDialogDef(i16 number) {
    static std::vector<PrefsDialogDef> defs;
    defs = BuildDefs();
    for (const PrefsDialogDef &d : defs)
        if (d.number == number) return &d;
    return nullptr;
}

// Runs one dialog from its definition: registers the template, connects the callbacks, then hands
// over to RunDialog and returns its result. An unknown number returns 1 without showing anything.
i16 RunPrefsDialog(i16 number) {
    // This local list must live until RunDialog returns, because gRunning points into it and the
    // callbacks use that pointer.
    const std::vector<PrefsDialogDef> defs = BuildDefs();
    const PrefsDialogDef *def = nullptr;
    for (const PrefsDialogDef &d : defs)
        if (d.number == number) def = &d;
    if (!def) return 1;
    RegisterDialogTemplate(TemplateOf(*def));
    DialogRunner runner;
    runner.number = number;
    runner.init = InitItems;
    runner.accept = AcceptItems;
    runner.onItem = OnItem;
    runner.validate = Validate;
    for (const PrefItem &p : def->items) {
        // Only the first button of each group passes, so each group is collected once. Dialog 149
        // yields 12 to 15 and 17 to 21.
        if (p.bind != PrefBind::Radio || p.item != p.first) continue;
        std::vector<i16> group;
        for (const PrefItem &q : def->items)
            if (q.bind == PrefBind::Radio && q.first == p.first) group.push_back(q.item);
        runner.radioGroups.push_back(group);
    }
    // The first number field in list order is the one selected when the dialog opens. Dialogs
    // without one, such as 145, keep the runner's default.
    for (const PrefItem &p : def->items)
        if (p.bind == PrefBind::Number) {
            runner.selectTextItem = p.item;
            break;
        }
    // The previous definition is put back afterwards, so gRunning does not keep pointing into the
    // list that is destroyed on return.
    const PrefsDialogDef *outer = gRunning;
    gRunning = def;
    const i16 result = RunDialog(runner);
    gRunning = outer;
    gWorkColour.clear();
    // Done whatever the result was, so also when the dialog was cancelled.
    if (number == 136) SetGLStereoColors();
    return result;
}

// Builds the heading of dialog 129. With several layers it reads like "Molecules have: 412
// groups", where the number is the sum over all layers; with a single layer the window title takes
// the place of the first words.
std::string DisplayDialogHeading() {
    i32 groups = 0;
    for (i16 l = 0; l <= nbLayer; ++l)
        groups += PDB[l].nbGroups;
    std::string who = "Molecules have";
    if (nbLayer == 0) {
        // The graphic window's title as it shows; without the window, the title it would take.
        if (GraphicWind.window) {
            who = GetWTitle(GraphicWind.window);
        } else {
            char title[1100];
            MakeGraphicWindowTitle(GraphicWind.name, RenderW, RenderH, title, sizeof title);
            who = title;
        }
    }
    return who + ": " + std::to_string(groups) + " groups";
}

// The limit has to be stored before the dialog runs, since OnItem compares width x height with it.
i16 RenderDXF_Dialog(i32 maxPixels) {
    gMaxPixels = maxPixels;
    return RunPrefsDialog(129);
}
// This and the functions below only select a dialog by number; the numbers must match those given
// to Def in BuildDefs, or RunPrefsDialog returns 1 with no dialog shown.
i16 ChangePrefsDlog() {
    return RunPrefsDialog(133);
}
i16 DoStereoPrefsDlog() {
    return RunPrefsDialog(136);
}
i16 DoLabelsDlog() {
    return RunPrefsDialog(137);
}
i16 ColorPrefsDlog() {
    return RunPrefsDialog(145);
}
i16 DoRockAndRollPrefsDlog() {
    return RunPrefsDialog(161);
}
i16 Q3DparametersDlog() {
    return RunPrefsDialog(130);
}
i16 Q3DlightsDlog() {
    return RunPrefsDialog(134);
}
i16 RibbonsPrefsDlog() {
    return RunPrefsDialog(147);
}
i16 GeneralPrefs_Dialog() {
    return RunPrefsDialog(131);
}
i16 LoadingProtPrefsDlog() {
    return RunPrefsDialog(149);
}
i16 HbondsPrefsDlog() {
    return RunPrefsDialog(128);
}
i16 RamaPrefsDlog() {
    return RunPrefsDialog(140);
}

} // namespace ormex
