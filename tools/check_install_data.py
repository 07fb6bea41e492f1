#!/usr/bin/env python3
"""The build's installation folders are exactly what the build copied from data/.

    check_install_data.py SOURCE_DATA_DIR BUILD_BIN_DIR

Every run of a test keeps what it writes in a home of its own (ORMEX_HOME, a private
usrstuff): a preferences file, a list of recent files or any other file a run leaves in the
build's bin/usrstuff or bin/_stuff_ would be inherited by every later run that copies them.
CTest runs this check after all the other tests (a fixture's cleanup). A file NAME.gz whose
folder holds a marker NAME.gz.expand is expected expanded as NAME (cmake/CopyData.cmake).
"""
import gzip
import os
import sys

FOLDERS = ("_stuff_", "usrstuff")


def expected_files(data):
    """The files the build copies: relative path -> bytes."""
    files = {}
    for folder in FOLDERS:
        root = os.path.join(data, folder)
        for here, _, names in os.walk(root):
            for name in names:
                if name.endswith(".expand"):
                    continue
                path = os.path.join(here, name)
                rel = os.path.relpath(path, data)
                if os.path.exists(path + ".expand"):
                    with gzip.open(path, "rb") as f:
                        files[rel[: -len(".gz")]] = f.read()
                else:
                    with open(path, "rb") as f:
                        files[rel] = f.read()
    return files


def main():
    data, bin_dir = sys.argv[1], sys.argv[2]
    want = expected_files(data)
    problems = []
    found = set()
    for folder in FOLDERS:
        for here, _, names in os.walk(os.path.join(bin_dir, folder)):
            for name in names:
                path = os.path.join(here, name)
                rel = os.path.relpath(path, bin_dir)
                found.add(rel)
                if rel not in want:
                    problems.append(f"{rel}: written by a test run (not in data/)")
                    continue
                with open(path, "rb") as f:
                    if f.read() != want[rel]:
                        problems.append(f"{rel}: changed by a test run (differs from data/)")
    for rel in sorted(set(want) - found):
        problems.append(f"{rel}: removed by a test run")
    if problems:
        print(f"The build's installation folders in {bin_dir} were changed:")
        for p in sorted(problems):
            print("  " + p)
        print("A test must keep what it writes in a home of its own (ORMEX_HOME).")
        return 1
    print(f"{len(want)} files of _stuff_ and usrstuff as the build copied them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
