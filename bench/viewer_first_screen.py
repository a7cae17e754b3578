#!/usr/bin/env python3
"""Start to the first screen grab showing the report's text: the viewer (viewer_bench --show
on the scrambled copy) beside glogg (on the same text, plain), both under one X server and
timed alike: each started on its own, the root window grabbed with xwd until enough
light-to-dark steps show a page of text; then its peak memory is read and it is ended. Best of 3, the
two alternating.

    xvfb-run -s "-screen 0 1280x1024x24" python3 bench/viewer_first_screen.py build/bin/viewer_bench
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

# Light-to-dark steps along the grabbed rows: the bare X root (black) has none, menus and
# toolbars of an empty window under 4,000, a screenful of report text over 15,000.
DARK_STEPS_FOR_TEXT = 8000


def dark_steps(xwd):
    """Light-to-dark steps along every other row of a 24/32-bit xwd grab of the root."""
    if len(xwd) < 100:
        return 0
    head = struct.unpack(">25I", xwd[:100])
    header_size, width, height = head[0], head[4], head[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = head[7], head[11], head[12], head[19]
    step = bytes_per_line // max(width, 1)  # bytes per pixel as stored (4 for depth 24)
    if step != 4 or bits_per_pixel not in (24, 32):
        return 0
    data = memoryview(xwd)[header_size + ncolors * 12:]
    green = 1 if byte_order == 0 else 2  # green sits in the middle either way
    steps = 0
    for y in range(0, height, 2):
        row = bytes(data[y * bytes_per_line + green:y * bytes_per_line + width * 4:4])
        dark = row.translate(DARKNESS)
        steps += dark.count(b"\x00\x01")
    return steps * 2


# Each byte of green to 1 (dark) or 0 (light).
DARKNESS = bytes(1 if g < 96 else 0 for g in range(256))


def peak_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def first_screen(cmd, env=None, timeout=120.0):
    start = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = None
    try:
        while time.monotonic() - start < timeout:
            grab = subprocess.run(["xwd", "-root", "-silent"], capture_output=True).stdout
            if dark_steps(grab) >= DARK_STEPS_FOR_TEXT:
                shown = time.monotonic() - start
                break
            time.sleep(0.005)
        time.sleep(0.5)  # what it holds once the page is up
        peak = peak_kb(proc.pid)
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return shown, peak


def main():
    if len(sys.argv) < 2 or not os.environ.get("DISPLAY"):
        print(__doc__)
        return 2
    bench = os.path.abspath(sys.argv[1])
    glogg = shutil.which("glogg")
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([bench, "--make", folder], check=True)
        report = os.path.join(folder, "report.txt")
        plain = os.path.join(folder, "plain.txt")
        size_kb = os.path.getsize(plain) / 1024.0
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        runs = {"viewer": [], "glogg": []}
        for _ in range(3):
            runs["viewer"].append(first_screen([bench, "--show", report], env))
            if glogg:
                runs["glogg"].append(first_screen([glogg, "-m", plain]))
        for name, results in runs.items():
            times = [t for t, _ in results if t is not None]
            peaks = [p for _, p in results if p > 0]
            if not results:
                print(f"{name:8s} not installed")
                continue
            best = f"{min(times) * 1000:9.0f} ms" if times else "   no text"
            peak = f"{max(peaks) / size_kb:5.2f} x the file" if peaks else "?"
            print(f"{name:8s} first screen with text {best}   peak memory {peak}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
