#!/usr/bin/env python3
"""Writes _stuff_/prosite.dat: a small motif file in the line layout of a PROSITE data file.

Usage: gen_prosite.py OUTPUT_DIR

The motifs are classic sequence motifs described in the literature (reference on each entry's
CC line), written as patterns in PROSITE syntax, with this program's own accession numbers
(PSX0001 ...). They are not taken from the PROSITE database, whose licence forbids
redistribution; a user who has the real file drops it into usrstuff, which is searched first.

Entry layout: "ID", "AC   PSXnnnn;", "DE" (description, at most 39 characters so that it fits
the result list), "PA" (the pattern, ending with a full stop), "CC" (reference), "//".
Deterministic.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gencommon as G  # noqa: E402

# (ID, description, pattern, reference)
MOTIFS = [
    ("N_GLYCOSYLATION", "N-glycosylation sequon", "N-{P}-[ST]-{P}",
     "Marshall RD (1972) Annu Rev Biochem 41:673-702; Bause E (1983) Biochem J 209:331-336"),
    ("P_LOOP", "ATP/GTP-binding P-loop (Walker A)", "[AG]-x(4)-G-K-[ST]",
     "Walker JE et al. (1982) EMBO J 1:945-951; Saraste M et al. (1990) Trends Biochem Sci 15:430-434"),
    ("WALKER_B", "Walker B motif", "[LIVMF](4)-D-[DE]",
     "Walker JE et al. (1982) EMBO J 1:945-951"),
    ("RGD", "RGD cell attachment sequence", "R-G-D",
     "Pierschbacher MD, Ruoslahti E (1984) Nature 309:30-33"),
    ("ER_RETENTION", "ER lumen retention signal", "[KH]-D-E-L>",
     "Munro S, Pelham HR (1987) Cell 48:899-907"),
    ("PTS1", "Peroxisomal targeting signal 1", "[SAC]-[KRH]-L>",
     "Gould SJ et al. (1989) J Cell Biol 108:1657-1664"),
    ("CAAX_BOX", "CAAX prenylation box", "C-[AVILM]-[AVILM]-x>",
     "Reiss Y et al. (1990) Cell 62:81-88"),
    ("ZINC_FINGER_C2H2", "C2H2 zinc finger", "C-x(2,4)-C-x(12)-H-x(3,5)-H",
     "Miller J, McLachlan AD, Klug A (1985) EMBO J 4:1609-1614"),
    ("ZINC_FINGER_GATA", "GATA-type zinc finger", "C-x(2)-C-x(17)-C-x(2)-C",
     "Evans T, Felsenfeld G (1989) Cell 58:877-885"),
    ("LEUCINE_ZIPPER", "Leucine zipper", "L-x(6)-L-x(6)-L-x(6)-L",
     "Landschulz WH, Johnson PF, McKnight SL (1988) Science 240:1759-1764"),
    ("EF_HAND", "EF-hand calcium-binding loop", "D-x-[DNS]-x-[DNS]-[GN]-x-[ILV]-[DENST]-x(2)-E",
     "Kretsinger RH, Nockolds CE (1973) J Biol Chem 248:3313-3326"),
    ("SER_PROTEASE", "Trypsin-like serine protease, Ser site", "G-D-S-G-G-P",
     "Brenner S (1988) Nature 334:528-530"),
    ("GXSXG", "Lipase/esterase nucleophile elbow", "G-x-S-x-G",
     "Ollis DL et al. (1992) Protein Eng 5:197-211"),
    ("ZINC_PROTEASE", "Zinc metalloprotease HExxH", "H-E-x(2)-H",
     "Jongeneel CV, Bouvier J, Bairoch A (1989) FEBS Lett 242:211-214"),
    ("ASP_PROTEASE", "Aspartic protease active site", "[LIVMF](2)-D-[ST]-G-[ST]",
     "Tang J, James MN et al. (1978) Nature 271:618-621"),
    ("CYTC_HEME", "Cytochrome c heme-binding site", "C-x(2)-C-H",
     "Mathews FS (1985) Prog Biophys Mol Biol 45:1-56"),
    ("P450_HEME", "Cytochrome P450 heme-ligand loop", "F-x(2)-G-x-[RH]-x-C-x-G",
     "Nelson DR et al. (1993) DNA Cell Biol 12:1-51"),
    ("THIOREDOXIN", "Thioredoxin redox-active site", "W-C-[GA]-P-C",
     "Holmgren A (1985) Annu Rev Biochem 54:237-271"),
    ("GLUTAREDOXIN", "Glutaredoxin redox-active site", "C-P-[YF]-C",
     "Holmgren A (1989) J Biol Chem 264:13963-13966"),
    ("ROSSMANN", "Dinucleotide-binding GxGxxG", "G-x-G-x(2)-G",
     "Wierenga RK, Terpstra P, Hol WG (1986) J Mol Biol 187:101-107"),
    ("KINASE_CATALOOP", "Protein kinase catalytic loop", "H-R-D-[LI]-K-x(2)-N",
     "Hanks SK, Quinn AM, Hunter T (1988) Science 241:42-52"),
    ("KINASE_DFG", "Protein kinase DFG motif", "[LIVM]-[AC]-D-F-G",
     "Hanks SK, Quinn AM, Hunter T (1988) Science 241:42-52"),
    ("PKC_SITE", "Protein kinase C phosphorylation site", "[ST]-x-[RK]",
     "Woodgett JR, Gould KL, Hunter T (1986) Eur J Biochem 161:177-184"),
    ("CK2_SITE", "Casein kinase II phosphorylation site", "[ST]-x(2)-[DE]",
     "Pinna LA (1990) Biochim Biophys Acta 1054:267-284"),
    ("PKA_SITE", "cAMP-dependent kinase phospho. site", "[RK](2)-x-[ST]",
     "Kemp BE, Pearson RB (1990) Trends Biochem Sci 15:342-346"),
    ("TYR_KINASE_SITE", "Tyrosine kinase phosphorylation site", "[RK]-x(2,3)-[DE]-x(2,3)-Y",
     "Hunter T (1982) J Biol Chem 257:4843-4848"),
    ("MYRISTYL", "N-terminal myristoylation site", "<M-G-x(3)-[ST]",
     "Towler DA, Gordon JI et al. (1988) Annu Rev Biochem 57:69-99"),
    ("AMIDATION", "C-terminal amidation site", "x-G-[RK]-[RK]",
     "Bradbury AF, Finnie MD, Smyth DG (1982) Nature 298:686-688"),
    ("NLS_SV40", "SV40-type nuclear localisation signal", "P-K-K-K-R-K-V",
     "Kalderon D et al. (1984) Cell 39:499-509"),
    ("NLS_BIPARTITE", "Bipartite nuclear localisation signal", "[KR](2)-x(10)-[KR](3)",
     "Robbins J et al. (1991) Cell 64:615-623"),
    ("HOMEOBOX", "Homeodomain helix 3 (WFxNxR)", "W-F-x-N-x-R",
     "Gehring WJ et al. (1994) Annu Rev Biochem 63:487-526"),
    ("GPCR_DRY", "GPCR E/DRY motif", "[DE]-R-Y",
     "Probst WC et al. (1992) DNA Cell Biol 11:1-20"),
    ("NPXY", "NPxY internalisation signal", "N-P-x-Y",
     "Chen WJ, Goldstein JL, Brown MS (1990) J Biol Chem 265:3116-3123"),
    ("SH3_BINDING", "SH3-binding class I PxxP", "[RK]-x(2)-P-x(2)-P",
     "Feng S et al. (1994) Science 266:1241-1247"),
    ("BINDING_14_3_3", "14-3-3 binding motif", "R-S-x-[ST]-x-P",
     "Muslin AJ et al. (1996) Cell 84:889-897"),
    ("COLLAGEN", "Collagen Gly-X-Y repeat", "G-x(2)-G-x(2)-G-x(2)-G",
     "Ramachandran GN, Kartha G (1955) Nature 176:593-595"),
    ("DEAD_BOX", "DEAD-box helicase motif II", "D-E-A-D",
     "Linder P et al. (1989) Nature 337:121-122"),
    ("GAG_ATTACHMENT", "Glycosaminoglycan attachment site", "S-G-x-G",
     "Bourdon MA et al. (1987) Proc Natl Acad Sci USA 84:3194-3198"),
]

PATTERN_RE = re.compile(r"^<?(?:[A-Zx]|\[[A-Z]+\]|\{[A-Z]+\})(?:\(\d+(?:,\d+)?\))?"
                        r"(?:-(?:[A-Zx]|\[[A-Z]+\]|\{[A-Z]+\})(?:\(\d+(?:,\d+)?\))?)*>?$")


def wrap(text, width):
    words, lines, cur = text.split(), [], ""
    for w in words:
        if cur and len(cur) + 1 + len(w) > width:
            lines.append(cur)
            cur = w
        else:
            cur = (cur + " " + w).strip()
    if cur:
        lines.append(cur)
    return lines


def main():
    (out,) = G.args_or_usage(__doc__, 1)
    os.makedirs(out, exist_ok=True)
    lines = ["CC   Ormex sequence motifs: classic motifs from the literature in PROSITE pattern",
             "CC   syntax, with Ormex's own accession numbers (PSXnnnn). To search the full",
             "CC   PROSITE collection, put its prosite.dat into the usrstuff folder.",
             "//"]
    seen = set()
    for k, (ident, desc, pat, ref) in enumerate(MOTIFS, 1):
        if len(desc) > 39:
            raise SystemExit("description too long: " + desc)
        if not PATTERN_RE.match(pat):
            raise SystemExit("bad pattern: " + pat)
        if ident in seen:
            raise SystemExit("duplicate id " + ident)
        seen.add(ident)
        lines.append("ID   %s; PATTERN." % ident)
        lines.append("AC   PSX%04d;" % k)
        lines.append("DE   %s." % desc if len(desc) < 39 else "DE   %s" % desc)
        lines.append("PA   %s." % pat)
        for part in wrap(ref, 70):
            lines.append("CC   " + part)
        lines.append("//")
    G.write_lines(os.path.join(out, "prosite.dat"), lines)


if __name__ == "__main__":
    main()
