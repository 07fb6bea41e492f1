// Every item of every menu and submenu of the bar, in the whole program as main builds it
// (every subsystem registered), with no structure open, with one and with two: each item can
// be chosen exactly when the menu rules say, and choosing an item that can be chosen, with the
// mouse or with its command key, reaches the command of that item and of no other.
//
// The expected states are the table kRows below, one row per item, written from the menus'
// own descriptions: the general menu-state pass (File, Edit, Select, Fit, the Prefs item
// "Display...", the check-marked submenus), each menu's update rules (Build, Tools, Display,
// Color, Window, the modelling-server menu) and, for an item no rule names, the state the
// item was made with: enabled. An item can be chosen when its own rule holds, its menu is
// enabled (the whole-menu rules of kMenuRules) and, for an item of a submenu, the item that
// carries the submenu can be chosen. The golden menu bar (tests/app/menus_test.cpp) checks
// the texts and keys; this walk checks the states and the road from a choice to its command.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/clients.h"
#include "app/text_windows.h"
#include "app/window_records.h"
#include "core/folders.h"
#include "core/ui_services.h"
#include "core/undo.h"
#include "maps/maps.h"
#include "model/group_colors.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "render/graphic_window.h"
#include "whole_program_fixture.h"

namespace ormex {
namespace {

// The program's state in the terms of the menu rules.
struct World {
    i16 L = -1;                // nbLayer
    bool g0 = false;           // layer 0 has groups
    bool loaded = false;       // structure loaded: L >= 0 and layer 0 has groups
    bool two = false;          // two structures: L >= 1 and layer 0 has groups
    bool graphic = false;      // the graphic window is open
    bool alignment = false;    // the alignment window is open
    bool ramachandran = false; // the Ramachandran window is open
    bool plot = false;         // the plot window is open
    u32 textFiles = 0;         // text windows open
    bool textSlot0 = false;    // text window slot 0 is open
    bool map = false;          // map slot 0 holds a grid
    u16 maps = 0;              // nbEmap
    bool surface = false;      // the current layer has a molecular surface (vertices)
    bool triangles = false;    // ... and surface triangles
    bool raw = false;          // some layer is a raw-sequence layer
    bool moved = false;        // the current layer carries a fitted move
    bool undo = false, redo = false;
    bool findText = false;      // the search text is not empty
    bool reconstructed = false; // amino acids were reconstructed by the last load
    bool userLabels = false;    // the current layer has user labels
    bool views = false;         // the current layer has saved views
    bool hydrogens = false;     // the current layer's hydrogen count is not 0
    bool hbonds = false;        // the current layer has H-bonds
    bool ignoreStar = false;    // residues ignored in modelling are drawn as '*'
    bool autoThreading = false; // threading after each alignment edit
    i16 target = 0;             // the colour target
};

World CurrentWorld() {
    World w;
    w.L = nbLayer;
    w.g0 = nbLayer >= 0 && PDB[0].nbGroups > 0;
    w.loaded = w.L >= 0 && w.g0;
    w.two = w.L >= 1 && w.g0;
    w.graphic = GraphicWind.window != nullptr;
    w.alignment = AlignWind.window != nullptr;
    w.ramachandran = rachaWind.window != nullptr;
    w.plot = PlotWind.window != nullptr;
    w.textFiles = nbTextFiles;
    w.textSlot0 = textWind[0].window != nullptr;
    w.map = EMap[0].grid != nullptr;
    w.maps = nbEmap;
    if (currentControlLayer >= 0 && currentControlLayer <= nbLayer) {
        const LayerRecord &c = PDB[currentControlLayer];
        w.surface = c.surfVertices != nullptr;
        w.triangles = c.surfTriangles != nullptr;
        w.moved = (c.flags & kLayerMoved) != 0;
        w.userLabels = c.nbUserLabels > 0;
        w.views = c.nbViews > 0;
        w.hydrogens = c.nbHydrogens != 0;
        w.hbonds = c.nbHbonds > 0;
    }
    for (i16 l = 0; l <= nbLayer; ++l)
        w.raw = w.raw || (PDB[l].flags & kLayerRawSequence) != 0;
    w.undo = UndoCode != 0;
    w.redo = RedoCode != 0;
    w.findText = gFindStr[0] != 0;
    w.reconstructed = gPdbReader.ReconstructedAA;
    w.ignoreStar = gDrawAAtoIgnoreAsStar != 0;
    w.autoThreading = KM_Prefs->threadAfterEdit != 0;
    w.target = gControlPanelColorKind;
    return w;
}

using Rule = bool (*)(const World &);

bool Always(const World &) {
    return true;
}
bool Never(const World &) {
    return false;
}
bool AnyLayer(const World &w) {
    return w.L >= 0;
}
bool TwoLayers(const World &w) {
    return w.L >= 1;
}
bool FreeSlot(const World &w) {
    return w.L <= 126;
}
bool Loaded(const World &w) {
    return w.loaded;
}
bool TwoLoaded(const World &w) {
    return w.two;
}
bool GraphicAndGroups(const World &w) {
    return w.graphic && w.g0;
}
bool GraphicGroupsAndTwo(const World &w) {
    return w.graphic && w.g0 && w.L >= 1;
}
bool MapRoom(const World &w) {
    return w.maps < 6 && w.graphic && w.L >= 0;
}
bool LoadedWithMap(const World &w) {
    return w.loaded && w.map;
}
bool TwoWithAlignment(const World &w) {
    return w.L >= 1 && w.alignment;
}
bool TwoLoadedWithAlignment(const World &w) {
    return w.two && w.alignment;
}
bool LoadedWithHbonds(const World &w) {
    return w.loaded && w.hbonds;
}

// The whole menu's state, for the menus whose state is set as a whole.
struct MenuRule {
    i16 menu;
    Rule rule;
};
const MenuRule kMenuRules[] = {
    {kMenuSelect, AnyLayer}, {kMenuFit, AnyLayer}, {kMenuBuild, Loaded},  {kMenuTools, Loaded},
    {kMenuDisplay, Loaded},  {kMenuColor, Loaded}, {kMenuWindow, Loaded},
};

struct Row {
    i16 menu;
    i16 item;
    const char *text; // null: the text changes at run time (recent files, colour schemes)
    Rule rule;
};

const Row kRows[] = {
    // File
    {129, 1, "Open PDB File...", FreeSlot},
    {129, 2, "Open mmcif File...", Always},
    {129, 3, "Open MOL (SDF) File...", Always},
    {129, 5, "Open Text File...", Always},
    {129, 6, "Run Script...", Always},
    {129, 7, "Import...", FreeSlot},
    {129, 9, "Load Surface", Always},
    {129, 10, "Load Electrostatic Potential", Always},
    {129, 11, "Load Electron Density Map", Always},
    {129, 13, "Close", [](const World &w) { return w.L >= 0 || w.textFiles != 0 || w.plot; }},
    {129, 14, "Close Selected Layers", TwoLayers},
    {129, 15, "Close All Layers", TwoLayers},
    {129, 16, "Discard", [](const World &w) { return w.graphic && (w.map || w.surface); }},
    {129, 18, "Save in Original Orientation", Never},
    {129, 19, "Save", AnyLayer},
    {129, 20, "Save Remote Job", AnyLayer},
    {129, 22, "Quit", Always},
    {129, 24, nullptr, Always}, // the recent files shown
    {129, 25, nullptr, Always},
    {129, 26, nullptr, Always},
    {129, 27, nullptr, Always},
    {129, 28, nullptr, Always},
    // File > Load Surface, Load Electrostatic Potential, Load Electron Density Map
    {139, 1, "ORMEX", MapRoom},
    {139, 2, "MSMS", MapRoom},
    {139, 3, "GRASP", MapRoom},
    {140, 1, "ORMEX", MapRoom},
    {140, 2, "GRASP/DELPHI", MapRoom},
    {11, 1, "DN6", MapRoom},
    {11, 2, "CCP4", MapRoom},
    {11, 3, "XPLOR", MapRoom},
    // File > Discard
    {150, 1, "Surface", [](const World &w) { return w.graphic && w.surface; }},
    {150, 2, "Electrostastic Potential", [](const World &w) { return w.graphic && w.map; }},
    {150, 3, "Electron Density", [](const World &w) { return w.graphic && w.map; }},
    // File > Save
    {141, 1, "Current Layer...", GraphicAndGroups},
    {141, 2, "Project (all layers)...", GraphicGroupsAndTwo},
    {141, 3, "Selected Residues Of Current Layer...", GraphicAndGroups},
    {141, 4, "Selected Layers...", GraphicGroupsAndTwo},
    {141, 6, "Surface...", [](const World &w) { return w.graphic && w.L >= 0 && w.surface; }},
    {141, 7, "Electrostatic Potential...", [](const World &w) { return w.graphic && w.maps > 0; }},
    {141, 9, "Sequence (FASTA)...", GraphicAndGroups},
    {141, 10, "Sequence Alignment (amino acids; Gapped FASTA)...", GraphicGroupsAndTwo},
    {141, 11, "Sequence Alignment (codons; Gapped FASTA)...", GraphicGroupsAndTwo},
    {141, 12, "Sequence Alignment...", [](const World &w) { return w.alignment && w.g0; }},
    {141, 13, "Selected Columns of the Alignment as Summary Table...", GraphicGroupsAndTwo},
    {141, 15, "Image...", GraphicAndGroups},
    {141, 16, "Image (Stereo)...", GraphicAndGroups},
    {141, 17, "Ramachandran Plot Values...", [](const World &w) { return w.ramachandran && w.g0; }},
    {141, 19, "Pov-Ray Scene...", GraphicAndGroups},
    {141, 20, "Mega-Pov Scene...", GraphicAndGroups},
    // File > Save Remote Job
    {13, 1, "CHARMM Energy Minimization....", GraphicAndGroups},
    {13, 2, "AMBER Energy Minimization....", GraphicAndGroups},
    {13, 3, "GROMOS Energy Minimization....", GraphicAndGroups},
    // Edit
    {130, 1, "Undo", [](const World &w) { return w.undo; }},
    {130, 2, "Redo", [](const World &w) { return w.redo; }},
    {130, 4, "Cut", Never},
    {130, 5, "Copy", [](const World &w) { return w.graphic; }},
    {130, 6, "Paste", [](const World &w) { return w.alignment && w.g0; }},
    {130, 7, "Clear", Never},
    {130, 8, "Create Merged Layer from Selection (by layer)",
     [](const World &w) { return w.L >= 1 && w.L <= 126; }},
    {130, 9, "Create Merged Layer from Selection (by column)", TwoLayers},
    {130, 11, "Scripts", Always},
    {130, 12, "Script Commands", Always},
    {130, 14, "Find Sequence...", AnyLayer},
    {130, 15, "Find Next", [](const World &w) { return w.L >= 0 && w.findText; }},
    {130, 16, "Search For Prosite Patterns", AnyLayer},
    {130, 17, "Blast Selection against Uniprot", AnyLayer},
    {130, 18, "Blast Selection against TplDB", AnyLayer},
    {130, 20, "Rename Current Layer...", AnyLayer},
    {130, 21, "Rename Selected HETATMs...", AnyLayer},
    {130, 22, "Fix Atoms Nomenclature", AnyLayer},
    {130, 24, "Assign Helix-Type to Selected Residues", AnyLayer},
    {130, 25, "Assign Strand-Type to Selected Residues", AnyLayer},
    {130, 26, "Assign Coil-Type to Selected Residues", AnyLayer},
    // Edit > Paste, Scripts, Script Commands
    {180, 1, "Raw Sequence To Model", Always},
    {180, 3, "Residues", Always},
    {180, 4, "Residues Backbone", Always},
    {180, 5, "Residues Sidechains", Always},
    {181, 1, "Update Scripts List", Always},
    {147, 1, "Execute Script Command", Always},
    // Select
    {135, 1, "None", Loaded},
    {135, 2, "All", Loaded},
    {135, 3, "Inverse Selection", Loaded},
    {135, 5, "Save Current Selection", Always},
    {135, 6, "Restore Saved Selection", Always},
    {135, 7, "Save Current Selection To File...", Always},
    {135, 8, "Restore Selection From File...", Always},
    {135, 10, "Visible Groups", Loaded},
    {135, 11, "Pick on Screen...", Loaded},
    {135, 13, "Group Kind", Always},
    {135, 14, "Group Property", Always},
    {135, 15, "Secondary Structure", Always},
    {135, 16, "Accessible Residues...", Loaded},
    {135, 17, "Residues with same Color as...", Loaded},
    {135, 19, "Extend to Other Layers", TwoLoaded},
    {135, 20, "Residues Identical to Reference Layer", TwoLoadedWithAlignment},
    {135, 21, "Residues Similar to Reference Layer", TwoLoadedWithAlignment},
    {135, 22, "Residues whose RMSD to Reference Structure is Lower than....",
     TwoLoadedWithAlignment},
    {135, 23, "Residues Almost Conserved In All Aligned Structures", TwoLoadedWithAlignment},
    {135, 25, "Neighbors of Selected Residues...", Loaded},
    {135, 26, "Neighbors of Selected Residues Sidechains...", Always},
    {135, 27, "Residues Close to an other Chain...", Loaded},
    {135, 28, "Residues Close to an other Layer...", TwoLoaded},
    {135, 30, "Residues Making Clashes", Loaded},
    {135, 31, "Residues Making Clashes with Backbone", Loaded},
    {135, 32, "Sidechains Lacking Proper H-Bond", Loaded},
    {135, 33, "Chain Breaks", Loaded},
    {135, 34, "Reconstructed Amino Acids",
     [](const World &w) { return w.loaded && w.reconstructed; }},
    // Select > Group Kind
    {41, 1, "Ala (A)", Always},
    {41, 2, "Asp (D)", Always},
    {41, 3, "Asn (N)", Always},
    {41, 4, "Arg (R)", Always},
    {41, 5, "Cys (C)", Always},
    {41, 6, "Gly (G)", Always},
    {41, 7, "Gln (Q)", Always},
    {41, 8, "Glu (E)", Always},
    {41, 9, "His (H)", Always},
    {41, 10, "Ile (I)", Always},
    {41, 11, "Leu (L)", Always},
    {41, 12, "Lys (K)", Always},
    {41, 13, "Met (M)", Always},
    {41, 14, "Phe (F)", Always},
    {41, 15, "Pro (P)", Always},
    {41, 16, "Ser (S)", Always},
    {41, 17, "Thr (T)", Always},
    {41, 18, "Trp (W)", Always},
    {41, 19, "Tyr (Y)", Always},
    {41, 20, "Val (V)", Always},
    {41, 22, "A", Always},
    {41, 23, "C", Always},
    {41, 24, "G", Always},
    {41, 25, "T", Always},
    {41, 26, "U", Always},
    {41, 28, "HETATM", Always},
    {41, 29, "Solvent", Always},
    {41, 30, "SS bonds", Always},
    // Select > Group Property, Secondary Structure
    {144, 1, "Basic", Loaded},
    {144, 2, "Acidic", Loaded},
    {144, 3, "Polar", Loaded},
    {144, 4, "Non Polar", Loaded},
    {143, 1, "Helices", Always},
    {143, 2, "Strands", Always},
    {143, 3, "Coils", Always},
    {143, 4, "Different from Prediction", Always},
    {143, 6, "Residues Deviating from Trans Peptide Bond...", Always},
    {143, 7, "Residues with Phi/Psi out of Core Regions", Always},
    {143, 8, "Residues with Phi/Psi out of Allowed Regions", Always},
    // Build
    {137, 1, "Build Loop...", Loaded},
    {137, 2, "Scan Loop Database...", Loaded},
    {137, 3, "Find Best Fitting Peptides...", LoadedWithMap},
    {137, 5, "Break Backbone...", Loaded},
    {137, 6, "Ligate Backbone", Loaded},
    {137, 7, "Add C-terminal Oxygen (OXT)", Loaded},
    {137, 9, "Add Residue...", Loaded},
    {137, 10, "Add Bond...", Loaded},
    {137, 11, "Add H-Bond...", Loaded},
    {137, 12, "Add Hydrogens", Loaded},
    {137, 13, "Add H2O", Loaded},
    {137, 15, "Remove Selected Residues...", Loaded},
    {137, 16, "Remove Bond...", Loaded},
    {137, 17, "Remove H-Bond...", Loaded},
    {137, 18, "Remove Hydrogens (All)", [](const World &w) { return w.loaded && w.hydrogens; }},
    {137, 19, "Remove Hydrogens (Non Polar)",
     [](const World &w) { return w.loaded && w.hydrogens; }},
    // Tools
    {131, 1, "Surface", Always},
    {131, 2, "Detect Domains", Loaded},
    {131, 3, "Detect Secondary Structure", Loaded},
    {131, 4, "Compute H-Bonds", Loaded},
    {131, 5, "Compute Electrostatic Potential", Loaded},
    {131, 6, "Triangulate Current Map", LoadedWithMap},
    {131, 8, "Compute  Energy (Threading)", Loaded},
    {131, 9, "Compute Energy (Force Field)", Loaded},
    {131, 10, "Energy Minimization...", Loaded},
    {131, 11, "Energy Minimization (for one Compound)", Loaded},
    {131, 12, "Fix Selected Sidechains", Always},
    {131, 14, "Apply Transformation on Current Layer...", Loaded},
    {131, 15, "Build Crystallographic Symmetry...", Loaded},
    {131, 16, "Translate Layer Along Unit Cell...", Loaded},
    {131, 18, "Generate 3D Motif from Current Selection....", Loaded},
    {131, 19, "Search 3D Motif in Current Layer...", Loaded},
    {131, 20, "Submit 3D Motif Search Against Subset of PDB...", Always},
    {131, 22, "Randomize Atoms Positions of Selected Groups...", Loaded},
    {131, 23, "Set Omega/Phi/Psi", Always},
    {131, 24, "Altering Phi/Psi Moves C-terminal Residues", Always},
    // Tools > Surface, Fix Selected Sidechains, Set Omega/Phi/Psi
    {7100, 1, "Compute", Always},
    {7100, 2, "Discard", Always},
    {7100, 3, "Detect Hydrophobic Patches", Always},
    {7100, 4, "Quantify Surface Overlap", Always},
    {7100, 5, "Detect Contact Surface...", Always},
    {7100, 7, "Detect Cavities", Always},
    {7100, 8, "Detect Narrow Grooves", Always},
    {7100, 9, "Detect Normal Grooves", Always},
    {7100, 10, "Detect Wide Grooves", Always},
    {54, 1, "Quick And Dirty", Always},
    {54, 2, "Exhaustive Search", Always},
    {54, 3, "Simulated Annealing", Always},
    {142, 1, "Helix", Always},
    {142, 2, "Strand", Always},
    {142, 3, "Other...", Always},
    // Fit
    {138, 1, "Fit Raw Sequence", TwoLayers},
    {138, 2, "Align Selected Columns (using MUSCLE)", TwoLayers},
    {138, 3, "Align All", TwoLayers},
    {138, 4, "Align Selected Sequences onto non Selected Sequences...", TwoLayers},
    {138, 5, "Realign Raw Sequence Selection against Ref. Seq. Selection",
     [](const World &w) { return w.L >= 1 && w.raw; }},
    {138, 7, "Magic Fit", TwoLayers},
    {138, 8, "Iterative Magic Fit", TwoLayers},
    {138, 9, "Explore Fragment Alternate Fits", TwoLayers},
    {138, 10, "Explore Domain Alternate Fits", TwoLayers},
    {138, 12, "Fit Molecules (from selection)", TwoLayers},
    {138, 13, "Improve Fit", TwoLayers},
    {138, 14, "Calculate RMS...", TwoLayers},
    {138, 15, "Set Layer Std Dev. into B-factors", TwoLayers},
    {138, 17, "Generate Structural Alignment", TwoWithAlignment},
    {138, 18, "Compress Gaps", TwoWithAlignment},
    {138, 19, "Reset Alignment", TwoWithAlignment},
    {138, 21, "Validate Current Fit", AnyLayer},
    {138, 22, "UnFit Current Layer (current layer only)",
     [](const World &w) { return w.L >= 0 && w.moved; }},
    {138, 23, "UnFit Current Layer (other layer follow)",
     [](const World &w) { return w.L >= 1 && w.moved; }},
    // Display
    {132, 1, "Views", Always},
    {132, 2, "Rotate View to see From", Always},
    {132, 3, "Labels", Always},
    {132, 5, "Slab", Loaded},
    {132, 6, "Stereo View", Loaded},
    {132, 7, "Show Axis", Loaded},
    {132, 9, "Show Backbone as Carbon Alpha Trace", Loaded},
    {132, 10, "Show Backbone Oxygens", Loaded},
    {132, 11, "Show Sidechains Even When Backbone is Hidden", Loaded},
    {132, 12, "Show Dots Surface", Loaded},
    {132, 13, "Show Forces Vectors", Loaded},
    {132, 15, "Show Hydrogens", [](const World &w) { return w.loaded && w.hydrogens; }},
    {132, 16, "Show H-Bonds", LoadedWithHbonds},
    {132, 17, "Show H-Bonds Distances", LoadedWithHbonds},
    {132, 18, "Show Only H-Bonds from Selection", LoadedWithHbonds},
    {132, 19, "Show Only  Groups with Visible H-Bond", LoadedWithHbonds},
    {132, 21, "Render in Solid 3D", Loaded},
    {132, 22, "Render with POV", Always},
    // Display > Views, Rotate View to see From, Labels
    {146, 1, "Save...", Loaded},
    {146, 2, "Delete", [](const World &w) { return w.loaded && w.views; }},
    {146, 3, "Reset", Loaded},
    {146, 5, nullptr, Always}, // the views of the current layer
    {146, 6, nullptr, Always},
    {52, 1, "Front", Always},
    {52, 2, "Top", Always},
    {52, 3, "Bottom", Always},
    {52, 4, "Left", Always},
    {52, 5, "Right", Always},
    {52, 6, "Back", Always},
    {51, 1, "Group Name", Always},
    {51, 2, "Atom Name", Always},
    {51, 3, "Atom Type", Always},
    {51, 4, "Atom Charge", Always},
    {51, 5, "Atom Code", Always},
    {51, 7, "Clear User Labels", [](const World &w) { return w.loaded && w.userLabels; }},
    // Color
    {136, 1, nullptr, Always}, // the name of the colour target
    {136, 3, "CPK", Loaded},
    {136, 4, "Type", Loaded},
    {136, 5, "RMS", TwoLoaded},
    {136, 6, "B-factor", Loaded},
    {136, 7, "Custom Scale", Loaded},
    {136, 8, "Secondary Structure", Loaded},
    {136, 9, "Secondary Structure Succession", Loaded},
    {136, 11, "Selection", Loaded},
    {136, 12, "Layer", Loaded},
    {136, 13, "Chain", Loaded},
    {136, 15, "Alignment Diversity", TwoLoaded},
    {136, 16, "Accessibility", Loaded},
    {136, 17, "Threading Energy", Loaded},
    {136, 18, "Force Field Energy", Loaded},
    {136, 19, "Protein Problems", Loaded},
    {136, 21, "Other Color....", Loaded},
    {136, 22, "Backbone Color", [](const World &w) { return w.loaded && w.target != 1; }},
    {136, 23, "Sidechain Color", [](const World &w) { return w.loaded && w.target != 2; }},
    {136, 24, "Ribbon Color", [](const World &w) { return w.loaded && w.target != 3; }},
    {136, 25, "Surface Color", [](const World &w) { return w.loaded && w.target != 5; }},
    {136, 26, "Label Color", [](const World &w) { return w.loaded && w.target != 4; }},
    // Color > Color by, Custom Scale
    {8100, 1, "act on Backbone + Sidechains", Always},
    {8100, 2, "act on Backbone", Always},
    {8100, 3, "act on Sidechains", Always},
    {8100, 4, "act on Ribbon", Always},
    {8100, 5, "act on Label", Always},
    {8100, 6, "act on Molecular Surface", Always},
    {182, 1, "Update Custom Colors List", Always},
    {182, 3, nullptr, Always}, // the schemes of customcolor.txt
    {182, 4, nullptr, Always},
    {182, 5, nullptr, Always},
    {182, 6, nullptr, Always},
    {182, 7, nullptr, Always},
    {182, 8, nullptr, Always},
    // Prefs
    {133, 1, "Modify Last prefs Dialog...", Always},
    {133, 2, "Open Preferences...", Always},
    {133, 3, "Save Preferences As...", Always},
    {133, 4, "Reset To Default Preferences", Always},
    {133, 6, "General...", Always},
    {133, 7, "Loading Protein...", Always},
    {133, 8, "Real Time Display...", Always},
    {133, 9, "Rock and Roll...", Always},
    {133, 10, "Labels...", Always},
    {133, 11, "Colors...", Always},
    {133, 12, "Ribbons...", Always},
    {133, 14, "Surfaces...", Always},
    {133, 15, "Electrostatic Potential...", Always},
    {133, 16, "Electron Density Maps...", Always},
    {133, 17, "Energy Minimization...", Always},
    {133, 19, "H-Bond Detection Parameters...", Always},
    {133, 20, "Ramachandran...", Always},
    {133, 21, "Alignments...", Always},
    {133, 22, "KeldaModel...", Always},
    {133, 23, "Network...", Always},
    {133, 25, "3D Rendering...", Always},
    {133, 26, "3D Lights....", Always},
    {133, 27, "Display...", AnyLayer},
    {133, 28, "Stereo Display...", Always},
    // The modelling-server menu ("one layer": at least one layer loaded)
    {134, 1, "Load Raw Sequence from Amino Acids...", Always},
    {134, 2, "Load Raw Sequence from Nucleotides...", Always},
    {134, 3, "Load Sec. Struct. Pred. into Current Layer...", AnyLayer},
    {134, 4, "Load Tressel Alignment...", TwoWithAlignment},
    {134, 5, "Save Tressel Alignment", TwoWithAlignment},
    {134, 7, "Ignore Selected residues during modeling",
     [](const World &w) { return w.alignment && w.ignoreStar; }},
    {134, 8, "Use selected residues during modeling",
     [](const World &w) { return w.alignment && w.ignoreStar; }},
    {134, 9, "Draw Residues ignored during modeling as  '*'", TwoWithAlignment},
    {134, 11, "Set Current Layer as Modelling Reference", TwoLayers},
    {134, 12, "Move Raw Sequence into Structures Section", AnyLayer},
    {134, 13, "Move Current Layer into Raw Sequence section", AnyLayer},
    {134, 15, "Lock Selected Residues of Model", TwoWithAlignment},
    {134, 16, "Unlock Selected Residues of Model", TwoWithAlignment},
    {134, 17, "Suggest Modelling Template For Each Selected Stretch", TwoWithAlignment},
    {134, 19, "Homo Multimer Mode", TwoWithAlignment},
    {134, 20, "Build Preliminary Model for Raw Sequence...", Never},
    {134, 21, "Build Preliminary Model for Selected Layers...", TwoLayers},
    {134, 22, "Save Optimize Model Job...", TwoLayers},
    {134, 24, "Update Threading Display Automatically", TwoLayers},
    {134, 25, "Update Threading  Display Now",
     [](const World &w) { return w.L >= 1 && !w.autoThreading; }},
    {134, 26, "Auto Color by Threading Energy", TwoLayers},
    {134, 28, "Login to KeldaModel Workspace...", Always},
    {134, 29, "Check Status of Submitted Jobs", Always},
    {134, 30, "Submit Template Search Request against TplDB For Current Layer...", AnyLayer},
    {134, 31, "Submit Modeling Request For Current Layer....", TwoLayers},
    {134, 32, "Submit Modeling Request For Raw Seq....", TwoLayers},
    {148, 1, "Periodic Automatic Check For Completion", Always},
    // Wind
    {145, 1, "Toolbar", Always},
    {145, 2, "Control Panel", Loaded},
    {145, 3, "Alignment", Loaded},
    {145, 4, "Layers Info", Loaded},
    {145, 6, "Ramachandran Plot", Loaded},
    {145, 7, "Electron Density and Potential Maps", LoadedWithMap},
    {145, 8, "Surface and Cavities", [](const World &w) { return w.loaded && w.triangles; }},
    {145, 10, "Link Tool and Graphic Windows", Always},
    {145, 12, "Text", [](const World &w) { return w.loaded && w.textSlot0; }},
    // Help
    {128, 1, "About Ormex", Always},
    {128, 2, "Toolbar and Display Window", Always},
    {128, 3, "Control Panel", Always},
    {128, 4, "Layers Info", Always},
    {128, 5, "Electron Density Map", Always},
    {128, 6, "Align Window", Always},
    {128, 7, "Ramachandran Plot", Always},
    {128, 8, "Cavity Window", Always},
    {128, 10, "Fit Menu", Always},
    {128, 11, "Tools Menu", Always},
    {128, 12, "Scripting Language", Always},
};

const Row *FindRow(i16 menu, i16 item) {
    for (const Row &r : kRows)
        if (r.menu == menu && r.item == item) return &r;
    return nullptr;
}

Rule MenuRuleOf(i16 menu) {
    for (const MenuRule &m : kMenuRules)
        if (m.menu == menu) return m.rule;
    return Always;
}

// The command each choice reached: a recorder per menu stands in for every command's
// handler, so that a choice runs nothing but says which menu and item it reached.
std::vector<std::pair<i16, i16>> gReached;

constexpr i16 kMenuIds[] = {129, 130, 135,  137, 131, 138, 132, 136, 133,  134, 145,
                            128, 139, 140,  11,  150, 141, 13,  180, 181,  147, 41,
                            144, 143, 7100, 54,  142, 146, 52,  51,  8100, 182, 148};
template <std::size_t N> void Reached(u16 item) {
    gReached.emplace_back(kMenuIds[N], static_cast<i16>(item));
}
template <std::size_t... N> MenuHandler RecorderOf(i16 menu, std::index_sequence<N...>) {
    MenuHandler found = nullptr;
    ((kMenuIds[N] == menu && (found = &Reached<N>, true)), ...);
    return found;
}

// One item of the bar as a person meets it.
struct Walked {
    i16 menu;
    i16 item;
    std::string path; // "File > Save > Image..."
    bool choosable;   // the item, its menu and the items above it can be chosen
    bool expected;    // what the rules say
    char key;         // command key (0 none)
    bool shift;       // Command-Shift
};

class EveryMenuItem : public WholeProgramTest {
  protected:
    EveryMenuItem() : WholeProgramTest("every_item") {}
    void SetUp() override {
        WholeProgramTest::SetUp();
        // A colour scheme in the Custom Scale submenu, as the installation's file gives it.
        std::filesystem::copy_file(std::string(ORMEX_BIN_DIR) + "/usrstuff/customcolor.txt",
                                   dir_ + "/usrstuff/customcolor.txt");
        BuildColorMenus();
    }
    void TearDown() override {
        ClearMenuCommands();
        ResetUiServices();
        WholeProgramTest::TearDown();
    }
    // A choice of the menus that runs its command, by the event loop.
    static void Chosen(i16 menu, i16 item) {
        headless::QueueMenuCommand(menu, item);
        RunQueuedEvents();
        ASSERT_TRUE(headless::Failures().empty()) << menu << " " << item;
        ASSERT_TRUE(headless::PendingAnswers().empty()) << menu << " " << item;
    }
    // Every item of the menu (and of its submenus), with whether it can be chosen now and
    // whether the rules say it can; `open` and `allowed` say whether the items above it
    // can be chosen, as the program has them and as the rules have them.
    void Walk(MenuRef menu, const std::string &path, bool open, bool allowed, const World &w,
              std::vector<Walked> *out, int depth) {
        ASSERT_NE(menu, nullptr) << path;
        ASSERT_LE(depth, 3) << path;
        open = open && menu->enabled;
        allowed = allowed && MenuRuleOf(menu->id)(w);
        for (i16 i = 1; i <= CountMenuItems(menu); ++i) {
            const MenuItem &it = menu->items[static_cast<std::size_t>(i - 1)];
            if (it.separator()) continue;
            const std::string here = path + " > " + it.text;
            const Row *row = FindRow(menu->id, i);
            if (!row) {
                ADD_FAILURE() << here << " (menu " << menu->id << ", item " << i
                              << ") has no row in the table";
                continue;
            }
            seen_.insert(row);
            if (row->text) {
                EXPECT_EQ(it.text, row->text) << "menu " << menu->id << " item " << i;
            }
            const bool can = open && it.enabled;
            const bool may = allowed && row->rule(w);
            if (it.submenu) {
                Walk(GetMenuHandle(it.submenu), here, can, may, w, out, depth + 1);
                continue;
            }
            out->push_back(
                {menu->id, i, here, can, may, it.cmdKey, (it.cmdModifiers & kShiftKey) != 0});
        }
    }
    std::vector<Walked> WalkBar(const World &w) {
        std::vector<Walked> items;
        seen_.clear();
        for (MenuRef m : GetMenuBar())
            Walk(m, m->title, true, true, w, &items, 0);
        return items;
    }

    // Every command's handler replaced by the recorder of its menu, its rule kept.
    static void RecordChoices() {
        std::vector<std::pair<std::pair<i16, i16>, MenuCommand>> commands;
        ForEachMenuCommand([&](i16 menu, i16 item, const MenuCommand &c) {
            commands.push_back({{menu, item}, c});
        });
        for (const auto &[at, c] : commands) {
            const MenuHandler recorder =
                RecorderOf(at.first, std::make_index_sequence<std::size(kMenuIds)>());
            ASSERT_NE(recorder, nullptr) << "a command of menu " << at.first;
            RegisterMenuCommand(at.first, at.second, recorder, c.enabled);
        }
    }

    // The walk in the present state: each item's state against the table, then each item
    // chosen as a person chooses it.
    void CheckEveryItem(const char *state) {
        SCOPED_TRACE(state);
        UpdateMenus();
        const World w = CurrentWorld();
        const std::vector<Walked> items = WalkBar(w);
        for (const Row &r : kRows) {
            if (r.text && !seen_.count(&r))
                ADD_FAILURE() << "no item " << r.item << " \"" << r.text << "\" in menu " << r.menu;
        }
        int choosable = 0;
        for (const Walked &k : items) {
            EXPECT_EQ(k.choosable, k.expected)
                << k.path << " (menu " << k.menu << ", item " << k.item << ") can "
                << (k.choosable ? "" : "not ") << "be chosen";
            choosable += k.choosable ? 1 : 0;
        }
        EXPECT_GT(choosable, 0);

        RecordChoices();
        UpdateMenus();
        for (const Walked &k : items) {
            if (!k.expected) continue;
            // With the mouse: the choice the menu bar hands to the program.
            gReached.clear();
            headless::QueueMenuCommand(k.menu, k.item);
            RunQueuedEvents();
            EXPECT_EQ(gReached, (std::vector<std::pair<i16, i16>>{{k.menu, k.item}}))
                << "choosing " << k.path << " with the mouse";
        }
        for (const Walked &k : items) {
            if (!k.key) continue;
            // With the command key, as a keyboard gives it (a sign such as '$' with Shift held):
            // the item's command when it can be chosen, else none.
            const bool shifted = k.shift || std::strchr("~!@#$%^&*()_+{}|:\"<>?", k.key);
            gReached.clear();
            headless::QueueKey(k.key, static_cast<u16>(kCmdKey | (shifted ? kShiftKey : 0)));
            RunQueuedEvents();
            std::vector<std::pair<i16, i16>> want;
            if (k.expected) want.push_back({k.menu, k.item});
            EXPECT_EQ(gReached, want)
                << "Command-" << (k.shift ? "Shift-" : "") << k.key << " for " << k.path;
        }
        EXPECT_TRUE(headless::Failures().empty());
    }

    std::set<const Row *> seen_;
};

TEST_F(EveryMenuItem, WithNoStructure) {
    CheckEveryItem("no structure");
}

TEST_F(EveryMenuItem, WithOneStructure) {
    OpenFixture("1ubi.pdb.gz");
    RunQueuedEvents(); // the windows of the first load drawn
    CheckEveryItem("ubiquitin");
}

TEST_F(EveryMenuItem, WithTwoStructures) {
    OpenFixture("1ubi.pdb.gz");
    OpenFixture("1hel.pdb.gz");
    RunQueuedEvents();
    CheckEveryItem("ubiquitin and lysozyme");
}

// Two structures with what a user opens around them: a modelling target (a raw sequence),
// the alignment and Ramachandran windows, a help text, a density map, the molecular surface, the
// hydrogens, the H-bonds and a saved view of the current layer, and the colour target on the
// backbone. Each is made with the menus themselves, as a person makes it.
TEST_F(EveryMenuItem, WithTwoStructuresARawSequenceAndTheirWindows) {
    const std::string stuff = std::string(ORMEX_BIN_DIR) + "/_stuff_";
    SetFolderPath(kFolderStuff, stuff.c_str());
    gStuffParID = kFolderStuff;
    SetFolderPath(kFolderParams, (stuff + "/grmparam").c_str());
    gParamsParID = kFolderParams;
    SetFolderPath(kFolderTopology, (stuff + "/grmtopol").c_str());
    gTopologyParID = kFolderTopology;
    InstallTextWindowServices();
    headless::AnswerOpenFile(std::string(ORMEX_FIXTURES) + "/sequences/cyc_yeast.fasta");
    Chosen(kMenuKeldaModel, 1); // Load Raw Sequence from Amino Acids...
    OpenFixture("1ubi.pdb.gz");
    OpenFixture("1hel.pdb.gz");
    RunQueuedEvents();
    Chosen(kMenuWindow, 3); // Alignment
    Chosen(kMenuWindow, 6); // Ramachandran Plot
    Chosen(kMenuHelp, 3);   // Control Panel (its help text)
    headless::AnswerOpenFile(std::string(ORMEX_FIXTURES) + "/maps/density_be.ccp4");
    headless::AnswerDialog(154, {headless::DialogStep::Hit(1)});
    Chosen(11, 2);          // File > Load Electron Density Map > CCP4
    Chosen(7100, 1);        // Tools > Surface > Compute
    Chosen(kMenuBuild, 12); // Add Hydrogens
    Chosen(kMenuTools, 4);  // Compute H-Bonds
    Chosen(8100, 2);        // Color > act on Backbone
    headless::AnswerDialog(
        0, {headless::DialogStep::SetText(4, "side"), headless::DialogStep::Hit(1)});
    Chosen(146, 1); // Display > Views > Save...
    const World w = CurrentWorld();
    ASSERT_EQ(w.L, 2);
    EXPECT_TRUE(w.raw);
    EXPECT_TRUE(w.alignment);
    EXPECT_TRUE(w.ramachandran);
    EXPECT_TRUE(w.textSlot0);
    EXPECT_TRUE(w.hbonds);
    EXPECT_TRUE(w.hydrogens);
    EXPECT_TRUE(w.views);
    EXPECT_TRUE(w.map);
    EXPECT_TRUE(w.surface);
    EXPECT_TRUE(w.triangles);
    EXPECT_EQ(w.target, 1);
    CheckEveryItem("a raw sequence, ubiquitin, lysozyme and their windows");
}

} // namespace
} // namespace ormex
