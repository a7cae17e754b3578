#!/usr/bin/env python3
"""Start to the first screen grab showing the report's text: the viewer (viewer_bench --show
on the scrambled copy) beside glogg (on the same text, plain), both under one X server and
timed alike: each started on its own, the root window grabbed (through libX11 in this process,
a few milliseconds a grab; with xwd, some 40 ms a grab, where libX11 cannot be loaded) until
enough light-to-dark steps show a page of text; then its peak memory is read and it is ended.
Best of 3, the two alternating.

    xvfb-run -s "-screen 0 1280x1024x24" python3 bench/viewer_first_screen.py build/bin/viewer_bench
"""
import ctypes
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


def dark_steps_of_pixels(data, width, height, bytes_per_line, byte_order, bits_per_pixel):
    """Light-to-dark steps along every other row of 24/32-bit pixels."""
    step = bytes_per_line // max(width, 1)  # bytes per pixel as stored (4 for depth 24)
    if step != 4 or bits_per_pixel not in (24, 32):
        return 0
    green = 1 if byte_order == 0 else 2  # green sits in the middle either way
    steps = 0
    for y in range(0, height, 2):
        row = bytes(data[y * bytes_per_line + green:y * bytes_per_line + width * 4:4])
        dark = row.translate(DARKNESS)
        steps += dark.count(b"\x00\x01")
    return steps * 2


def dark_steps(xwd):
    """Light-to-dark steps of an xwd grab of the root."""
    if len(xwd) < 100:
        return 0
    head = struct.unpack(">25I", xwd[:100])
    header_size, width, height = head[0], head[4], head[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = head[7], head[11], head[12], head[19]
    data = memoryview(xwd)[header_size + ncolors * 12:]
    return dark_steps_of_pixels(data, width, height, bytes_per_line, byte_order, bits_per_pixel)


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class RootGrabber:
    """The root window's dark steps, grabbed over one connection of this process; None when
    libX11 cannot be used (the caller falls back to xwd)."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise OSError("no display")
        self.root = self.x.XDefaultRootWindow(self.display)
        self.size = (self.x.XDisplayWidth(self.display, 0), self.x.XDisplayHeight(self.display, 0))

    def dark_steps(self):
        image = self.x.XGetImage(self.display, self.root, 0, 0, self.size[0], self.size[1], 0xFFFFFFFF, 2)
        if not image:
            return 0
        try:
            im = image.contents
            data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
            return dark_steps_of_pixels(data, im.width, im.height, im.bytes_per_line, im.byte_order,
                                        im.bits_per_pixel)
        finally:
            self.x.XDestroyImage(image)


def make_grabber():
    try:
        return RootGrabber().dark_steps
    except OSError:
        return lambda: dark_steps(subprocess.run(["xwd", "-root", "-silent"], capture_output=True).stdout)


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


def first_screen(cmd, grab, env=None, timeout=120.0):
    start = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = None
    try:
        while time.monotonic() - start < timeout:
            if grab() >= DARK_STEPS_FOR_TEXT:
                shown = time.monotonic() - start
                break
            time.sleep(0.002)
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
        grab = make_grabber()
        for _ in range(3):
            runs["viewer"].append(first_screen([bench, "--show", report], grab, env))
            if glogg:
                runs["glogg"].append(first_screen([glogg, "-m", plain], grab))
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
