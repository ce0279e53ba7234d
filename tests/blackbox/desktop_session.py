"""What the desktop tests need beyond the harness: a private Xvfb display, a tray host, reading
windows back from the X server, screenshots, and reading the pairing code off the card."""
import ctypes
import os
import subprocess

import harness
import xserver
from waiting import stop

DEJAVU_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SCREEN_W, SCREEN_H = 1280, 800
TAB_H = 46


class Xvfb(xserver.Xvfb):
    """The desktop tests' X server, with the helper programs that live as long as it does."""

    def __init__(self, width=SCREEN_W, height=SCREEN_H):
        super().__init__(width, height)
        self.helpers = []

    @property
    def env(self):
        return {"DISPLAY": self.display}

    def run(self, *cmd, check=False):
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(list(cmd), env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              check=check)

    def start_helper(self, *cmd):
        """A program on this display that lives as long as the display (a tray host, say)."""
        env = dict(os.environ, DISPLAY=self.display, HOME=os.environ.get("HOME", "/tmp"))
        proc = subprocess.Popen(list(cmd), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers.append(proc)
        return proc

    def stop(self):
        for proc in self.helpers:
            stop(proc)
        self.close()

    # -- windows

    def windows(self, name="^Quenderlin$"):
        """The ids of the viewable windows whose name matches."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name", name).stdout.decode()
        return [int(line) for line in out.split()]

    def geometry(self, window):
        """(x, y, width, height) of the window's client area on the screen."""
        info = self.run("xwininfo", "-id", str(window)).stdout.decode()
        fields = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def click(self, x, y, button=1):
        self.run("xdotool", "mousemove", str(x), str(y), "click", str(button), check=True)

    def screenshot(self, path, crop=None):
        """The screen (or the crop (x, y, w, h) of it) as a PNG file."""
        args = ["import", "-display", self.display, "-window", "root"]
        if crop:
            args += ["-crop", "%dx%d+%d+%d" % (crop[2], crop[3], crop[0], crop[1]), "+repage"]
        subprocess.run(args + [path], check=True)

    def grey_screen(self):
        """The whole screen as a grey image: (width, height, bytes)."""
        raw = subprocess.run(["import", "-display", self.display, "-window", "root", "-colorspace", "Gray",
                              "-depth", "8", "pgm:-"], stdout=subprocess.PIPE, check=True).stdout
        return parse_pgm(raw)

    def close_window(self, window):
        """Asks the window to close as a window manager's close button would (WM_DELETE_WINDOW)."""
        send_delete_window(self.display, window)


# ---------------------------------------------------------------------------------------------
# WM_DELETE_WINDOW through Xlib


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _xlib():
    """libX11 with the signatures of the calls made here."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def send_delete_window(display, window):
    x11 = _xlib()
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise AssertionError("cannot open display %s" % display)
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.l[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


# ---------------------------------------------------------------------------------------------
# Reading the code off the card


def parse_pgm(raw):
    """(width, height, pixels) of a binary PGM with 8-bit samples."""
    parts = []
    pos = 0
    while len(parts) < 4:
        while raw[pos:pos + 1].isspace():
            pos += 1
        if raw[pos:pos + 1] == b"#":
            pos = raw.index(b"\n", pos)
            continue
        end = pos
        while not raw[end:end + 1].isspace():
            end += 1
        parts.append(raw[pos:end])
        pos = end
    assert parts[0] == b"P5" and parts[3] == b"255", parts
    width, height = int(parts[1]), int(parts[2])
    return width, height, raw[pos + 1:pos + 1 + width * height]


def _shape(width, height, pixels, box, grid=(12, 18)):
    """The ink (bright pixels) inside box, cut to its bounding box and sampled on a grid of shares."""
    x0, y0, x1, y1 = box
    ink = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if pixels[y * width + x] > 128]
    if not ink:
        return None
    bx0, bx1 = min(p[0] for p in ink), max(p[0] for p in ink) + 1
    by0, by1 = min(p[1] for p in ink), max(p[1] for p in ink) + 1
    gw, gh = grid
    cells = []
    for gy in range(gh):
        for gx in range(gw):
            cx0 = bx0 + (bx1 - bx0) * gx // gw
            cx1 = max(cx0 + 1, bx0 + (bx1 - bx0) * (gx + 1) // gw)
            cy0 = by0 + (by1 - by0) * gy // gh
            cy1 = max(cy0 + 1, by0 + (by1 - by0) * (gy + 1) // gh)
            total = sum(pixels[y * width + x] for y in range(cy0, cy1) for x in range(cx0, cx1))
            cells.append(total / (255.0 * (cx1 - cx0) * (cy1 - cy0)))
    return (bx1 - bx0) / float(by1 - by0), cells


_TEMPLATES = {}


def _templates():
    if not _TEMPLATES:
        for digit in "0123456789":
            raw = subprocess.run(["convert", "-background", "black", "-fill", "white", "-font", DEJAVU_BOLD,
                                  "-density", "72", "-pointsize", "32", "label:" + digit, "-colorspace", "Gray",
                                  "-depth", "8", "pgm:-"], stdout=subprocess.PIPE, check=True).stdout
            w, h, px = parse_pgm(raw)
            _TEMPLATES[digit] = _shape(w, h, px, (0, 0, w, h))
    return _TEMPLATES


def _closest_digit(shape):
    aspect, cells = shape

    def distance(template):
        t_aspect, t_cells = template
        return sum(abs(a - b) for a, b in zip(cells, t_cells)) + 20 * abs(aspect - t_aspect)

    return min(_templates().items(), key=lambda item: distance(item[1]))[0]


def read_code(xvfb, window):
    """The six digits that the window's card shows (or None when there are not six glyphs)."""
    wx, wy, _, _ = xvfb.geometry(window)
    width, height, pixels = xvfb.grey_screen()
    # The digits sit in the code box (30, 174)-(310, 244), right of the ring (which ends at x 65).
    x0, x1 = wx + 70, wx + 305
    y0, y1 = wy + TAB_H + 178, wy + TAB_H + 240
    columns = [any(pixels[y * width + x] > 128 for y in range(y0, y1)) for x in range(x0, x1)]
    runs, start = [], None
    for i, inked in enumerate(columns + [False]):
        if inked and start is None:
            start = i
        elif not inked and start is not None:
            runs.append((x0 + start, x0 + i))
            start = None
    if len(runs) != 6:
        return None
    return "".join(_closest_digit(_shape(width, height, pixels, (a, y0, b, y1))) for a, b in runs)


def selection_owner(display, selection):
    """The window that owns an X selection (0 when none does)."""
    x11 = _xlib()
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        return 0
    try:
        return x11.XGetSelectionOwner(dpy, x11.XInternAtom(dpy, selection.encode(), 0))
    finally:
        x11.XCloseDisplay(dpy)


def start_tray_host(xvfb):
    """icewm with its notification area, ready once it owns the system tray selection.

    An X server with no client resets when the last one leaves (our own probes included) and
    refuses connections meanwhile; an icewm that was refused has ended, and is started again."""
    host = [xvfb.start_helper("icewm")]

    def owns_tray():
        if host[0].poll() is not None:
            host[0] = xvfb.start_helper("icewm")
            return 0
        return selection_owner(xvfb.display, "_NET_SYSTEM_TRAY_S0")
    harness.wait_until(owns_tray, what="the tray host")


def save_screenshot(xvfb, name, crop=None, around=None, size=None):
    """With QUENDERLIN_SCREENSHOT_DIR set, saves a part of the screen there for the documentation:
    crop (x, y, w, h), or the size (w, h) that ends at the point around (right, bottom)."""
    directory = os.environ.get("QUENDERLIN_SCREENSHOT_DIR")
    if not directory:
        return None
    if crop is None:
        right, bottom = around
        crop = (max(0, right - size[0]), max(0, bottom - size[1]), size[0], size[1])
    path = os.path.join(directory, name)
    xvfb.screenshot(path, crop=crop)
    return path
