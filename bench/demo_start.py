#!/usr/bin/env python3
"""The demo as a new user starts it: `scripts/demo` on two cores (taskset -c 0,1), with a
fresh home folder, on the display this runs on (scripts/bench gives it a virtual one; with
none, the script starts its own), from the command to the program's shown main window (its
own record of an unattended run, ZRV_UNATTENDED). Each run is ended by the session's
TERMINATE and must leave nothing behind.

    bench/demo_start.py [--rounds N] [--repo DIR] [--fresh-clone] [--cores LIST]

By default it times N (5) starts of the repository's demo whose build is already made:
the "second start". With --fresh-clone it first clones the repository into a temporary
folder and times the first start there, the build included (ccache off), once, then the
second starts of that clone. --cores gives other cores to taskset (0-7 for eight). Prints
each start's milestones (settings, host ready, index, shown) from the command's start and
the median with its spread.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GOAL_SECOND_START_MS = 1000


def now_ms():
    return int(time.monotonic() * 1000)


def marks(record):
    """The milestones of an unattended run's record: name -> monotonic ms."""
    out = {}
    try:
        with open(record, encoding="utf-8", errors="replace") as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3 and parts[0] == "MARK":
                    out[parts[1]] = int(parts[2])
    except FileNotFoundError:
        pass
    return out


def boxes(record):
    try:
        with open(record, encoding="utf-8", errors="replace") as f:
            return [line[4:].rstrip("\n") for line in f if line.startswith("BOX ")]
    except FileNotFoundError:
        return []


def instances():
    """The program's processes of this account (a second one is refused)."""
    count = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() == "skarnel" and os.stat(f"/proc/{pid}").st_uid == os.getuid():
                    count += 1
        except OSError:
            pass
    return count


def one_start(repo, programs_env, timeout_s, cores):
    """One run of scripts/demo; its milestones in ms from the command's start."""
    deadline = time.monotonic() + 300
    while instances() and time.monotonic() < deadline:
        time.sleep(0.2)
    with tempfile.TemporaryDirectory(prefix="demo-start-") as tmp:
        home = os.path.join(tmp, "home")
        os.mkdir(home)
        record = os.path.join(tmp, "unattended.txt")
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        for name in ("QT_QPA_PLATFORM", "APPDATA", "ZRVRQM_SOCKET", "CUPS_SERVER"):
            env.pop(name, None)
        env.update(programs_env)
        env["HOME"] = home
        env["ZRV_UNATTENDED"] = record
        out_path = os.path.join(tmp, "out.txt")
        with open(out_path, "wb") as out:
            start = now_ms()
            proc = subprocess.Popen(["taskset", "-c", cores, os.path.join(repo, "scripts", "demo")],
                                    env=env, stdout=out, stderr=subprocess.STDOUT, cwd=repo)
            deadline = time.monotonic() + timeout_s
            seen = {}
            while time.monotonic() < deadline and proc.poll() is None:
                seen = marks(record)
                if "shown" in seen or boxes(record):
                    break
                time.sleep(0.005)
            with open(out_path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            work = re.search(r"work folder[^:]*: (\S+)", text)
            if work and proc.poll() is None:
                subprocess.run([env.get("ZRV_BENCH_SUITED", "suited"), "admin", work.group(1) + "/rqm", "push",
                                "DEMO-SESSION-1", "CMD=TERMINATE"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=30, check=False)
            try:
                status = proc.wait(timeout=120)
            except subprocess.TimeoutExpired:
                proc.kill()
                status = proc.wait()
        with open(out_path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        left = work and os.path.exists(work.group(1))
        if "shown" not in seen or status != 0 or left:
            sys.stdout.write(text)
            for box in boxes(record):
                print("box:", box)
            raise SystemExit("the demo did not reach its shown main window and end cleanly "
                             f"(status {status}{', work folder left' if left else ''})")
        return {name: ms - start for name, ms in seen.items()}


def line(label, m):
    return (f"{label}: shown {m['shown']} ms (settings {m.get('settings', '-')}, host ready "
            f"{m.get('ready', '-')}, index {m.get('index', '-')})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--repo", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--fresh-clone", action="store_true")
    parser.add_argument("--cores", default="0,1")
    args = parser.parse_args()

    repo = args.repo
    clone_dir = None
    programs_env = {}
    if args.fresh_clone:
        clone_dir = tempfile.mkdtemp(prefix="skarnel-clone-")
        subprocess.run(["git", "clone", "-q", args.repo, clone_dir], check=True)
        repo = clone_dir
        programs_env["CCACHE_DISABLE"] = "1"
        os.environ.pop("ZRV_BUILD_DIR", None)
    build = os.environ.get("ZRV_BUILD_DIR", os.path.join(repo, "build"))
    programs_env["ZRV_BENCH_SUITED"] = os.path.join(build, "bin", "suited")
    display = os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY") or "none: the script's own"
    print(f"== demo_start: scripts/demo of {repo} on cores {args.cores}, display {display} "
          f"(load average {os.getloadavg()[0]:.1f})")
    try:
        if args.fresh_clone:
            first = one_start(repo, programs_env, timeout_s=4 * 3600, cores=args.cores)
            print(line("first start, build included", first))
        seconds = []
        for k in range(args.rounds):
            m = one_start(repo, programs_env, timeout_s=300, cores=args.cores)
            seconds.append(m["shown"])
            print(line(f"second start {k + 1}", m))
        if seconds:
            median = statistics.median(seconds)
            print(f"second start to the shown window: median {median:.0f} ms "
                  f"(min {min(seconds)}, max {max(seconds)}, {len(seconds)} rounds); "
                  f"goal under {GOAL_SECOND_START_MS} ms: {'met' if median < GOAL_SECOND_START_MS else 'MISSED'}")
    finally:
        if clone_dir:
            shutil.rmtree(clone_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
