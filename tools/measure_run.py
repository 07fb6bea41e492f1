#!/usr/bin/env python3
# Runs a command three times and prints the median CPU time (user + system), wall time and
# peak memory of the process, as used for the figures of docs/performance.md.
# usage: measure_run.py LABEL COMMAND [ARGS...]
import subprocess, sys, resource, time, os, statistics
label = sys.argv[1]; cmd = sys.argv[2:]
cpu=[]; wall=[]; rss=[]
for i in range(3):
    t0=time.time()
    p=subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    wall.append(time.time()-t0); cpu.append(ru.ru_utime+ru.ru_stime); rss.append(ru.ru_maxrss/1024)
print("%-16s cpu %.2f s  wall %.2f s  rss %.0f MiB  exit %d" % (label, statistics.median(cpu), statistics.median(wall), statistics.median(rss), status>>8), flush=True)
