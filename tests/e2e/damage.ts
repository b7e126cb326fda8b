// What the app paints on the virtual display: every rectangle the X server marks as drawn (the DAMAGE
// extension, raw rectangles on the root window, so every window's drawing counts), read by a small
// X client in Python. Used by the end-to-end suites and the host bench to tell how much of a window a
// running timer repaints each second.
//
//   const meter = await watchDamage();
//   const reading = await meter.over(10);   // {seconds, area, areaPerSecond, eachSecond, medianSecond, rects, bounds}
//   meter.stop();
import { spawn, type ChildProcess } from "node:child_process";

export interface DamageRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface DamageReading {
  /** How long was watched, s. */
  seconds: number;
  /** Pixels drawn over that time (rectangles summed; a pixel drawn twice counts twice). */
  area: number;
  /** `area` per second. */
  areaPerSecond: number;
  /** The area drawn in each whole second watched, in order. */
  eachSecond: number[];
  /** The median of `eachSecond`: a second as most seconds are, whatever one busy second drew. */
  medianSecond: number;
  /** Rectangles reported. */
  rects: number;
  /** The smallest rectangle holding every one drawn, or null when nothing was. */
  bounds: DamageRect | null;
  /** Every rectangle drawn, in order. */
  rectList: DamageRect[];
}

// Prints "x y w h" for each drawn rectangle, a batch at most every 20 ms.
const meterScript = String.raw`
import ctypes, select, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
d = ctypes.cdll.LoadLibrary("libXdamage.so.1")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]; x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XConnectionNumber.argtypes = [ctypes.c_void_p]
x.XPending.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
d.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]; d.XDamageCreate.restype = ctypes.c_ulong

class Rect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]

class DamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", Rect), ("geometry", Rect)]

dpy = x.XOpenDisplay(None)
if not dpy:
    sys.exit("no display")
base, err = ctypes.c_int(), ctypes.c_int()
if not d.XDamageQueryExtension(dpy, ctypes.byref(base), ctypes.byref(err)):
    sys.exit("no DAMAGE extension")
d.XDamageCreate(dpy, x.XDefaultRootWindow(dpy), 0)  # XDamageReportRawRectangles
x.XSync(dpy, 0)
print("ready", flush=True)
event = ctypes.create_string_buffer(192)
fd = x.XConnectionNumber(dpy)
out = []
while True:
    select.select([fd, sys.stdin], [], [], 0.02)
    while x.XPending(dpy):
        x.XNextEvent(dpy, event)
        e = ctypes.cast(event, ctypes.POINTER(DamageNotify)).contents
        if e.type == base.value:
            out.append("%d %d %d %d" % (e.area.x, e.area.y, e.area.width, e.area.height))
    if out:
        sys.stdout.write("\n".join(out) + "\n")
        sys.stdout.flush()
        out = []
`;

export class DamageWatch {
  private seen: { at: number; rect: DamageRect }[] = [];
  private partial = "";

  constructor(private readonly child: ChildProcess) {
    child.stdout!.on("data", (chunk: Buffer) => {
      const at = performance.now();
      const lines = (this.partial + chunk.toString()).split("\n");
      this.partial = lines.pop() ?? "";
      for (const line of lines) {
        const [x, y, width, height] = line.split(" ").map(Number);
        if (Number.isFinite(height)) this.seen.push({ at, rect: { x, y, width, height } });
      }
    });
  }

  /** What was drawn from now over the next `seconds`. */
  async over(seconds: number): Promise<DamageReading> {
    const from = performance.now();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    // The meter hands rectangles over every 20 ms: let the last batch arrive.
    await new Promise((r) => setTimeout(r, 60));
    const until = from + seconds * 1000;
    const seen = this.seen.filter((s) => s.at >= from && s.at < until + 60);
    this.seen = this.seen.filter((s) => s.at >= until + 60);
    const reading = readingOf(
      seen.map((s) => s.rect),
      seconds,
    );
    const eachSecond = Array.from({ length: Math.floor(seconds) }, (_, i) =>
      seen.filter((s) => s.at - from >= i * 1000 && s.at - from < (i + 1) * 1000).reduce((sum, s) => sum + s.rect.width * s.rect.height, 0),
    );
    const sorted = [...eachSecond].sort((a, b) => a - b);
    const medianSecond =
      sorted.length === 0 ? 0 : sorted.length % 2 ? sorted[sorted.length >> 1]! : (sorted[sorted.length / 2 - 1]! + sorted[sorted.length / 2]!) / 2;
    return { ...reading, eachSecond, medianSecond, rectList: seen.map((s) => s.rect) };
  }

  stop(): void {
    this.child.stdin?.end();
    this.child.kill();
  }
}

function readingOf(rects: readonly DamageRect[], seconds: number): Omit<DamageReading, "eachSecond" | "medianSecond" | "rectList"> {
  let area = 0;
  let bounds: DamageRect | null = null;
  for (const r of rects) {
    area += r.width * r.height;
    if (!bounds) bounds = { ...r };
    else {
      const right = Math.max(bounds.x + bounds.width, r.x + r.width);
      const bottom = Math.max(bounds.y + bounds.height, r.y + r.height);
      bounds.x = Math.min(bounds.x, r.x);
      bounds.y = Math.min(bounds.y, r.y);
      bounds.width = right - bounds.x;
      bounds.height = bottom - bounds.y;
    }
  }
  return { seconds, area, areaPerSecond: Math.round(area / seconds), rects: rects.length, bounds };
}

/** Starts watching what is drawn on the display in DISPLAY. */
export function watchDamage(): Promise<DamageWatch> {
  const child = spawn("python3", ["-c", meterScript], { stdio: ["pipe", "pipe", "pipe"] });
  let err = "";
  child.stderr!.on("data", (b: Buffer) => (err += b.toString()));
  return new Promise((resolve, reject) => {
    const onData = (chunk: Buffer) => {
      if (!chunk.toString().startsWith("ready")) return;
      child.stdout!.off("data", onData);
      resolve(new DamageWatch(child));
    };
    child.stdout!.on("data", onData);
    child.once("exit", (code) => reject(new Error(`the damage meter ended (${code}): ${err}`)));
  });
}
