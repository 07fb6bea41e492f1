// The keyword table.
#include "script/keywords.h"

#include <cctype>
#include <unordered_map>

#include "script/parse_value.h"
#include "script/parser.hpp"

namespace ormex {

namespace {

// Keywords in both cases (all lower or all upper), lower-case form given.
const char *const kBothCases[] = {"aa",
                                  "access",
                                  "acos",
                                  "activate",
                                  "add",
                                  "align",
                                  "align_pos",
                                  "aligned_percent_id",
                                  "aligned_percent_sim",
                                  "alignment",
                                  "all",
                                  "angle",
                                  "appending",
                                  "around",
                                  "as",
                                  "asin",
                                  "ask",
                                  "at",
                                  "atan",
                                  "auto",
                                  "averagebackbone",
                                  "avg",
                                  "backbone",
                                  "bestcavity",
                                  "between",
                                  "bin",
                                  "bond",
                                  "build",
                                  "by",
                                  "ca_trace",
                                  "cavity",
                                  "cavitycount",
                                  "ccp4",
                                  "center",
                                  "chain",
                                  "charges",
                                  "clear",
                                  "close",
                                  "codon",
                                  "color",
                                  "compute",
                                  "conserved",
                                  "constraint",
                                  "contour",
                                  "coord",
                                  "cos",
                                  "cs",
                                  "cycles",
                                  "deg",
                                  "delete",
                                  "deselect",
                                  "detect",
                                  "dialog",
                                  "dist",
                                  "dn6",
                                  "dna",
                                  "dock",
                                  "download",
                                  "electrostatic",
                                  "energy",
                                  "export",
                                  "extend",
                                  "fasta",
                                  "file",
                                  "find",
                                  "first_selected",
                                  "fit",
                                  "for",
                                  "from",
                                  "gaps",
                                  "generate",
                                  "global_percent_id",
                                  "global_percent_sim",
                                  "groove",
                                  "groupcount",
                                  "hbond",
                                  "helix",
                                  "het",
                                  "hide",
                                  "hydrogen",
                                  "hydrophobic",
                                  "id_score",
                                  "identical",
                                  "identify",
                                  "image",
                                  "improve",
                                  "in",
                                  "intersect",
                                  "is_selected",
                                  "key",
                                  "kind",
                                  "label",
                                  "last_selected",
                                  "layer",
                                  "layerflag",
                                  "layername",
                                  "ligate",
                                  "loop",
                                  "make",
                                  "map",
                                  "match2",
                                  "matching",
                                  "matrix",
                                  "max",
                                  "merge",
                                  "min",
                                  "minimize",
                                  "mmcif",
                                  "molecular",
                                  "move",
                                  "msf",
                                  "mutate",
                                  "name",
                                  "none",
                                  "nt",
                                  "num",
                                  "of",
                                  "off",
                                  "omega",
                                  "on",
                                  "onto",
                                  "open",
                                  "optimise",
                                  "overlap",
                                  "patches",
                                  "pause",
                                  "pdb",
                                  "pharmacophore",
                                  "phi",
                                  "png",
                                  "pos",
                                  "potential",
                                  "pov",
                                  "print",
                                  "prosite",
                                  "psi",
                                  "purge",
                                  "quad",
                                  "quality",
                                  "quint",
                                  "rad",
                                  "reading",
                                  "readln",
                                  "redraw",
                                  "rename",
                                  "render",
                                  "renumber",
                                  "replace",
                                  "res",
                                  "ribbon",
                                  "rms",
                                  "rotamer",
                                  "rotamercount",
                                  "rotamerprob",
                                  "rotate",
                                  "rotolib",
                                  "save",
                                  "sdf",
                                  "search3d",
                                  "selcount",
                                  "select",
                                  "selected",
                                  "selected_percent_id",
                                  "selected_percent_sim",
                                  "selection",
                                  "seq",
                                  "set",
                                  "show",
                                  "sim_score",
                                  "similar",
                                  "sin",
                                  "sixth",
                                  "size",
                                  "sort",
                                  "space",
                                  "sqrt",
                                  "ss",
                                  "stdout",
                                  "stereo",
                                  "strand",
                                  "structural",
                                  "substring",
                                  "superpose",
                                  "surface",
                                  "system",
                                  "tan",
                                  "temp",
                                  "text",
                                  "to",
                                  "torsion",
                                  "tpldb",
                                  "transform",
                                  "transparency",
                                  "tressel",
                                  "triplet",
                                  "unfit",
                                  "user",
                                  "using",
                                  "usrstuff",
                                  "visible",
                                  "vol",
                                  "wait",
                                  "with",
                                  "within",
                                  "writing",
                                  "zoom"};

// Keywords in lower case only.
const char *const kLowerOnly[] = {"section",
                                  "eof",
                                  "raw2pdb",
                                  "pdb2raw",
                                  "alignscore",
                                  "alignprob",
                                  "alignlength",
                                  "selectionscore",
                                  "selectionprob",
                                  "test",
                                  "testnewcmd",
                                  "access_area",
                                  "getenv",
                                  "layercount",
                                  "hbondcount",
                                  "clashcount",
                                  "regularize",
                                  "not_in_rama_allowed",
                                  "not_in_rama_core",
                                  "background",
                                  "solid",
                                  "dotted",
                                  "line",
                                  "light",
                                  "pref",
                                  "getAlignBlockStart",
                                  "getAlignBlockEnd"};

// The map from each accepted spelling to its keyword. As a static inside a function it exists from
// the first use on, whatever order the program's files are initialised in. Build fills it through
// this function and FindKeyword searches it.
std::unordered_map<std::string, Keyword> &Table() {
    static std::unordered_map<std::string, Keyword> table;
    return table;
}

// Only letters change, so "h2o" becomes "H2O" and "align_pos" becomes "ALIGN_POS".
std::string Upper(const char *s) {
    std::string u(s);
    for (char &c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Enters one exact spelling. The defaults describe a plain word: kind kWord, no grammar token and
// code 0. Several spellings may share one canonical form, which is how synonyms are made.
void Add(const std::string &written, const char *canonical, KeywordKind kind = KeywordKind::kWord,
         int token = 0, i32 code = 0) {
    // Assigning through the index replaces the whole entry when the spelling is already there, so
    // the last Add of a spelling wins. It also sets the colour components back to zero, which is
    // why the colours are filled in after their words are added.
    Table()[written] = Keyword{canonical, kind, token, code, {0, 0, 0}};
}

// Makes two entries that differ only in their key. A mixed form is not covered: after AddBoth of
// "select" the words "select" and "SELECT" are found, but "Select" is not. A word that needs such
// a form takes an Add of its own, as "Met" and "Thanks" do.
void AddBoth(const char *lower, const char *canonical, KeywordKind kind = KeywordKind::kWord,
             int token = 0, i32 code = 0) {
    Add(lower, canonical, kind, token, code);
    Add(Upper(lower), canonical, kind, token, code);
}

// Fills the table once, from FindKeyword. It must reach the table through Table and not through
// FindKeyword, whose static is still being initialised while this runs. The plain words come
// first, then the synonyms, the grammar's words and the colours; a spelling entered twice would
// keep its later meaning.
void Build() {
    // These words are their own canonical form. The upper-case spelling gets the lower-case one as
    // its canonical form too, so "SELECT" and "select" give the same word.
    for (const char *w : kBothCases)
        AddBoth(w, w);
    // The spelling is entered exactly as listed, with no change of case. So "getAlignBlockStart"
    // is found only with its capitals, and "EOF" is not a keyword although "eof" is.
    for (const char *w : kLowerOnly)
        Add(w, w);
    // Synonyms.
    AddBoth("atom", "atom");
    // Both words give the canonical "atom", so code that compares canonical forms need not know
    // the plural. With the upper-case forms four spellings lead there.
    AddBoth("atoms", "atom");
    AddBoth("dot", "dot");
    // A second name for "dot": whoever reads the canonical form cannot tell which of the two the
    // script used.
    AddBoth("vdw", "dot");
    AddBoth("sidechain", "sidechain");
    // The short form gives the canonical "sidechain", so "side", "SIDE", "sidechain" and
    // "SIDECHAIN" are one keyword.
    AddBoth("side", "sidechain");
    // Four words in two cases make eight spellings, all with the canonical form "water".
    for (const char *w : {"water", "solvent", "h2o", "hoh"})
        AddBoth(w, "water");
    Add("alignpos2pos", "alignpos2pos");
    // The lookup takes whole words, so this spelling does not collide with the keyword
    // "align_pos", which has its own entry and canonical form.
    Add("align_pos_to_index", "alignpos2pos");
    Add("contactsurf", "contactsurf");
    // Shares the canonical form of "contactsurf". The spellings of this group are entered one by
    // one with Add, so just the listed cases are known.
    Add("contactarea", "contactsurf");
    Add("CONTACTSURF", "contactsurf");
    Add("surf", "surf");
    Add("SURF", "surf");
    // "area" is a synonym of "surf". The longer word "surface" is a separate keyword from the
    // first list and keeps its own canonical form.
    Add("area", "surf");
    // Three spellings are listed because AddBoth would leave out the one with only its first
    // letter in capitals.
    for (const char *w : {"met", "Met", "MET"})
        Add(w, "met");
    // The canonical form need not be an accepted spelling: "Bfactor" and "BFACTOR" are found and
    // give "bfactor", but "bfactor" itself has no entry.
    Add("Bfactor", "bfactor");
    Add("BFACTOR", "bfactor");
    Add("axis", "axis");
    Add("AXOS", "axis");
    Add("normalize", "normalize");
    Add("NORMILIZE", "normalize");
    Add("model", "model");
    Add("MODE", "model");
    // Keywords with a role in the grammar.
    AddBoth("if", "if", KeywordKind::kToken, IF);
    // The token constants come from the generated parser header. An entry of kind kToken carries
    // the token that stands for the word in the grammar, while plain words carry 0 there.
    AddBoth("else", "else", KeywordKind::kToken, ELSE);
    // Has a kind of its own beside its token, so a reader of the entry can tell it from the other
    // grammar words without comparing text. "stop" below is set apart in the same way.
    AddBoth("while", "while", KeywordKind::kWhile, WHILE);
    AddBoth("break", "break", KeywordKind::kToken, BREAK);
    AddBoth("return", "return", KeywordKind::kToken, RETURN);
    AddBoth("menu", "menu", KeywordKind::kToken, MENU);
    AddBoth("stop", "stop", KeywordKind::kStop, STOP);
    AddBoth("silent", "silent", KeywordKind::kToken, SILENT);
    AddBoth("and", "and", KeywordKind::kToken, AND);
    AddBoth("or", "or", KeywordKind::kToken, OR);
    AddBoth("not", "not", KeywordKind::kToken, NOT);
    AddBoth("get", "get", KeywordKind::kToken, GET);
    // Only the capital letter is a keyword; a lower-case "x" is not found here.
    Add("X", "X", KeywordKind::kToken, CROSS);
    // Both spellings carry the token THANKYOU. They are added singly, so "THANKS" in capitals is
    // not a keyword.
    Add("thanks", "thanks", KeywordKind::kToken, THANKYOU);
    Add("Thanks", "thanks", KeywordKind::kToken, THANKYOU);
    // The truth words are integers: the code field holds the value, 1 here and 0 for "false", and
    // the token stays 0 because the kind says what the entry is.
    AddBoth("true", "true", KeywordKind::kInteger, 0, 1);
    AddBoth("false", "false", KeywordKind::kInteger, 0, 0);
    // Only the capital spelling is entered. The kind alone marks the constant; neither token nor
    // code is set, and no number is stored here.
    Add("PI", "pi", KeywordKind::kPi);
    struct Colour {
        const char *name;
        f64 r, g, b;
    };
    // The position in this list is the colour's code, from 0 for red to 9 for purple. Inserting or
    // moving an entry changes the codes of those after it, so a new colour that must leave them
    // alone goes at the end. The components run from 0 to 1.
    static const Colour colours[] = {
        {"red", 1, 0, 0},      {"green", 0, 1, 0}, {"blue", 0, 0, 1},       {"yellow", 1, 1, 0},
        {"white", 1, 1, 1},    {"black", 0, 0, 0}, {"grey", 0.5, 0.5, 0.5}, {"cyan", 0, 1, 1},
        {"orange", 1, 0.5, 0}, {"purple", 1, 0, 1}};
    i32 n = 0;
    for (const Colour &c : colours) {
        // The number is taken once for each colour, before the two entries are made, so both
        // spellings share it: "green" and "GREEN" both get 1.
        AddBoth(c.name, c.name, KeywordKind::kColor, 0, n++);
        for (const std::string &w : {std::string(c.name), Upper(c.name)}) {
            // The entry exists already, so the index only finds it and adds nothing. The
            // components have to be set after AddBoth, which writes zeros into them. For "orange"
            // both spellings end with 1, 0.5 and 0.
            Keyword &k = Table()[w];
            k.rgb[0] = c.r;
            k.rgb[1] = c.g;
            k.rgb[2] = c.b;
        }
    }
}

} // namespace

// Finds a word by its exact spelling, case included, and returns null for a word that is not a
// keyword. The entry belongs to the table. The pointer stays valid, since an unordered_map does
// not move its elements and nothing is added after Build.
const Keyword *FindKeyword(const std::string &word) {
    // The comma expression runs Build and then yields true, so the static's initialisation fills
    // the table on the first call and later calls skip it. The language also makes other threads
    // wait until that first fill is done.
    static const bool built = (Build(), true);
    (void)built;
    // A search with find, not with the index operator, which would add an empty entry for each
    // unknown word and make it look like a keyword the next time.
    const auto it = Table().find(word);
    return it == Table().end() ? nullptr : &it->second;
}

} // namespace ormex
