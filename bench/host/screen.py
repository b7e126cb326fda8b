# What a program's start shows on the virtual display, read off the screen alike for any program: when its
# first window was mapped, when that window first showed more than a blank fill or the page's placeholder
# bar, and when it first showed the screen it settled on. A small X client (ctypes over libX11 and
# libXdamage), run by bench/host/screen.mts before the program starts:
#
#   python3 bench/host/screen.py <background rrggbb> [folder for frames]
#
# It prints "ready" once it watches, "mapped <t>" when the first ordinary window is mapped, "content <t>"
# at the first frame of that window that is neither blank nor the placeholder, and after "stop" on its
# standard input one JSON line of the start's instants (t: seconds since 1970, the moment the X server
# reported the drawing the frame holds). With a folder, every frame it kept is written there as a PNG.
#
# A frame is grabbed after the window is drawn to, at most one every 20 ms: an instant is known to that
# step. The placeholder is index.html's loading bar: a 224 x 34 box at the window's centre (the bar and
# the room of the label under it) on the page's background; a frame whose every pixel outside that box is
# the background, or whose every pixel is one colour (a window not drawn yet), shows no content. The
# settled screen is the one at "stop"; it is "drawn" at the first frame from which every later frame
# matches it on at least 97 % of the 16 x 16 tiles that hold something and did not change in the last
# second before "stop" (a ticking clock's or a blinking caret's tiles are left out).
import ctypes
import json
import os
import select
import struct
import sys
import time
import zlib

BAR_W, BAR_H, BAR_MARGIN = 224, 34, 6
TILE = 16
MATCH = 0.97
STEP = 0.02

x = ctypes.cdll.LoadLibrary("libX11.so.6")
d = ctypes.cdll.LoadLibrary("libXdamage.so.1")
Display = ctypes.c_void_p
Window = ctypes.c_ulong


class XImageFuncs(ctypes.Structure):
    _fields_ = [("create_image", ctypes.c_void_p), ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
                ("get_pixel", ctypes.c_void_p), ("put_pixel", ctypes.c_void_p), ("sub_image", ctypes.c_void_p),
                ("add_pixel", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("f", XImageFuncs)]


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int), ("display", Display),
                ("event", Window), ("window", Window), ("override_redirect", ctypes.c_int)]


x.XOpenDisplay.restype = Display
x.XDefaultRootWindow.argtypes = [Display]
x.XDefaultRootWindow.restype = Window
x.XConnectionNumber.argtypes = [Display]
x.XPending.argtypes = [Display]
x.XNextEvent.argtypes = [Display, ctypes.c_void_p]
x.XSync.argtypes = [Display, ctypes.c_int]
x.XSelectInput.argtypes = [Display, Window, ctypes.c_long]
x.XInternAtom.argtypes = [Display, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XQueryTree.argtypes = [Display, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                         ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x.XFree.argtypes = [ctypes.c_void_p]
x.XGetWindowProperty.argtypes = [Display, Window, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x.XGetGeometry.argtypes = [Display, Window, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                           ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                           ctypes.POINTER(ctypes.c_uint)]
x.XTranslateCoordinates.argtypes = [Display, Window, Window, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window)]
x.XGetImage.argtypes = [Display, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x.XGetImage.restype = ctypes.POINTER(XImage)
d.XDamageQueryExtension.argtypes = [Display, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
d.XDamageCreate.argtypes = [Display, Window, ctypes.c_int]
d.XDamageCreate.restype = ctypes.c_ulong

# A window that goes away while it is looked at is no fault of the watch: X errors are noted, not fatal.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, Display, ctypes.c_void_p)(lambda _d, _e: 0)
x.XSetErrorHandler(ERROR_HANDLER)

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY = 1 << 19
Z_PIXMAP = 2

background = bytes.fromhex(sys.argv[1])  # r, g, b
keep = sys.argv[2] if len(sys.argv) > 2 else None

dpy = x.XOpenDisplay(None)
if not dpy:
    sys.exit("no display")
root = x.XDefaultRootWindow(dpy)
base, err = ctypes.c_int(), ctypes.c_int()
if not d.XDamageQueryExtension(dpy, ctypes.byref(base), ctypes.byref(err)):
    sys.exit("no DAMAGE extension")
x.XSetWindowBackground.argtypes = [Display, Window, ctypes.c_ulong]
x.XClearWindow.argtypes = [Display, Window]
# What a program drew before stays on the screen where no window covers it, and a new window shows
# what lies under it until it draws: the screen is cleared to black first, so that reads as blank.
x.XSetWindowBackground(dpy, root, 0)
x.XClearWindow(dpy, root)
x.XSelectInput(dpy, root, SUBSTRUCTURE_NOTIFY)
d.XDamageCreate(dpy, root, 0)
wm_state = x.XInternAtom(dpy, b"WM_STATE", 0)
screen = [0, 0]


def geometry(w):
    r, gx, gy, gw, gh, bw, depth = Window(), ctypes.c_int(), ctypes.c_int(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    if not x.XGetGeometry(dpy, w, ctypes.byref(r), ctypes.byref(gx), ctypes.byref(gy), ctypes.byref(gw), ctypes.byref(gh), ctypes.byref(bw), ctypes.byref(depth)):
        return None
    return gw.value, gh.value


def has_wm_state(w):
    kind, fmt, n, after, prop = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if x.XGetWindowProperty(dpy, w, wm_state, 0, 0, 0, 0, ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(n), ctypes.byref(after), ctypes.byref(prop)) != 0:
        return False
    if prop.value:
        x.XFree(prop)
    return kind.value != 0


def children(w):
    r, parent, kids, n = Window(), Window(), ctypes.POINTER(Window)(), ctypes.c_uint()
    if not x.XQueryTree(dpy, w, ctypes.byref(r), ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(n)):
        return []
    out = [kids[i] for i in range(n.value)]
    if kids:
        x.XFree(kids)
    return out


def client_of(w):
    """The application's own window inside a window manager's frame (the one carrying WM_STATE), else w."""
    stack = [w]
    while stack:
        here = stack.pop()
        if has_wm_state(here):
            return here
        stack.extend(children(here))
    return w


def rect_of(w):
    """The window's area on the screen, clipped to the screen."""
    size = geometry(w)
    if not size:
        return None
    ax, ay, child = ctypes.c_int(), ctypes.c_int(), Window()
    x.XTranslateCoordinates(dpy, w, root, 0, 0, ctypes.byref(ax), ctypes.byref(ay), ctypes.byref(child))
    left, top = max(0, ax.value), max(0, ay.value)
    right, bottom = min(screen[0], ax.value + size[0]), min(screen[1], ay.value + size[1])
    return (left, top, right - left, bottom - top) if right > left and bottom > top else None


def grab(rect):
    image = x.XGetImage(dpy, root, rect[0], rect[1], rect[2], rect[3], 0xFFFFFFFF, Z_PIXMAP)
    if not image:
        return None
    im = image.contents
    data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
    if im.bytes_per_line != im.width * 4:
        data = b"".join(data[r * im.bytes_per_line:r * im.bytes_per_line + im.width * 4] for r in range(im.height))
    im.f.destroy_image(ctypes.cast(image, ctypes.c_void_p))
    # The pad byte of each pixel as zero: what one drawing path writes there another may not.
    plain = bytearray(data)
    plain[3::4] = bytes(len(plain) // 4)
    return bytes(plain)


class Frames:
    """The grabbed frames of one window (BGRX, 4 bytes a pixel), each with the instant it shows."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.kept = []  # (t, compressed)
        self.last = None
        # The page's background as a grabbed frame holds it (pad byte zero).
        self.bg = bytes([background[2], background[1], background[0], 0])
        self.bg_row = self.bg * w
        self.bx0 = (w - BAR_W) // 2 - BAR_MARGIN
        self.bx1 = (w + BAR_W) // 2 + BAR_MARGIN
        self.by0 = (h - BAR_H) // 2 - BAR_MARGIN
        self.by1 = (h + BAR_H) // 2 + BAR_MARGIN

    def add(self, t, data):
        if data == self.last:
            return False
        self.last = data
        self.kept.append((t, zlib.compress(data, 1)))
        return True

    def frame(self, i):
        return zlib.decompress(self.kept[i][1])

    def shows_content(self, data):
        stride = self.w * 4
        if data == data[:4] * (self.w * self.h):
            return False
        bg_row = self.bg_row
        for r in range(self.h):
            row = data[r * stride:(r + 1) * stride]
            if row == bg_row:
                continue
            if self.by0 <= r < self.by1 and row[:self.bx0 * 4] == bg_row[:self.bx0 * 4] and row[self.bx1 * 4:] == bg_row[self.bx1 * 4:]:
                continue
            return True
        return False

    def tiles(self, data):
        stride = self.w * 4
        out = []
        for ty in range(0, self.h, TILE):
            band = [data[r * stride:(r + 1) * stride] for r in range(ty, min(self.h, ty + TILE))]
            for tx in range(0, self.w, TILE):
                a, b = tx * 4, min(self.w, tx + TILE) * 4
                out.append(b"".join(row[a:b] for row in band))
        return out

    def drawn(self, first, end):
        """
        The instant of the first frame from `first` on from which every frame matches the last, the
        screen as it stood at `end`.
        """
        if not self.kept:
            return None, 0
        final = self.tiles(self.frame(len(self.kept) - 1))
        blank = self.tiles(self.bg * (self.w * self.h))
        earlier = [i for i, (t, _) in enumerate(self.kept) if t <= end - 1.0]
        before = self.tiles(self.frame(earlier[-1])) if earlier else final
        held = [i for i, tile in enumerate(final) if tile != blank[i] and tile == before[i]]
        if not held:
            return None, 0
        at = None
        for i in range(len(self.kept) - 1, first - 1, -1):
            tiles = self.tiles(self.frame(i))
            if sum(1 for k in held if tiles[k] == final[k]) < MATCH * len(held):
                break
            at = i
        return (self.kept[at][0] if at is not None else None), len(held)


def write_png(path, w, h, data):
    rgb = bytearray(w * h * 3)
    rgb[0::3] = data[2::4]
    rgb[1::3] = data[1::4]
    rgb[2::3] = data[0::4]
    raw = b"".join(b"\0" + bytes(rgb[r * w * 3:(r + 1) * w * 3]) for r in range(h))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main():
    size = geometry(root)
    screen[0], screen[1] = size
    x.XSync(dpy, 0)
    print("ready", flush=True)
    event = ctypes.create_string_buffer(192)
    fd = x.XConnectionNumber(dpy)
    mapped = None
    rect = None
    frames = None
    content = None
    content_index = None
    drawn_since = None
    last_grab = 0.0
    while True:
        wait = STEP if drawn_since is not None else 0.5
        ready, _, _ = select.select([fd, sys.stdin], [], [], wait)
        if sys.stdin in ready:
            line = sys.stdin.readline()
            if line == "" or line.strip() == "stop":
                break
        while x.XPending(dpy):
            x.XNextEvent(dpy, event)
            kind = ctypes.cast(event, ctypes.POINTER(ctypes.c_int)).contents.value
            if kind == MAP_NOTIFY and mapped is None:
                e = ctypes.cast(event, ctypes.POINTER(XMapEvent)).contents
                if e.override_redirect:
                    continue
                mapped = time.time()
                rect = rect_of(client_of(e.window))
                if rect is None:
                    mapped = None
                    continue
                frames = Frames(rect[2], rect[3])
                print("mapped %.4f" % mapped, flush=True)
                drawn_since = mapped
            elif kind == base.value and frames is not None and drawn_since is None:
                drawn_since = time.time()
        if frames is None or drawn_since is None or time.time() - last_grab < STEP:
            continue
        data = grab(rect)
        last_grab = time.time()
        if data is None:
            continue
        if frames.add(drawn_since, data) and content is None and frames.shows_content(data):
            content = drawn_since
            content_index = len(frames.kept) - 1
            print("content %.4f" % content, flush=True)
        drawn_since = None
    out = {"mapped": mapped, "content": content, "drawn": None, "rect": rect, "frames": 0, "tiles": 0}
    if frames is not None:
        # The screen as it stands now is the settled one.
        end = time.time()
        data = grab(rect)
        if data is not None:
            frames.add(end, data)
        out["frames"] = len(frames.kept)
        if content_index is not None:
            out["drawn"], out["tiles"] = frames.drawn(content_index, end)
        if keep:
            os.makedirs(keep, exist_ok=True)
            for i, (t, _) in enumerate(frames.kept):
                write_png(os.path.join(keep, "%03d-%.3f.png" % (i, t)), frames.w, frames.h, frames.frame(i))
    print(json.dumps(out), flush=True)


main()
