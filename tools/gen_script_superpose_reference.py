#!/usr/bin/env python3
"""Reference figure of the script test of "superpose ... using \"ss\"": TM-align (Debian
package tm-align) on two cytochromes c of tests/fixtures/align/msa/, and the number of its
aligned alpha-carbon pairs that lie within 2 A under its own superposition, with their RMS
(the same count as tools/gen_superposition_reference.py, for a pair that shares its
sequence in part: the vector search does not look at sequences).

    tools/gen_script_superpose_reference.py > tests/fixtures/script/superpose_ss_reference.txt
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_superposition_reference import pairs_within_2a, tmalign  # noqa: E402

PAIRS = [("d1lfma_", "d1cih__")]


def main():
    print("# TM-align, made by tools/gen_script_superpose_reference.py")
    print("# (%s)" % subprocess.run(["dpkg-query", "-W", "-f", "tm-align ${Version}", "tm-align"],
                                   capture_output=True, text=True).stdout.strip())
    print("# moving reference pairs-within-2A their-RMS")
    with tempfile.TemporaryDirectory() as tmp:
        for mob, ref in PAIRS:
            seq1, seq2, _fig, rot = tmalign(mob, ref, tmp)
            close, rms = pairs_within_2a(mob, ref, seq1, seq2, rot)
            print("%s %s %d %.3f" % (mob, ref, close, rms))


if __name__ == "__main__":
    main()
