#!/usr/bin/env python3
"""The route run of today's program beside the program as it was at commit 34eabc0, when it
sent every route at once: `route_bench --delays D --rounds 1` of the two builds in turn, N
times at each delay, who goes first alternating, both against today's hostd (the old build's
folder gets a copy of it). Each run of route_bench checks its own outputs (the 100 routes
hostd logged, the index left behind, the contents gone) and fails when they differ.

    bench/route_was.py [--rounds N] [--delays 0,10,100] [--cores 6,7]
                       [--new BUILD/bin/route_bench] [--old-build DIR] [--commit 34eabc0]

The old build is made once, when DIR (default /tmp/route-was-34eabc0) has no route_bench:
the commit's tree taken by `git archive` into DIR/src, today's bench/route_bench.cpp copied
into it with the two changes it needs there (the link of that commit has no request ledger:
"nothing is awaited" is read as no file command pending) and its CMake lines added, then
built Release without the tests. It takes a few minutes, so scripts/bench does not run this;
CI never does.

Prints each run's figures, then per delay the medians of each program's time (from the click
on Route to the last delete's answer) and of its processor time and hostd's in that time, the
median of today's / old ratios of the pairs with their spread (goal at 0 ms: no more than 1),
the requests each program sent in its last run and the load average.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Today's bench as it must read on the old tree: the link had no ledger then.
ADAPT = [
    ("hostlink::MainWindow().ZRVDLUsers().ListCount() > 0 && hostlink::gSocketPVRT->Ledger().Empty()",
     "hostlink::MainWindow().ZRVDLUsers().ListCount() > 0 && hostlink::gSocketPVRT->PendingFileCommands() == 0"),
    ("PumpUntil([] { return hostlink::gSocketPVRT->Ledger().Empty(); }, 10000);",
     "PumpUntil([] { return hostlink::gSocketPVRT->PendingFileCommands() == 0; }, 10000);"),
]
CMAKE_LINES = """
# The route benchmark, as today's tree builds it (route_was.py); its hostd is today's, copied.
if(TARGET route_bench)
  target_link_libraries(route_bench PRIVATE zrv_viewer zrv_hostfiles zrv_browser)
endif()
"""


def make_old(commit, folder):
    source = os.path.join(folder, "src")
    build = os.path.join(folder, "build")
    if os.path.isdir(source):
        shutil.rmtree(source)
    os.makedirs(source)
    archive = subprocess.run(["git", "-C", REPO, "archive", commit], check=True, stdout=subprocess.PIPE).stdout
    subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
    with open(os.path.join(REPO, "bench", "route_bench.cpp"), encoding="utf-8") as f:
        text = f.read()
    for old, new in ADAPT:
        if text.count(old) != 1:
            sys.exit(f"route_bench.cpp no longer has, once: {old}")
        text = text.replace(old, new)
    with open(os.path.join(source, "bench", "route_bench.cpp"), "w", encoding="utf-8") as f:
        f.write(text)
    with open(os.path.join(source, "bench", "CMakeLists.txt"), "a", encoding="utf-8") as f:
        f.write(CMAKE_LINES)
    subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DZRV_BUILD_TESTS=OFF", "-DZRV_BUILD_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "route_bench", "-j4"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "bin", "route_bench")


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def one_run(bench, delay, cores):
    """One route_bench round at one delay: the program's time and the peers', its requests."""
    command = [bench, "--delays", str(delay), "--rounds", "1"]
    if cores:
        command = ["taskset", "-c", cores] + command
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=600)
    out = done.stdout
    round_line = re.search(r"round 1 \(program first\): program ([\d.]+) ms.*?\(a\) one round trip a file ([\d.]+) ms, "
                           r"\(b\) every route at once ([\d.]+) ms", out)
    if done.returncode != 0 or not round_line or "every run: 100 routes logged" not in out:
        sys.exit(f"{bench} at {delay} ms failed (exit {done.returncode}):\n{out}\n{done.stderr}")
    requests = re.search(r"\(hostd's log\): (.*)", out)
    cpu = re.search(r"client program ([\d.]+) ms.*hostd beside the program ([\d.]+) ms", out)
    return {"ms": float(round_line.group(1)), "a": float(round_line.group(2)), "b": float(round_line.group(3)),
            "requests": requests.group(1) if requests else "?",
            "cpu": float(cpu.group(1)) if cpu else 0.0, "host": float(cpu.group(2)) if cpu else 0.0}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=0, help="pairs a delay (default 15 at 0 ms, 7 else)")
    parser.add_argument("--delays", default="0,10,100")
    parser.add_argument("--cores", default="6,7", help="for taskset; empty for none")
    parser.add_argument("--new", default=os.path.join(os.environ.get("ZRV_BUILD_DIR", os.path.join(REPO, "build-bench")),
                                                      "bin", "route_bench"))
    parser.add_argument("--old-build", default="/tmp/route-was-34eabc0")
    parser.add_argument("--commit", default="34eabc0")
    args = parser.parse_args()

    if not os.access(args.new, os.X_OK):
        sys.exit(f"no route_bench at {args.new} (cmake --build ... --target route_bench hostd)")
    old = os.path.join(args.old_build, "build", "bin", "route_bench")
    if not os.access(old, os.X_OK):
        print(f"building route_bench at {args.commit} in {args.old_build} ...", flush=True)
        old = make_old(args.commit, args.old_build)
    # One host for both: today's hostd beside each route_bench.
    shutil.copy2(os.path.join(os.path.dirname(args.new), "hostd"), os.path.join(os.path.dirname(old), "hostd"))

    print(f"today's program ({args.new}) beside the program at {args.commit} ({old}), "
          f"route_bench --rounds 1 of each in turn, cores {args.cores or 'any'}")
    for delay in [int(d) for d in args.delays.split(",")]:
        rounds = args.rounds or (15 if delay == 0 else 7)
        print(f"\nreplies held {delay} ms; load average at the start: {load()}", flush=True)
        new_ms, old_ms, ratios, last = [], [], [], {}
        cpu = {"today": [], "old": []}
        host = {"today": [], "old": []}
        for i in range(rounds):
            order = [("today", args.new), ("old", old)] if i % 2 == 0 else [("old", old), ("today", args.new)]
            got = {}
            for name, bench in order:
                got[name] = one_run(bench, delay, args.cores)
                last[name] = got[name]["requests"]
                cpu[name].append(got[name]["cpu"])
                host[name].append(got[name]["host"])
            new_ms.append(got["today"]["ms"])
            old_ms.append(got["old"]["ms"])
            ratios.append(got["today"]["ms"] / got["old"]["ms"])
            print(f"  pair {i + 1} ({order[0][0]} first): today {got['today']['ms']:.1f} ms "
                  f"(its peers (a) {got['today']['a']:.1f}, (b) {got['today']['b']:.1f}), "
                  f"old {got['old']['ms']:.1f} ms (its peers (a) {got['old']['a']:.1f}, (b) {got['old']['b']:.1f}); "
                  f"ratio {ratios[-1]:.2f}", flush=True)
        print(f"requests of the last run: today {last['today']}")
        print(f"                          old   {last['old']}")
        print(f"medians: today {statistics.median(new_ms):.1f} ms, old {statistics.median(old_ms):.1f} ms")
        print(f"processor time in the timed part, medians: today {statistics.median(cpu['today']):.1f} ms, "
              f"old {statistics.median(cpu['old']):.1f} ms; hostd beside them {statistics.median(host['today']):.0f} "
              f"and {statistics.median(host['old']):.0f} ms")
        print(f"today / old at {delay} ms: median ratio {statistics.median(ratios):.2f} "
              f"(min {min(ratios):.2f}, max {max(ratios):.2f}, {rounds} pairs)"
              + (f"; goal <= 1.00: {'MET' if statistics.median(ratios) <= 1.0 else 'MISSED'}" if delay == 0 else ""))
        print(f"load average at the end: {load()}", flush=True)


if __name__ == "__main__":
    main()
