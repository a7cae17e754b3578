#!/usr/bin/env python3
"""The viewer's peak memory at its first screen, as a user meets it: the shipped program
(tracing on, as built), started as scripts/demo starts it (the stand-in host on a demo district,
the settings server with the district's seed, the program with the session's id) on the display
this runs on, under a window manager. A report of 1,000,000 lines is added for the signed-on
user and made ready; once the main window is shown and the program idle, its resident size is
read (idle), its peak is reset (/proc/PID/clear_refs), and the report's row is double-clicked as
a user does. When the viewer's window is open and the program idle again, the peak (VmHWM) is
read. The figure: peak minus idle, over the size of the local copy (the report's bytes).

    xvfb-run -a -s "-screen 0 1280x1024x24" python3 bench/viewer_memory.py BUILD/bin [--rounds N]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

LINES = 1000000


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return -1


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        parts = f.read().rsplit(")", 1)[1].split()
    return int(parts[11]) + int(parts[12])


def wait_idle(pid, quiet_s=2.0, timeout_s=300.0):
    """Until the process used no processor time for quiet_s."""
    deadline = time.monotonic() + timeout_s
    last, since = cpu_ticks(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.25)
        now = cpu_ticks(pid)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet_s:
            return True
    return False


def wait_for(predicate, timeout_s=120.0):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.1)
    return False


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def one_round(bin_dir, work):
    district = os.path.join(work, "district")
    subprocess.run([f"{bin_dir}/hostd", "--make-demo", district, "--kind", "MPE", "--seed", "1"], check=True,
                   capture_output=True)
    seed = os.path.join(district, "suited-seed.json")
    text = open(seed, encoding="utf-8").read()
    user = re.search(r'"strServerUserName"\s*:\s*"([^"]*)"', text).group(1)
    number = subprocess.run([f"{bin_dir}/hostd", "--add-report", district, "--user", user, "--lines", str(LINES),
                             "--title", "BIG REPORT"], check=True, capture_output=True, text=True).stdout.strip()
    # An added report is not ready; a ready one opens (the index record's ready flag, byte 139).
    index = os.path.join(district, "reports.idx")
    data = bytearray(open(index, "rb").read())
    for at in range(0, len(data), 160):
        if data[at:at + 6] == number.encode():
            data[at + 139:at + 140] = b"F"
    with open(index + ".new", "wb") as f:
        f.write(data)
    os.replace(index + ".new", index)

    procs = []
    try:
        port_file = os.path.join(work, "hostd.port")
        hostd = subprocess.Popen([f"{bin_dir}/hostd", "--data", district, "--port", "0", "--port-file", port_file,
                                  "--log", os.path.join(work, "hostd.log")], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        procs.append(hostd)
        wait_for(lambda: os.path.exists(port_file) and open(port_file).read().strip())
        port = open(port_file).read().strip()
        sid = subprocess.run([f"{bin_dir}/hostd", "--fill-seed-port", seed, port], check=True, capture_output=True,
                             text=True).stdout.strip()
        socket = os.path.join(work, "rqm")
        out = os.path.join(work, "suited.out")
        with open(out, "w") as o:
            procs.append(subprocess.Popen([f"{bin_dir}/suited", "--socket", socket, "--data",
                                           os.path.join(work, "suited"), "--seed", seed], stdout=o,
                                          stderr=subprocess.DEVNULL))
        wait_for(lambda: "READY" in open(out).read())
        record = os.path.join(work, "record.txt")
        env = dict(os.environ, APPDATA=os.path.join(work, "appdata"), ZRVRQM_SOCKET=socket, ZRV_UNATTENDED=record,
                   QT_QPA_PLATFORM="xcb")
        os.makedirs(env["APPDATA"])
        program = subprocess.Popen([f"{bin_dir}/skarnel", f"SID={sid}", f"PoRt={port}"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(program)
        pid = program.pid
        if not wait_for(lambda: os.path.exists(record) and "MARK shown" in open(record).read()):
            return None
        wait_idle(pid)
        # The main window: the shown top-level window named so (the splash window has gone by now).
        origin = []

        def main_window_origin():
            for window in xdotool("search", "--pid", str(pid), "--onlyvisible", "--name", "^Skarnel"):
                info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
                g = {k.strip(): v.strip() for k, _, v in (line.partition(":") for line in info.splitlines()) if v}
                if g.get("Map State") == "IsViewable" and "Absolute upper-left X" in g:
                    origin[:] = [window, int(g["Absolute upper-left X"]), int(g["Absolute upper-left Y"])]
                    return True
            return False

        if not wait_for(main_window_origin, timeout_s=30):
            return None
        idle = status_kb(pid, "VmRSS")
        with open(f"/proc/{pid}/clear_refs", "w") as f:
            f.write("5")
        # The newest report is the grid's first row: a double-click on its file number.
        x, y = origin[1] + 512, origin[2] + 135
        start = time.monotonic()
        xdotool("mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1")
        if not wait_for(lambda: bool(xdotool("search", "--pid", str(pid), "--onlyvisible", "--name", "^View #1")),
                        timeout_s=300):
            return None
        opened = time.monotonic() - start
        wait_idle(pid)
        peak = status_kb(pid, "VmHWM")
        settled = status_kb(pid, "VmRSS")
        copies = [os.path.join(d, n) for d, _, names in os.walk(env["APPDATA"]) for n in names
                  if n.startswith("TQPL-") and "BIG REPORT" in n]
        if not copies:
            return None  # another row opened
        size_kb = os.path.getsize(copies[0]) / 1024.0
        return {"idle": idle, "peak": peak, "settled": settled, "size": size_kb, "opened": opened}
    finally:
        for p in reversed(procs):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY") or not shutil.which("xdotool"):
        print(__doc__)
        return 2
    bin_dir = os.path.abspath(args.bin)
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) \
        if shutil.which("openbox") else None
    results = []
    try:
        for _ in range(args.rounds):
            with tempfile.TemporaryDirectory(prefix="viewer-memory-", dir="/tmp") as work:
                r = one_round(bin_dir, work)
            if r is None:
                print("viewer_memory: the viewer did not open")
                return 1
            results.append(r)
            print(f"  idle {r['idle'] / 1024:.1f} MB, peak {r['peak'] / 1024:.1f} MB, settled "
                  f"{r['settled'] / 1024:.1f} MB, report {r['size'] / 1024:.1f} MB, viewer open after "
                  f"{r['opened']:.1f} s: (peak - idle) / report {(r['peak'] - r['idle']) / r['size']:.2f}x, "
                  f"(settled - idle) / report {(r['settled'] - r['idle']) / r['size']:.2f}x")
    finally:
        if wm:
            wm.terminate()
            wm.wait()
    ratios = sorted((r["peak"] - r["idle"]) / r["size"] for r in results)
    print(f"viewer's peak memory at its first screen, as shipped through the host: median "
          f"{ratios[len(ratios) // 2]:.2f}x the report (min {ratios[0]:.2f}, max {ratios[-1]:.2f}, "
          f"{len(ratios)} rounds)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
