"""Shared helpers of the installation-data generators: the command line, where the
installation data lives, and writing text files with LF line ends on every platform
(the committed files are compared byte for byte with a fresh run).

Python 3 standard library only.
"""

import os
import sys


def args_or_usage(doc, count):
    """The `count` positional arguments; with any other number, the usage (the script's
    docstring) goes to stderr and the script exits with status 2."""
    if len(sys.argv) != count + 1:
        sys.stderr.write(doc)
        sys.exit(2)
    return sys.argv[1:]


def stuff_dir():
    """data/_stuff_ of the repository (tools/ is one level down)."""
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(here, "..", "data", "_stuff_")


def write_text(path, text):
    """Writes text as it is: LF line ends whatever the platform."""
    with open(path, "w", newline="\n") as f:
        f.write(text)


def write_lines(path, lines):
    """Writes each line followed by LF."""
    write_text(path, "\n".join(lines) + "\n")
