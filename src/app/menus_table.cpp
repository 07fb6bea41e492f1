// The menus of the bar as data: ids, titles, item texts, command keys and submenus. The
// creators of app/menus_bar.cpp build the platform's menu model from these tables.
#include "app/menus_table.h"

namespace ormex {

namespace {

// Holds the menus as constant tables: a vector of items for each menu, and two lists that join an
// id and a title to a pointer to such a vector. BuildMenuBar walks the lists to create the menus;
// the submenu number of an item is the id of an entry in SubmenuSpecs. Items have no id of their
// own: their position, counted from 1 with separators included, is what the state rules and the
// command handlers go by. Inserting, removing or moving an entry shifts the positions after it, so
// the numbers used elsewhere must change with it.
constexpr bool S = true;  // Command-Shift

// Positions matter to the state rules: Close is 13, Discard 16, Save 19. Quit is 22, and the six
// separators after it fill positions 23 to 28; ApplyCommandMask handles the recent-file range of
// this menu by position as well.
const std::vector<MenuItemSpec> kFile = {
    {"Open PDB File...", 'O'}, {"Open mmcif File..."}, {"Open MOL (SDF) File...", 'O', S}, {"-"},
    {"Open Text File..."}, {"Run Script..."}, {"Import...", 'I', S}, {"-"},
    {"Load Surface", 0, false, 139}, {"Load Electrostatic Potential", 0, false, 140},
    {"Load Electron Density Map", 0, false, 11}, {"-"},
    {"Close", 'W'}, {"Close Selected Layers"}, {"Close All Layers", 'W', S}, {"Discard", 0, false, 150}, {"-"},
    {"Save in Original Orientation"}, {"Save", 0, false, 141}, {"Save Remote Job", 0, false, 13}, {"-"},
    {"Quit", 'Q'}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}};

// The two merge items must stay at 8 and 9, the positions merged_layers.cpp registers its commands
// under. Its handler also compares the item number with 8 to choose between merging by layer and
// by column.
const std::vector<MenuItemSpec> kEdit = {
    {"Undo", 'Z'}, {"Redo", 'Z', S}, {"-"}, {"Cut", 'X'}, {"Copy", 'C'}, {"Paste", 0, false, 180}, {"Clear"},
    {"Create Merged Layer from Selection (by layer)"}, {"Create Merged Layer from Selection (by column)"}, {"-"},
    {"Scripts", 0, false, 181}, {"Script Commands", 0, false, 147}, {"-"}, {"Find Sequence...", 'F'}, {"Find Next", 'F', S},
    {"Search For Prosite Patterns"}, {"Blast Selection against Uniprot"}, {"Blast Selection against TplDB"}, {"-"},
    {"Rename Current Layer...", 'R', S}, {"Rename Selected HETATMs..."}, {"Fix Atoms Nomenclature"}, {"-"},
    {"Assign Helix-Type to Selected Residues"}, {"Assign Strand-Type to Selected Residues"},
    {"Assign Coil-Type to Selected Residues"}};

// Items 20 to 23 compare with a reference or with aligned structures, so their rule asks for two
// layers and an open alignment window. Items 19 and 28 need only the two layers, and 34 needs
// reconstructed amino acids.
const std::vector<MenuItemSpec> kSelect = {
    {"None", '0'}, {"All", 'A'}, {"Inverse Selection", '1'}, {"-"}, {"Save Current Selection"},
    {"Restore Saved Selection"}, {"Save Current Selection To File..."}, {"Restore Selection From File..."}, {"-"},
    {"Visible Groups"}, {"Pick on Screen...", 'P'}, {"-"}, {"Group Kind", 0, false, 41},
    {"Group Property", 0, false, 144}, {"Secondary Structure", 0, false, 143}, {"Accessible Residues..."},
    {"Residues with same Color as..."}, {"-"}, {"Extend to Other Layers"}, {"Residues Identical to Reference Layer"},
    {"Residues Similar to Reference Layer"}, {"Residues whose RMSD to Reference Structure is Lower than...."},
    {"Residues Almost Conserved In All Aligned Structures"}, {"-"}, {"Neighbors of Selected Residues..."},
    {"Neighbors of Selected Residues Sidechains..."}, {"Residues Close to an other Chain..."},
    {"Residues Close to an other Layer..."}, {"-"}, {"Residues Making Clashes"},
    {"Residues Making Clashes with Backbone"}, {"Sidechains Lacking Proper H-Bond"}, {"Chain Breaks"},
    {"Reconstructed Amino Acids"}};

// The state pass switches this menu as a whole, through item 0, once the first layer has groups;
// single items then follow the rules of their commands.
const std::vector<MenuItemSpec> kBuild = {
    {"Build Loop..."}, {"Scan Loop Database..."}, {"Find Best Fitting Peptides..."}, {"-"}, {"Break Backbone..."},
    {"Ligate Backbone"}, {"Add C-terminal Oxygen (OXT)"}, {"-"}, {"Add Residue..."}, {"Add Bond..."},
    {"Add H-Bond..."}, {"Add Hydrogens"}, {"Add H2O"}, {"-"}, {"Remove Selected Residues..."}, {"Remove Bond..."},
    {"Remove H-Bond..."}, {"Remove Hydrogens (All)"}, {"Remove Hydrogens (Non Polar)"}};

// Surface (1), Fix Selected Sidechains (12) and Set Omega/Phi/Psi (23) open submenus. The state
// pass sets no rule for them, so FollowSubmenus enables them while something in their submenu can
// be chosen.
const std::vector<MenuItemSpec> kTools = {
    {"Surface", 0, false, 7100}, {"Detect Domains"}, {"Detect Secondary Structure"}, {"Compute H-Bonds"},
    {"Compute Electrostatic Potential"}, {"Triangulate Current Map"}, {"-"}, {"Compute  Energy (Threading)"},
    {"Compute Energy (Force Field)"}, {"Energy Minimization...", 'N'}, {"Energy Minimization (for one Compound)"},
    {"Fix Selected Sidechains", 0, false, 54}, {"-"}, {"Apply Transformation on Current Layer..."},
    {"Build Crystallographic Symmetry..."}, {"Translate Layer Along Unit Cell..."}, {"-"},
    {"Generate 3D Motif from Current Selection...."}, {"Search 3D Motif in Current Layer..."},
    {"Submit 3D Motif Search Against Subset of PDB..."}, {"-"}, {"Randomize Atoms Positions of Selected Groups..."},
    {"Set Omega/Phi/Psi", 0, false, 142}, {"Altering Phi/Psi Moves C-terminal Residues"}};

// UnFit appears twice because the conditions differ: 22 needs a moved current layer, while 23 also
// moves other layers and so needs at least two. Item 5 needs two layers, one of them at least a
// raw sequence.
const std::vector<MenuItemSpec> kFit = {
    {"Fit Raw Sequence"}, {"Align Selected Columns (using MUSCLE)"}, {"Align All"},
    {"Align Selected Sequences onto non Selected Sequences..."},
    {"Realign Raw Sequence Selection against Ref. Seq. Selection"}, {"-"}, {"Magic Fit", 'M'},
    {"Iterative Magic Fit", 'M', S}, {"Explore Fragment Alternate Fits"}, {"Explore Domain Alternate Fits"}, {"-"},
    {"Fit Molecules (from selection)"}, {"Improve Fit"}, {"Calculate RMS...", 'D'},
    {"Set Layer Std Dev. into B-factors"}, {"-"}, {"Generate Structural Alignment", 'G'}, {"Compress Gaps"},
    {"Reset Alignment"}, {"-"}, {"Validate Current Fit"}, {"UnFit Current Layer (current layer only)"},
    {"UnFit Current Layer (other layer follow)"}};

// The first three items lead to submenus 146, 52 and 51, whose check marks or enabled states
// ComputeMenuState sets by position.
const std::vector<MenuItemSpec> kDisplay = {
    {"Views", 0, false, 146}, {"Rotate View to see From", 0, false, 52}, {"Labels", 0, false, 51}, {"-"},
    {"Slab", '/'}, {"Stereo View", 'T'}, {"Show Axis"}, {"-"}, {"Show Backbone as Carbon Alpha Trace"},
    {"Show Backbone Oxygens"}, {"Show Sidechains Even When Backbone is Hidden"}, {"Show Dots Surface"},
    {"Show Forces Vectors"}, {"-"}, {"Show Hydrogens", 'H', S}, {"Show H-Bonds", 'B'}, {"Show H-Bonds Distances"},
    {"Show Only H-Bonds from Selection"}, {"Show Only  Groups with Visible H-Bond"}, {"-"},
    {"Render in Solid 3D", '3'}, {"Render with POV"}};

// Item 1 opens submenu 8100, which lists what the coloring acts on; the items below it list what
// to color by.
const std::vector<MenuItemSpec> kColor = {
    {"Backbone + Sidechains", 0, false, 8100}, {"-"}, {"CPK"}, {"Type"}, {"RMS"}, {"B-factor"}, {"Custom Scale"},
    {"Secondary Structure"}, {"Secondary Structure Succession"}, {"-"}, {"Selection"}, {"Layer"}, {"Chain"}, {"-"},
    {"Alignment Diversity"}, {"Accessibility"}, {"Threading Energy"}, {"Force Field Energy"}, {"Protein Problems"},
    {"-"}, {"Other Color...."}, {"Backbone Color"}, {"Sidechain Color"}, {"Ribbon Color"}, {"Surface Color"},
    {"Label Color"}};

// Only item 27, Display, has a rule in the state pass: it needs an open layer. The others follow
// their commands.
const std::vector<MenuItemSpec> kPrefs = {
    {"Modify Last prefs Dialog...", 'Y'}, {"Open Preferences..."}, {"Save Preferences As..."},
    {"Reset To Default Preferences"}, {"-"}, {"General..."}, {"Loading Protein..."}, {"Real Time Display..."},
    {"Rock and Roll..."}, {"Labels..."}, {"Colors..."}, {"Ribbons..."}, {"-"}, {"Surfaces..."},
    {"Electrostatic Potential..."}, {"Electron Density Maps..."}, {"Energy Minimization..."}, {"-"},
    {"H-Bond Detection Parameters..."}, {"Ramachandran..."}, {"Alignments..."}, {"KeldaModel..."}, {"Network..."},
    {"-"}, {"3D Rendering..."}, {"3D Lights...."}, {"Display..."}, {"Stereo Display..."}};

// ComputeMenuState lists nothing from this menu, so its items depend on their registered commands
// and the rules of those. Item 29 carries submenu 148, whose table is empty.
const std::vector<MenuItemSpec> kKeldaModel = {
    {"Load Raw Sequence from Amino Acids..."}, {"Load Raw Sequence from Nucleotides..."},
    {"Load Sec. Struct. Pred. into Current Layer..."}, {"Load Tressel Alignment..."}, {"Save Tressel Alignment"},
    {"-"}, {"Ignore Selected residues during modeling"}, {"Use selected residues during modeling"},
    {"Draw Residues ignored during modeling as  '*'"}, {"-"}, {"Set Current Layer as Modelling Reference"},
    {"Move Raw Sequence into Structures Section"}, {"Move Current Layer into Raw Sequence section"}, {"-"},
    {"Lock Selected Residues of Model"}, {"Unlock Selected Residues of Model"},
    {"Suggest Modelling Template For Each Selected Stretch"}, {"-"}, {"Homo Multimer Mode"},
    {"Build Preliminary Model for Raw Sequence..."}, {"Build Preliminary Model for Selected Layers..."},
    {"Save Optimize Model Job..."}, {"-"}, {"Update Threading Display Automatically"},
    {"Update Threading  Display Now", '='}, {"Auto Color by Threading Energy"}, {"-"},
    {"Login to KeldaModel Workspace..."}, {"Check Status of Submitted Jobs", 0, false, 148},
    {"Submit Template Search Request against TplDB For Current Layer..."},
    {"Submit Modeling Request For Current Layer...."}, {"Submit Modeling Request For Raw Seq...."}};

// Item 10 is a toggle: the state pass check-marks it from linkToolAndGraphic, and that leaves its
// enabled state alone.
const std::vector<MenuItemSpec> kWindow = {
    {"Toolbar", '\''}, {"Control Panel", ','}, {"Alignment", 'L'}, {"Layers Info", 'I'}, {"-"},
    {"Ramachandran Plot", 'R'}, {"Electron Density and Potential Maps"}, {"Surface and Cavities", 'U', S}, {"-"},
    {"Link Tool and Graphic Windows"}, {"-"}, {"Text", '$'}};

// No state rule names this menu, so its items can be chosen without a layer if they have a
// command.
const std::vector<MenuItemSpec> kHelp = {
    {"About Ormex"}, {"Toolbar and Display Window"}, {"Control Panel"}, {"Layers Info"}, {"Electron Density Map"},
    {"Align Window"}, {"Ramachandran Plot"}, {"Cavity Window"}, {"-"}, {"Fit Menu"}, {"Tools Menu"},
    {"Scripting Language"}};

// Submenus
const std::vector<MenuItemSpec> kOpenSurf = {{"ORMEX"}, {"MSMS"}, {"GRASP"}};
// This and the other two load submenus share one rule: an open graphic window, a layer, and fewer
// than six maps loaded. With five maps a sixth can still be loaded; with six, all three submenus
// are disabled.
const std::vector<MenuItemSpec> kOpenPot = {{"ORMEX"}, {"GRASP/DELPHI"}};
const std::vector<MenuItemSpec> kOpenEDM = {{"DN6"}, {"CCP4"}, {"XPLOR"}};
// Surface, item 1, depends on the current layer having one; items 2 and 3 depend on the number of
// maps loaded. Swapping the entries would swap those conditions.
const std::vector<MenuItemSpec> kDiscard = {{"Surface"}, {"Electrostastic Potential"}, {"Electron Density"}};
// The rules differ by position: 2 and 4 need a second layer, 6 a surface, 7 a map, 12 the
// alignment window and 17 the Ramachandran window. Separators at 5, 8, 14 and 18 count as
// positions.
const std::vector<MenuItemSpec> kSave = {
    {"Current Layer...", 'S'}, {"Project (all layers)...", 'S', S}, {"Selected Residues Of Current Layer..."},
    {"Selected Layers..."}, {"-"}, {"Surface..."}, {"Electrostatic Potential..."}, {"-"},
    {"Sequence (FASTA)..."}, {"Sequence Alignment (amino acids; Gapped FASTA)..."},
    {"Sequence Alignment (codons; Gapped FASTA)..."}, {"Sequence Alignment..."},
    {"Selected Columns of the Alignment as Summary Table..."}, {"-"}, {"Image...", 'E'},
    {"Image (Stereo)...", 'E', S}, {"Ramachandran Plot Values..."}, {"-"}, {"Pov-Ray Scene..."},
    {"Mega-Pov Scene..."}};
// All three items share one rule: an open graphic window and groups in the first layer.
const std::vector<MenuItemSpec> kRemoteJob = {
    {"CHARMM Energy Minimization...."}, {"AMBER Energy Minimization...."}, {"GROMOS Energy Minimization...."}};
// The parent, Edit item 6, has its own rule: the alignment window must be open and the first layer
// must have groups.
const std::vector<MenuItemSpec> kPaste = {
    {"Raw Sequence To Model", 'V'}, {"-"}, {"Residues", 'V', S}, {"Residues Backbone"}, {"Residues Sidechains"}};
const std::vector<MenuItemSpec> kScriptCommands = {{"Execute Script Command", 'X', S}, {"-"}};
const std::vector<MenuItemSpec> kScriptList = {{"Update Scripts List"}, {"-"}};
// Amino acids take positions 1 to 20, nucleotides 22 to 26, and the remaining kinds 28 to 30. The
// amino acids are not in strict alphabetical order (Asp, Asn, Arg), so a position cannot be worked
// out by sorting the names.
const std::vector<MenuItemSpec> kGroupKind = {
    {"Ala (A)"}, {"Asp (D)"}, {"Asn (N)"}, {"Arg (R)"}, {"Cys (C)"}, {"Gly (G)"}, {"Gln (Q)"}, {"Glu (E)"},
    {"His (H)"}, {"Ile (I)"}, {"Leu (L)"}, {"Lys (K)"}, {"Met (M)"}, {"Phe (F)"}, {"Pro (P)"}, {"Ser (S)"},
    {"Thr (T)"}, {"Trp (W)"}, {"Tyr (Y)"}, {"Val (V)"}, {"-"}, {"A"}, {"C"}, {"G"}, {"T"}, {"U"}, {"-"},
    {"HETATM"}, {"Solvent"}, {"SS bonds"}};
// All four positions are enabled together once the first layer has groups.
const std::vector<MenuItemSpec> kGroupProperty = {{"Basic"}, {"Acidic"}, {"Polar"}, {"Non Polar"}};
// The separator at 5 divides secondary structure from the backbone geometry checks at 6 to 8.
const std::vector<MenuItemSpec> kSelectSS = {
    {"Helices"}, {"Strands"}, {"Coils"}, {"Different from Prediction"}, {"-"},
    {"Residues Deviating from Trans Peptide Bond..."}, {"Residues with Phi/Psi out of Core Regions"},
    {"Residues with Phi/Psi out of Allowed Regions"}};
// Reached from item 1 of Tools. The id 7100 still fits the signed 16-bit half of a menu result
// that DoMenuCommand unpacks.
const std::vector<MenuItemSpec> kSurface = {
    {"Compute"}, {"Discard"}, {"Detect Hydrophobic Patches"}, {"Quantify Surface Overlap"},
    {"Detect Contact Surface..."}, {"-"}, {"Detect Cavities"}, {"Detect Narrow Grooves"}, {"Detect Normal Grooves"},
    {"Detect Wide Grooves"}};
const std::vector<MenuItemSpec> kFixSide = {{"Quick And Dirty"}, {"Exhaustive Search"}, {"Simulated Annealing"}};
const std::vector<MenuItemSpec> kPhiPsi = {{"Helix"}, {"Strand"}, {"Other..."}};
// Save and Reset need a loaded layer; Delete also needs the current layer to have at least one
// saved view.
const std::vector<MenuItemSpec> kViews = {{"Save..."}, {"Delete"}, {"Reset"}, {"-"}};
// The order is that of the view direction, which counts from 0: the state pass checks item viewDir
// + 1, so 0 marks Front and 5 marks Back.
const std::vector<MenuItemSpec> kViewFrom = {{"Front", '5'}, {"Top", '8'}, {"Bottom", '2'},
                                             {"Left", '4'},  {"Right", '6'}, {"Back", '7'}};
// Positions 1 to 5 equal the label kind, and the item whose position matches gets the check mark;
// a kind of 0 marks none. The '-' of item 7 is its command key, not a separator, since only the
// text makes one.
const std::vector<MenuItemSpec> kLabels = {{"Group Name", 'U'}, {"Atom Name", 'J'}, {"Atom Type", 'K'},
                                           {"Atom Charge"},     {"Atom Code"},      {"-"},
                                           {"Clear User Labels", '-'}};
const std::vector<MenuItemSpec> kColorBy = {
    {"act on Backbone + Sidechains"}, {"act on Backbone"}, {"act on Sidechains"}, {"act on Ribbon"},
    {"act on Label"}, {"act on Molecular Surface"}};
// The menu is still created and attached with no items, because Attach asks only whether the id
// exists. An empty submenu gives its parent nothing to follow, so Check Status of Submitted Jobs
// needs a command of its own to be enabled.
const std::vector<MenuItemSpec> kJobs = {};

} // namespace

// The list is built on the first call and keeps pointers to the item vectors above, which live as
// long as the program. Call it only after static initialization, as those vectors are filled then.
// The order here is the order on the bar, while the ids are not ascending; lookups go by id.
const std::vector<MenuSpec>& MenuBarSpecs() {
    static const std::vector<MenuSpec> bar = {
        {129, "File", &kFile},       {130, "Edit", &kEdit},       {135, "Select", &kSelect},
        {137, "Build", &kBuild},     {131, "Tools", &kTools},     {138, "Fit", &kFit},
        {132, "Display", &kDisplay}, {136, "Color", &kColor},     {133, "Prefs", &kPrefs},
        {134, "KeldaModel", &kKeldaModel}, {145, "Wind", &kWindow}, {128, "Help", &kHelp}};
    return bar;
}

// Ids must be unique across this list and the bar, since GetMenuHandle serves both. Titles need
// not be: 11 and 139 share one, as do 13 and 140. An item can refer to a submenu anywhere in this
// list, because linking starts after all the menus have been made.
const std::vector<MenuSpec>& SubmenuSpecs() {
    static const std::vector<MenuSpec> subs = {
        {141, "SaveSubmenu", &kSave},       {11, "OpenEDM", &kOpenEDM},
        {140, "OpenElectrostic", &kOpenPot}, {150, "Discard", &kDiscard},
        {139, "OpenEDM", &kOpenSurf},       {13, "OpenElectrostic", &kRemoteJob},
        {147, "ScriptSubMenu", &kScriptCommands}, {181, "Scripts", &kScriptList}, {180, "PasteSubMenu", &kPaste},
        {144, "SelectPropertySubMenu", &kGroupProperty}, {143, "SelectSSSubMenu", &kSelectSS},
        {41, "SelectAASubMenu", &kGroupKind}, {7100, "Surface", &kSurface},
        {54, "FixSidechains", &kFixSide},   {142, "SetPhiPsi", &kPhiPsi},
        {146, "Views", &kViews},            {52, "ViewFrom", &kViewFrom},
        {51, "LabelKind", &kLabels},        {8100, "Color by", &kColorBy},
        {148, "KeldaModelJobsSubMenu", &kJobs}};
    return subs;
}

} // namespace ormex
