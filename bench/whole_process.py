"""Whole processes timed the way the comparison scripts of bench/ time them (imported by
startup_vs_gemmi.sh and surface_vs_edtsurf.sh)."""
import os
import sys
import time


def run(argv, faults=False):
    """Wall and CPU milliseconds of one whole process (and its minor page faults when
    asked), its output thrown away; stops the benchmark if it fails."""
    null = [(os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
            (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)]
    t = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=null)
    _, status, ru = os.wait4(pid, 0)
    wall = (time.perf_counter() - t) * 1000
    if status != 0:
        sys.exit("failed (status %d): %s" % (status, " ".join(argv)))
    cpu = (ru.ru_utime + ru.ru_stime) * 1000
    return (wall, cpu, ru.ru_minflt) if faults else (wall, cpu)
