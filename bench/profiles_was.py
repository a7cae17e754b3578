#!/usr/bin/env python3
"""Printer-profile saves and deletes of today's program beside the program as it was at commit
c045d37, before its book of profile commands was folded: `profiles_bench --rounds N` of the two
builds in turn, who goes first alternating. Each run checks its own outputs (every command
reached the host for its profile in order, was answered and handled, and the store is the
host's again at the end) and fails when they differ.

    bench/profiles_was.py [--rounds N] [--pairs P] [--cores 4,5]
                          [--new BUILD/bin/profiles_bench] [--old-build DIR] [--commit c045d37]

The old build: the commit's tree taken once by `git archive` into DIR/src (default
/tmp/profiles-was-c045d37) with the bench's CMake lines added, today's bench/profiles_bench.cpp
and the tests' scripted host (tests/support/FakeHost.*, which can answer without delay since)
copied into it whenever they changed, built Release without the tests (the first build takes
minutes, later ones only the bench). The bench needs no other change there: the dialog's
SaveProfile and DeleteProfile, the name dialog and the state reset are the same. The old
program's run grows with every command, so scripts/bench does not run this; CI never does.

Prints each run's figures as the bench prints them, then for each program the median over its
runs of the last thousand commands' processor time over the first's, and the load average.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Today's files the old tree builds the bench from: the bench and the scripted host it uses.
COPIED = ["bench/profiles_bench.cpp", "tests/support/FakeHost.h", "tests/support/FakeHost.cpp"]


def cmake_lines():
    """The profile bench's block of today's bench/CMakeLists.txt."""
    with open(os.path.join(REPO, "bench", "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"\n(# The profile benchmark.*?\nendif\(\)\n)", text, re.S)
    if not block:
        sys.exit("bench/CMakeLists.txt no longer has the profile benchmark's block")
    return "\n" + block.group(1)


def same_file(a, b):
    if not os.path.exists(b):
        return False
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def make_old(commit, folder):
    """The old tree in DIR/src (taken once), today's bench files in it, built; the bench's path."""
    source = os.path.join(folder, "src")
    build = os.path.join(folder, "build")
    if not os.path.isdir(source):
        print(f"taking the tree of {commit} into {source} ...", flush=True)
        os.makedirs(source)
        archive = subprocess.run(["git", "-C", REPO, "archive", commit], check=True, stdout=subprocess.PIPE).stdout
        subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
        with open(os.path.join(source, "bench", "CMakeLists.txt"), "a", encoding="utf-8") as f:
            f.write(cmake_lines())
    # Copied only when changed, so that a build already made is kept.
    for name in COPIED:
        if not same_file(os.path.join(REPO, name), os.path.join(source, name)):
            shutil.copy2(os.path.join(REPO, name), os.path.join(source, name))
    if not os.path.isfile(os.path.join(build, "build.ninja")):
        subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DZRV_BUILD_TESTS=OFF", "-DZRV_BUILD_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "profiles_bench", "-j4"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "bin", "profiles_bench")


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def one_run(bench, rounds, cores):
    """One profiles_bench run; its output and its median ratio last/first (processor time)."""
    command = [bench, "--rounds", str(rounds)]
    if cores:
        command = ["taskset", "-c", cores] + command
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=6 * 3600)
    out = done.stdout
    ratio = re.search(r"last thousand / first, as shipped, processor time: median ratio ([\d.]+)", out)
    # A missed goal exits 1 with its figures printed; anything else is a failed run.
    if done.returncode not in (0, 1) or not ratio or "FAILED" in out:
        sys.exit(f"{bench} failed (exit {done.returncode}):\n{out}\n{done.stderr}")
    return out, float(ratio.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=3, help="rounds of each profiles_bench run")
    parser.add_argument("--pairs", type=int, default=1, help="runs of each program, taking turns")
    parser.add_argument("--cores", default="4,5", help="for taskset; empty for none")
    parser.add_argument("--new", default=os.path.join(os.environ.get("ZRV_BUILD_DIR", os.path.join(REPO, "build-bench")),
                                                      "bin", "profiles_bench"))
    parser.add_argument("--old-build", default="/tmp/profiles-was-c045d37")
    parser.add_argument("--commit", default="c045d37")
    args = parser.parse_args()

    if not os.access(args.new, os.X_OK):
        sys.exit(f"no profiles_bench at {args.new} (cmake --build ... --target profiles_bench)")
    print(f"building profiles_bench at {args.commit} in {args.old_build} ...", flush=True)
    old = make_old(args.commit, args.old_build)

    print(f"today's program ({args.new}) beside the program at {args.commit} ({old}), "
          f"profiles_bench --rounds {args.rounds} of each in turn, cores {args.cores or 'any'}")
    print(f"load average at the start: {load()}", flush=True)
    ratios = {"today": [], "old": []}
    for i in range(args.pairs):
        order = [("today", args.new), ("old", old)] if i % 2 == 0 else [("old", old), ("today", args.new)]
        for name, bench in order:
            out, ratio = one_run(bench, args.rounds, args.cores)
            ratios[name].append(ratio)
            label = "today's build" if name == "today" else args.commit
            print(f"\n== {label}, run {i + 1}\n{out}", flush=True)
    for name in ("today", "old"):
        label = "today" if name == "today" else args.commit
        print(f"{label}: last thousand / first, as shipped, processor time, median of the runs' medians "
              f"{statistics.median(ratios[name]):.2f} ({', '.join(f'{r:.2f}' for r in ratios[name])})")
    print(f"load average at the end: {load()}", flush=True)


if __name__ == "__main__":
    main()
