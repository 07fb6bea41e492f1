#!/usr/bin/env python3
"""Writes _stuff_/NCBI_taxonomy.txt.gz (and its .expand marker) from the NCBI taxonomy dump.

Usage: gen_taxonomy.py TAXONOMY_DIR OUTPUT_DIR
  TAXONOMY_DIR holds names.dmp and nodes.dmp (Debian package emboss-data:
  /usr/share/EMBOSS/data/TAXONOMY).

Kept: taxa of rank species and above (every rank but "no rank", subspecies, varietas and forma);
taxa whose scientific name is a provisional one (containing " sp.", " cf.", " aff.",
"uncultured", "unidentified", "unclassified", "environmental", "clone" or a digit) are left
out. For each kept taxon: its scientific name, its GenBank common name with the class
"common" (the name the program shows), and its other common names with the class
"common name" (found by name, never shown). Lines are sorted by id, then scientific name,
"common", "common name", then by name.

Line layout (as in names.dmp, with the unique-name field always empty):
  id <TAB>|<TAB> name <TAB>|<TAB><TAB>|<TAB> class <TAB>|
The output is gzip-compressed with a fixed header (no time stamp), so that runs give identical
bytes; the build expands it beside the binary (cmake/CopyData.cmake).
"""
import gzip
import io
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gencommon as G  # noqa: E402

SKIP_RANKS = {"no rank", "subspecies", "varietas", "forma"}
PROVISIONAL = re.compile(r" sp\.| cf\.| aff\.|uncultured|unidentified|unclassified|"
                         r"environmental|[Cc]lone|\d")
CLASS_ORDER = {"scientific name": 0, "common": 1, "common name": 2}


def main():
    src, out = G.args_or_usage(__doc__, 2)
    rank = {}
    with open(os.path.join(src, "nodes.dmp"), encoding="latin-1") as f:
        for line in f:
            fields = line.split("\t|\t")
            rank[int(fields[0])] = fields[2]
    rows = []
    kept = set()
    with open(os.path.join(src, "names.dmp"), encoding="latin-1") as f:
        for line in f:
            fields = line.rstrip("\n").rstrip("|").rstrip("\t").split("\t|\t")
            tid, name, cls = int(fields[0]), fields[1], fields[3]
            r = rank.get(tid)
            if r is None or r in SKIP_RANKS or "\t" in name or not name:
                continue
            if cls == "scientific name":
                if PROVISIONAL.search(name):
                    continue
                kept.add(tid)
                rows.append((tid, 0, name, cls))
            elif cls == "genbank common name":
                rows.append((tid, 1, name, "common"))
            elif cls == "common name":
                rows.append((tid, 2, name, "common name"))
    rows = sorted(set(r for r in rows if r[0] in kept))
    text = "".join("%d\t|\t%s\t|\t\t|\t%s\t|\n" % (t, n, c) for t, _, n, c in rows)
    os.makedirs(out, exist_ok=True)
    buf = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=buf, compresslevel=8, mtime=0) as g:
        g.write(text.encode("latin-1"))
    with open(os.path.join(out, "NCBI_taxonomy.txt.gz"), "wb") as f:
        f.write(buf.getvalue())
    open(os.path.join(out, "NCBI_taxonomy.txt.gz.expand"), "w").close()
    sys.stderr.write("%d taxa, %d lines\n" % (len(kept), len(rows)))


if __name__ == "__main__":
    main()
