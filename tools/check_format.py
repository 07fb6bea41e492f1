#!/usr/bin/env python3
"""Checks that every tracked C++ source is formatted with the repository's .clang-format.

The tree is kept formatted by clang-format 14 (Debian 12's package, which
scripts/install-deps.sh installs); another major version formats some constructs
differently, so the check refuses to judge with one. The files are those git tracks under
the repository (*.cpp, *.h, *.c, *.hpp, *.cc); outside a git checkout, those below src/,
tests/ and bench/. A file is faulty when clang-format would change it.

Usage: check_format.py [REPO]   (exit status 1 and one line per unformatted file)
Set CLANG_FORMAT to the program to use (default: clang-format-14, else clang-format).
To mend: clang-format -i FILE...
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

PATTERNS = ("*.cpp", "*.h", "*.c", "*.hpp", "*.cc")
SUFFIXES = tuple(p[1:] for p in PATTERNS)
NEEDED_MAJOR = 14
ERROR_LINE = re.compile(r"^(.+?):\d+:\d+: (?:error|warning): code should be clang-formatted")


def find_clang_format():
    for name in (os.environ.get("CLANG_FORMAT"), f"clang-format-{NEEDED_MAJOR}", "clang-format"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


def major_version(program):
    out = subprocess.run([program, "--version"], capture_output=True, text=True).stdout
    m = re.search(r"version (\d+)\.", out)
    return (int(m.group(1)) if m else None), out.strip()


def sources(repo):
    """Paths relative to the repository of the C++ sources to check."""
    try:
        out = subprocess.run(["git", "-C", repo, "ls-files", "-z", "--", *PATTERNS],
                             capture_output=True, check=True).stdout
        return sorted(p for p in out.decode().split("\0") if p and os.path.isfile(os.path.join(repo, p)))
    except (OSError, subprocess.CalledProcessError):
        found = []
        for top in ("src", "tests", "bench"):
            for root, _dirs, files in os.walk(os.path.join(repo, top)):
                found += [os.path.relpath(os.path.join(root, f), repo) for f in files if f.endswith(SUFFIXES)]
        return sorted(found)


def unformatted(program, repo, files):
    """The files of `files` that clang-format would change."""
    run = subprocess.run([program, "--style=file", "--dry-run", "--Werror", "--ferror-limit=1", *files],
                         cwd=repo, capture_output=True, text=True)
    if run.returncode == 0:
        return []
    bad = {m.group(1) for m in map(ERROR_LINE.match, run.stderr.splitlines()) if m}
    if not bad:  # clang-format failed for another reason: report what it said
        raise RuntimeError(run.stderr.strip() or f"{program} exited with status {run.returncode}")
    return sorted(bad)


def main():
    repo = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    program = find_clang_format()
    if program is None:
        print(f"clang-format {NEEDED_MAJOR} is not installed (scripts/install-deps.sh installs it)")
        return 1
    major, said = major_version(program)
    if major != NEEDED_MAJOR:
        print(f"{program} says \"{said}\": the tree is formatted with clang-format {NEEDED_MAJOR} "
              f"(set CLANG_FORMAT to it)")
        return 1
    files = sources(repo)
    if not files:
        print("no C++ source found under " + repo)
        return 1
    chunks = [files[i:i + 64] for i in range(0, len(files), 64)]
    bad = []
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for part in pool.map(lambda chunk: unformatted(program, repo, chunk), chunks):
                bad += part
    except RuntimeError as e:
        print(e)
        return 1
    for path in sorted(bad):
        print(f"{path}: not formatted with the repository's .clang-format (clang-format -i {path})")
    if bad:
        print(f"{len(bad)} of {len(files)} C++ source(s) not formatted")
        return 1
    print(f"format: {len(files)} C++ sources formatted with the repository's .clang-format")
    return 0


if __name__ == "__main__":
    sys.exit(main())
