"""Shared helpers of the installation-data generators: reading the gzip PDB files of
../shared/data/structures, the chain list, and small vector geometry.

Python 3 standard library only. Everything here is deterministic: files are read in
sorted order and no dictionary order leaks into an output.
"""

import gzip
import math
import os

# One-letter codes of the 20 standard amino acids, by residue name.
THREE_TO_ONE = {
    "ALA": "A", "ARG": "R", "ASN": "N", "ASP": "D", "CYS": "C",
    "GLN": "Q", "GLU": "E", "GLY": "G", "HIS": "H", "ILE": "I",
    "LEU": "L", "LYS": "K", "MET": "M", "PHE": "F", "PRO": "P",
    "SER": "S", "THR": "T", "TRP": "W", "TYR": "Y", "VAL": "V",
}
ONE_TO_THREE = {v: k for k, v in THREE_TO_ONE.items()}

# Peptide bond C(i)-N(i+1) longer than this is a chain break.
PEPTIDE_BREAK = 2.0


def default_shared_dir():
    """../shared/data seen from the repository (tools/ is one level down)."""
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.normpath(os.path.join(here, "..", "..", "shared", "data"))


class Residue:
    __slots__ = ("name", "chain", "seq", "icode", "hetatm", "atoms", "bfac")

    def __init__(self, name, chain, seq, icode, hetatm):
        self.name = name
        self.chain = chain
        self.seq = seq
        self.icode = icode
        self.hetatm = hetatm
        self.atoms = {}   # atom name (stripped) -> (x, y, z)
        self.bfac = {}    # atom name -> B-factor

    @property
    def letter(self):
        return THREE_TO_ONE.get(self.name)

    def has(self, *names):
        return all(n in self.atoms for n in names)


def read_pdb(path):
    """Reads ATOM/HETATM records of the first model of a (gzip) PDB file.

    Returns a list of Residue in file order. Of alternate locations only the first one
    met in a residue is kept (blank alternates always), and of a repeated atom name the
    first record."""
    opener = gzip.open if path.endswith(".gz") else open
    residues = []
    cur = None
    cur_key = None
    cur_alt = None
    with opener(path, "rt", encoding="latin-1") as f:
        for line in f:
            rec = line[:6]
            if rec.startswith("ENDMDL"):
                break
            if rec != "ATOM  " and rec != "HETATM":
                continue
            name = line[12:16].strip()
            alt = line[16]
            resname = line[17:20].strip()
            chain = line[21]
            try:
                seq = int(line[22:26])
                x = float(line[30:38])
                y = float(line[38:46])
                z = float(line[46:54])
            except ValueError:
                continue
            try:
                b = float(line[60:66])
            except ValueError:
                b = 0.0
            icode = line[26]
            key = (chain, seq, icode)
            if key == cur_key and resname != cur.name:
                # Another residue name at the same position: an alternate residue
                # (microheterogeneity). Keep the first one.
                continue
            if key != cur_key:
                cur = Residue(resname, chain, seq, icode, rec == "HETATM")
                residues.append(cur)
                cur_key = key
                cur_alt = None
            if alt != " ":
                if cur_alt is None:
                    cur_alt = alt
                elif alt != cur_alt:
                    continue
            if name in cur.atoms:
                continue
            cur.atoms[name] = (x, y, z)
            cur.bfac[name] = b
    return residues


def read_chain_list(shared):
    """(pdb code, chain letter) pairs of structures/chains.csv, in file order, each once."""
    out = []
    seen = set()
    with open(os.path.join(shared, "structures", "chains.csv")) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("pdb_id"):
                continue
            code, chain = line.split(",")[:2]
            code = code.strip().lower()
            chain = chain.strip() or " "
            if (code, chain) in seen:
                continue
            seen.add((code, chain))
            out.append((code, chain))
    return out


def chains_by_structure(shared):
    """Ordered list of (pdb code, [chain letters]) from chains.csv."""
    order = []
    groups = {}
    for code, chain in read_chain_list(shared):
        if code not in groups:
            groups[code] = []
            order.append(code)
        groups[code].append(chain)
    return [(c, groups[c]) for c in order]


def structure_path(shared, code):
    return os.path.join(shared, "structures", code + ".pdb.gz")


def read_resolutions(shared):
    res = {}
    with open(os.path.join(shared, "structures", "resolution.txt")) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2:
                try:
                    res[parts[0].lower()] = float(parts[1])
                except ValueError:
                    pass
    return res


# ---------------------------------------------------------------- geometry

def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    return math.sqrt(dot(a, a))


def unit(a):
    n = norm(a)
    return (a[0] / n, a[1] / n, a[2] / n)


def dist(a, b):
    return norm(sub(a, b))


def angle(a, b, c):
    """Angle a-b-c in degrees."""
    u = unit(sub(a, b))
    v = unit(sub(c, b))
    return math.degrees(math.acos(max(-1.0, min(1.0, dot(u, v)))))


def dihedral(a, b, c, d):
    """Signed torsion a-b-c-d in degrees (IUPAC sign)."""
    b0 = sub(a, b)
    b1 = unit(sub(c, b))
    b2 = sub(d, c)
    v = sub(b0, scale(b1, dot(b0, b1)))
    w = sub(b2, scale(b1, dot(b2, b1)))
    x = dot(v, w)
    y = dot(cross(b1, v), w)
    return math.degrees(math.atan2(y, x))


def place(a, b, c, bond, ang, tors):
    """Position d with |cd| = bond, angle b-c-d = ang and torsion a-b-c-d = tors (degrees)."""
    ang = math.radians(ang)
    tors = math.radians(tors)
    bc = unit(sub(c, b))
    n = unit(cross(sub(b, a), bc))
    m = cross(n, bc)
    d2 = (-bond * math.cos(ang), bond * math.sin(ang) * math.cos(tors),
          bond * math.sin(ang) * math.sin(tors))
    return (c[0] + d2[0] * bc[0] + d2[1] * m[0] + d2[2] * n[0],
            c[1] + d2[0] * bc[1] + d2[1] * m[1] + d2[2] * n[1],
            c[2] + d2[0] * bc[2] + d2[1] * m[2] + d2[2] * n[2])


def wrap180(a):
    """Angle in (-180, 180]."""
    a = math.fmod(a, 360.0)
    if a <= -180.0:
        a += 360.0
    elif a > 180.0:
        a -= 360.0
    return a


# ---------------------------------------------------------------- chains

def peptide_runs(residues, chain):
    """Splits the standard amino acids of one chain into runs of residues linked by
    peptide bonds. A residue without N, CA or C, a non-standard residue, or a C-N distance
    above PEPTIDE_BREAK ends a run. Returns a list of lists of Residue."""
    runs = []
    run = []
    for r in residues:
        if r.chain != chain:
            continue
        if r.letter is None or not r.has("N", "CA", "C"):
            if run:
                runs.append(run)
            run = []
            continue
        if run and dist(run[-1].atoms["C"], r.atoms["N"]) > PEPTIDE_BREAK:
            runs.append(run)
            run = []
        run.append(r)
    if run:
        runs.append(run)
    return runs


def phi_psi(run):
    """Lists of phi and psi (degrees, None where undefined) for a peptide run."""
    n = len(run)
    phi = [None] * n
    psi = [None] * n
    for i, r in enumerate(run):
        a = r.atoms
        if i > 0:
            phi[i] = dihedral(run[i - 1].atoms["C"], a["N"], a["CA"], a["C"])
        if i + 1 < n:
            psi[i] = dihedral(a["N"], a["CA"], a["C"], run[i + 1].atoms["N"])
    return phi, psi


# Secondary-structure classes of the rotamer library and the loop data, decided from
# phi/psi alone (see data/SOURCES.md): 0 other, 1 helix, 2 strand.
def _is_alpha(phi, psi):
    return phi is not None and psi is not None and -100.0 <= phi <= -30.0 and -80.0 <= psi <= -5.0


def _is_beta(phi, psi):
    return (phi is not None and psi is not None and -180.0 <= phi <= -45.0
            and (psi >= 90.0 or psi <= -150.0))


def ss_classes(run):
    """Class per residue of a peptide run: helix for a residue inside a stretch of at
    least 4 consecutive alpha-region residues, strand inside a stretch of at least 3
    consecutive beta-region residues, other for everything else."""
    phi, psi = phi_psi(run)
    n = len(run)
    cls = [0] * n
    for test, minlen, value in ((_is_alpha, 4, 1), (_is_beta, 3, 2)):
        i = 0
        while i < n:
            if not test(phi[i], psi[i]):
                i += 1
                continue
            j = i
            while j < n and test(phi[j], psi[j]):
                j += 1
            if j - i >= minlen:
                for k in range(i, j):
                    cls[k] = value
            i = j
    return cls
