#!/usr/bin/env python3
"""Start-up time and memory of desktop programs that show a web page.

    bench/launch_bench.py --config FILE [-r ROUNDS] [--warmup N] [--path /loaded] [--json FILE]

FILE has one `NAME COMMAND` line per program (`#` starts a comment). The programs are launched one
at a time, interleaved (a b c a b c ...), after `--warmup` rounds that are run and not counted.
Every launch gets an empty home of its own (HOME and the XDG data, cache and config folders), so
no launch finds website data or a cache another one left. In COMMAND, `{port}` is the beacon port
and `{home}` that launch's home folder.

For each launch:
  load_ms      exec -> the page's request to http://127.0.0.1:PORT<path> (the load beacon);
  pss_kb       `--settle` s after the beacon, the PSS of every process of the program's tree;
  distinct_kb  the same moment, the physical pages the tree maps, each counted once (root only:
               PSS shrinks when another program maps the same libraries, this does not);
  cpu_s        CPU time of the tree up to that moment, exited helpers included;
  n_procs      live processes in the tree;
  loadavg      the machine's 1-minute load average at the beacon.
The tree is every process started below this one: the harness is a child subreaper, so helpers
that detach themselves are counted and stopped too. After the sample the whole tree is stopped
(TERM, then KILL) and the next launch waits until none of it is left.

Linux, Python standard library only. Needs an X desktop: run it under scripts/with-desktop.sh.
"""

import argparse
import ctypes
import json
import os
import shutil
import signal
import statistics
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit

from procfs import TICKS, read, stat_after_name

PAGE = os.sysconf("SC_PAGE_SIZE")
PAGE_KIB = PAGE // 1024


class BeaconServer:
    """Answers every request on loopback and keeps when it came, its path and its query."""

    def __init__(self, port):
        self.lock = threading.Condition()
        self.requests = []
        owner = self

        class Handler(BaseHTTPRequestHandler):
            def answer(self):
                url = urlsplit(self.path)
                with owner.lock:
                    owner.requests.append((time.monotonic(), url.path, dict(parse_qsl(url.query))))
                    owner.lock.notify_all()
                length = int(self.headers.get("Content-Length") or 0)
                if length:
                    self.rfile.read(length)
                self.send_response(204)
                # Pages from another origin (or file://) may send it too.
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Private-Network", "true")
                self.send_header("Cache-Control", "no-store")
                self.end_headers()

            do_GET = do_POST = do_OPTIONS = answer

            def log_message(self, *args):
                pass

        self.http = ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.port = self.http.server_address[1]
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    def clear(self):
        with self.lock:
            self.requests.clear()

    def wait_for(self, path, until, alive):
        with self.lock:
            while True:
                hit = next((r for r in self.requests if r[1] == path), None)
                if hit or time.monotonic() >= until or not alive():
                    return hit
                self.lock.wait(0.05)


def descendants():
    """Every live process below this one."""
    parent_of = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                parent_of[int(entry)] = int(stat_after_name(entry)[1])
            except (OSError, IndexError, ValueError):
                pass
    children = {}
    for pid, ppid in parent_of.items():
        children.setdefault(ppid, []).append(pid)
    found, todo = [], list(children.get(os.getpid(), []))
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def process_sample(pid):
    """PSS, RSS and CPU of one process; None for a zombie or a process that is gone."""
    try:
        rollup = read(f"/proc/{pid}/smaps_rollup")
        fields = stat_after_name(pid)
        name = read(f"/proc/{pid}/comm").strip()
    except OSError:
        return None
    values = {}
    for line in rollup.splitlines()[1:]:
        key, _, rest = line.partition(":")
        if rest.split():
            values[key] = int(rest.split()[0])
    if "Pss" not in values:
        return None
    # utime, stime and the waited-for children's cutime, cstime.
    cpu = sum(int(x) for x in fields[11:15]) / TICKS
    return {"pid": pid, "comm": name, "pss_kb": values["Pss"], "rss_kb": values.get("Rss", 0),
            "cpu_s": cpu}


def resident_ranges(smaps):
    """Address ranges of the mappings with resident pages: the engines reserve gigabytes they
    never touch, and reading those ranges' page table entries would take seconds."""
    start = end = 0
    for line in smaps.splitlines():
        head = line.split(" ", 1)[0]
        if "-" in head and not head.endswith(":"):
            start, end = (int(x, 16) for x in head.split("-"))
        elif line.startswith("Rss:") and int(line.split()[1]):
            yield start, end


def distinct_kib(pids):
    """Physical pages mapped by `pids`, each counted once; None without the rights to see them."""
    frames = set()
    for pid in pids:
        try:
            smaps = read(f"/proc/{pid}/smaps")
            fd = os.open(f"/proc/{pid}/pagemap", os.O_RDONLY)
        except OSError:
            continue
        try:
            for start, end in resident_ranges(smaps):
                for offset in range(start // PAGE * 8, end // PAGE * 8, 1 << 16):
                    chunk = os.pread(fd, min(1 << 16, end // PAGE * 8 - offset), offset)
                    for entry in memoryview(chunk).cast("Q"):
                        if entry >> 63:  # present in memory
                            frames.add(entry & ((1 << 55) - 1))
        except OSError:
            pass
        finally:
            os.close(fd)
    # Without CAP_SYS_ADMIN every frame number reads as 0.
    if not frames or frames == {0}:
        return None
    return len(frames) * PAGE_KIB


class Launches:
    """Starts programs, reaps them (also what the tree leaves to us) and stops their trees."""

    def __init__(self, log_path):
        self.log_path = log_path
        self.exited = {}
        self.reaped_cpu_s = 0.0

    def reap(self):
        while True:
            try:
                pid, status, usage = os.wait4(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if not pid:
                return
            self.exited[pid] = status
            self.reaped_cpu_s += usage.ru_utime + usage.ru_stime

    def start(self, command, env):
        # bash runs a simple command with exec, so the tree's root is the program itself.
        actions = [(os.POSIX_SPAWN_OPEN, 1, self.log_path, os.O_WRONLY | os.O_CREAT | os.O_APPEND,
                    0o644), (os.POSIX_SPAWN_DUP2, 1, 2), (os.POSIX_SPAWN_OPEN, 0, "/dev/null",
                                                          os.O_RDONLY, 0)]
        return os.posix_spawn("/bin/bash", ["bash", "-c", command], env, file_actions=actions)

    def living(self):
        self.reap()
        return [p for p in descendants() if process_sample(p) is not None]

    def remaining(self):
        """The tree's processes, exited ones not yet reaped included: a launch is over only when
        none is left, or its CPU time would be counted with the next launch's."""
        self.reap()
        return descendants()

    def stop_tree(self, root, grace):
        """TERM to the root; after `grace` s TERM to the rest; then KILL. Returns what survived."""
        for signals, wait in (([root], grace), (None, 1.0), (None, 10.0)):
            targets = signals if signals is not None else self.living()
            sig = signal.SIGKILL if wait == 10.0 else signal.SIGTERM
            for pid in targets:
                try:
                    os.kill(pid, sig)
                except (ProcessLookupError, PermissionError):
                    pass
            until = time.monotonic() + wait
            while self.remaining() and time.monotonic() < until:
                time.sleep(0.05)
            if not self.remaining():
                return []
        return self.remaining()


def launch_once(name, command, beacon, launches, args):
    home = tempfile.mkdtemp(prefix="nebrisk-launch-")
    for sub in ("data", "cache", "config"):
        os.mkdir(os.path.join(home, sub))
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data",
               XDG_CACHE_HOME=f"{home}/cache", XDG_CONFIG_HOME=f"{home}/config")
    command = command.replace("{port}", str(beacon.port)).replace("{home}", home)
    beacon.clear()
    cpu_before = launches.reaped_cpu_s
    started = time.monotonic()
    root = launches.start(command, env)

    def alive():
        launches.reap()
        return root not in launches.exited

    hit = beacon.wait_for(args.path, started + args.timeout, alive)
    record = {"name": name, "command": command, "loadavg": os.getloadavg()[0], "ok": bool(hit)}
    if not hit:
        record["error"] = ("exited before the beacon" if root in launches.exited
                           else f"no beacon within {args.timeout:.0f} s")
    else:
        record["load_ms"] = (hit[0] - started) * 1000
        record["beacon_query"] = hit[2]
        time.sleep(args.settle)
        procs = [s for s in map(process_sample, launches.living()) if s]
        record.update(procs=procs, n_procs=len(procs), pss_kb=sum(p["pss_kb"] for p in procs),
                      cpu_s=sum(p["cpu_s"] for p in procs) + launches.reaped_cpu_s - cpu_before,
                      distinct_kb=distinct_kib([p["pid"] for p in procs]))
        if not procs:
            record.update(ok=False, error="nothing left running at the memory sample")
    left = launches.stop_tree(root, args.grace)
    if left:
        record["survivors"] = left
    shutil.rmtree(home, ignore_errors=True)
    return record


def read_programs(path):
    programs = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                name, _, command = line.partition(" ")
                programs.append((name, command.strip()))
    if not programs or len({n for n, _ in programs}) != len(programs):
        sys.exit(f"{path}: needs at least one program, each with its own name")
    return programs


def summary(programs, records):
    def spread(values, fmt):
        return (fmt + " [" + fmt + "-" + fmt + "]") % (statistics.median(values), min(values),
                                                       max(values)) if values else "-"
    lines = ["program              ok    load ms          tree PSS MiB        tree distinct MiB"
             "   CPU s             procs  load1"]
    for name, _ in programs:
        mine = [r for r in records if r["name"] == name and not r["warmup"]]
        good = [r for r in mine if r["ok"]]
        lines.append("%-20s %-5s %-16s %-19s %-19s %-17s %-6s %.2f" % (
            name, f"{len(good)}/{len(mine)}", spread([r["load_ms"] for r in good], "%.0f"),
            spread([r["pss_kb"] / 1024 for r in good], "%.1f"),
            spread([r["distinct_kb"] / 1024 for r in good if r["distinct_kb"]], "%.1f"),
            spread([r["cpu_s"] for r in good], "%.2f"),
            spread([r["n_procs"] for r in good], "%d").split(" ")[0],
            statistics.median([r["loadavg"] for r in mine]) if mine else 0))
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--config", required=True, help="file of NAME COMMAND lines")
    ap.add_argument("-r", "--rounds", type=int, default=7)
    ap.add_argument("--warmup", type=int, default=1, help="rounds run first and not counted")
    ap.add_argument("--settle", type=float, default=2.0, help="s from the beacon to the memory sample")
    ap.add_argument("--timeout", type=float, default=30.0, help="s to wait for the beacon")
    ap.add_argument("--grace", type=float, default=3.0, help="s for the program to end after TERM")
    ap.add_argument("--gap", type=float, default=1.0, help="s of quiet between launches")
    ap.add_argument("--port", type=int, default=0, help="beacon port (0: any free one)")
    ap.add_argument("--path", default="/loaded", help="the beacon's path")
    ap.add_argument("--json", help="write every launch's record here")
    ap.add_argument("--app-log", default="/dev/null", help="append the programs' output here")
    args = ap.parse_args()
    programs = read_programs(args.config)

    PR_SET_CHILD_SUBREAPER = 36
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0):
        sys.exit("cannot become a child subreaper")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    beacon = BeaconServer(args.port)
    launches = Launches(args.app_log)
    records = []
    try:
        for round_no in range(-args.warmup, args.rounds):
            for name, command in programs:
                record = launch_once(name, command, beacon, launches, args)
                record.update(round=round_no, warmup=round_no < 0)
                records.append(record)
                if record["ok"]:
                    print("round %3d  %-20s load %5.0f ms  PSS %6.1f MiB  distinct %6.1f MiB  CPU "
                          "%.2f s  procs %d  load1 %.2f%s" % (
                              round_no, name, record["load_ms"], record["pss_kb"] / 1024,
                              (record["distinct_kb"] or 0) / 1024, record["cpu_s"],
                              record["n_procs"], record["loadavg"],
                              "  SURVIVORS %s" % record["survivors"] if "survivors" in record
                              else ""), file=sys.stderr, flush=True)
                else:
                    print("round %3d  %-20s FAILED: %s" % (round_no, name, record["error"]),
                          file=sys.stderr, flush=True)
                time.sleep(args.gap)
    finally:
        beacon.http.shutdown()
        if args.json:
            with open(args.json, "w") as f:
                json.dump({"rounds": args.rounds, "warmup": args.warmup, "settle_s": args.settle,
                           "results": records}, f, indent=1)
    print(summary(programs, records))
    return 0 if all(r["ok"] for r in records if not r["warmup"]) else 1


if __name__ == "__main__":
    sys.exit(main())
