"""What the benchmarks read of a process in /proc (Linux): its status and smaps figures, its
name, and the CPU time of the process or of one of its threads."""

import os

TICKS = os.sysconf("SC_CLK_TCK")


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def stat_after_name(pid):
    """The fields of /proc/PID/stat after the process's name (which may hold spaces)."""
    data = read(f"/proc/{pid}/stat", "rb")
    return data[data.rindex(b")") + 2:].split()


def status_kib(pid, field):
    """A kB figure of /proc/PID/status (VmRSS, VmHWM, ...); 0 when it has none."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def rollup_kib(pid, field):
    """A kB figure of /proc/PID/smaps_rollup (Pss, Rss, ...); 0 for a process that is gone."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def comm(pid):
    try:
        return read(f"/proc/{pid}/comm").strip()
    except OSError:
        return ""


def thread_cpu_s(pid, tid=None):
    """User and system CPU time of one thread (the main one, whose id is the process's, by
    default) in seconds."""
    fields = stat_after_name(f"{pid}/task/{tid or pid}")
    return (int(fields[11]) + int(fields[12])) / TICKS
