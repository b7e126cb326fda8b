// The menu bar, the mini timer and the quick entry panel in the real host, under a real window
// manager (openbox): signed in to the stand-in hub with a pomodoro seconds before its bell, the label
// counts down to the bell, the menu pauses and stops, and the panels open where the user is and
// bring back the application that was in front on the user's own close. Another application (a GTK
// window that also serves notifications on the suite's bus) plays the app in front. Openbox is no
// compositor: the panels are painted edge to edge, the mini timer also opens from the main window,
// its ring empties as the run's break runs and its button starts the next block, and Ctrl+Q there
// quits the app (last, as it ends it).
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHub } from "../e2e-browser/harness.mjs";
import { appPath, copiesOf, hubCall, shownWindow, signIn, VantleApp, waitFor, windowNamed } from "./harness";

let app: VantleApp;
let hub: { url: string; close: () => Promise<void> };
let wm: ChildProcess;
let peer: ChildProcess;
let peerWindow = "";
let item = "";
let token = "";
let keyringPid = 0;
const notices = join(process.env.VANTLE_E2E_WORK ?? "/tmp", "notices.jsonl");
const task = "Write the report";
const user = { email: "ada@example.com", password: "analytical-engine", name: "Ada Lovelace" };

const sh = (cmd: string, ...args: string[]) => execFileSync(cmd, args, { encoding: "utf8" }).trim();
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const gdbus = (dest: string, path: string, method: string, ...args: string[]) =>
  sh("gdbus", "call", "--session", "--dest", dest, "--object-path", path, "--method", method, ...args);

// ---- the panel's side of the menu-bar item ---------------------------------------------------------

const title = () => {
  const out = gdbus(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "XAyatanaLabel");
  return /<'(.*)'>/.exec(out)?.[1] ?? "";
};
// The menu's entries by their dbusmenu ids: 3 is the toggle, 4 is stop.
const entry = (id: number) => {
  const out = gdbus(item, "/MenuBar", "com.canonical.dbusmenu.GetProperty", String(id), "label");
  return /<'(.*)'>/.exec(out)?.[1] ?? "";
};
const click = (id: number) => gdbus(item, "/MenuBar", "com.canonical.dbusmenu.Event", String(id), "clicked", "<0>", "0");
const activate = (x: number, y: number) => gdbus(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", String(x), String(y));

// ---- the window manager's side ---------------------------------------------------------------------

const activeWindow = () => sh("xdotool", "getactivewindow");
const until = <T>(what: string, probe: () => T | undefined | false | "", ms = 20_000) => waitFor(what, async () => probe() || undefined, ms);
const position = (id: string) => {
  const out = sh("xdotool", "getwindowgeometry", id);
  const m = /Position: (-?\d+),(-?\d+)/.exec(out);
  return m ? { x: Number(m[1]), y: Number(m[2]) } : null;
};
// What the screen shows of a window (no compositor: the screen is what windows painted): where its
// content starts on the screen (inside the window manager's frame), its depth and the colour at points
// given inside it, read from the root window through libX11.
const screenOf = (id: string, points: Array<[number, number]>): { origin: { x: number; y: number }; depth: number; colours: string[] } =>
  JSON.parse(
    sh(
      "python3",
      "-c",
      `
import ctypes, json, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]; x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x.XGetImage.restype = ctypes.c_void_p
x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]; x.XGetPixel.restype = ctypes.c_ulong
d = x.XOpenDisplay(None)
win = int(sys.argv[1]); root = x.XDefaultRootWindow(d)
attrs = (ctypes.c_int * 64)()
x.XGetWindowAttributes(d, win, attrs)
rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
x.XTranslateCoordinates(d, win, root, 0, 0, ctypes.byref(rx), ctypes.byref(ry), ctypes.byref(child))
colours = []
for px, py in json.loads(sys.argv[2]):
    image = x.XGetImage(d, root, rx.value + px, ry.value + py, 1, 1, 0xFFFFFFFF, 2)
    p = x.XGetPixel(image, 0, 0)
    colours.append("rgb(%d, %d, %d)" % ((p >> 16) & 255, (p >> 8) & 255, p & 255))
print(json.dumps({"origin": {"x": rx.value, "y": ry.value}, "depth": attrs[5], "colours": colours}))
`,
      id,
      JSON.stringify(points),
    ),
  );

/**
 * The current window's page and its X window painted edge to edge: at each corner the screen shows
 * the colour the page paints there (the background of the innermost element at that point that has
 * one), and the window has no alpha channel, whose clear parts would show the screen's old contents.
 */
async function paintedWhole(id: string): Promise<void> {
  const size = await app.run<{ width: number; height: number }>("return { width: innerWidth, height: innerHeight }");
  const corners: Array<[number, number]> = [
    [2, 2],
    [size.width - 3, 2],
    [2, size.height - 3],
    [size.width - 3, size.height - 3],
  ];
  const painted = () =>
    app.run<string[]>(
      `return arguments[0].map(([px, py]) => {
        for (let el = document.elementFromPoint(px, py); el; el = el.parentElement) {
          const c = getComputedStyle(el).backgroundColor;
          const clear = !c || c === "transparent" || (c.startsWith("rgba(") && c.endsWith(", 0)"));
          if (!clear) return c;
        }
        return "nothing";
      })`,
      corners,
    );
  await waitFor(
    "every corner showing the page's paint",
    async () => {
      const page = await painted();
      const screen = screenOf(id, corners);
      return screen.colours.every((c, i) => c === page[i]) ? true : undefined;
    },
    10_000,
  ).catch(async (error) => {
    throw new Error(`${String(error)}: the page paints ${JSON.stringify(await painted())}, the screen shows ${JSON.stringify(screenOf(id, corners))}`);
  });
  expect(screenOf(id, corners).depth).toBe(24);
  const page = await app.run<{ told: unknown; opaque: boolean }>(`return {
    told: window.__VANTLE__.settings.transparent,
    opaque: document.documentElement.classList.contains("opaque-panel"),
  }`);
  expect(page).toEqual({ told: "no", opaque: true });
}

const noticesSaid = (): Array<{ summary: string; body: string }> =>
  existsSync(notices)
    ? readFileSync(notices, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((l) => JSON.parse(l))
    : [];

// ---- the hub ---------------------------------------------------------------------------------------

const api = (path: string, init: { method?: string; token?: string; body?: unknown } = {}) =>
  hubCall(hub.url, init.token, init.method ?? "GET", path, init.body);

/** Signs in from the main window's form when it shows, pointed at this run's hub. */
const signInHere = () => signIn(app, hub.url, user, { keepSession: true });

/**
 * An unlocked Secret Service on the bus, so the sign-in reaches every window. The one tests/run-e2e.sh
 * starts for the whole run is used as it is: it outlives this file, for the files after it. Only a
 * keyring this file had to start itself is ended with it.
 */
async function startKeyring() {
  const owned = () => gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets").includes("true");
  if (owned()) return;
  const home = mkdtempSync(join(process.env.VANTLE_E2E_WORK ?? tmpdir(), "keyring-"));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_CONFIG_HOME: join(home, "config") };
  execFileSync("sh", ["-c", "printf 'vantle-test-keyring' | gnome-keyring-daemon --unlock --components=secrets"], { env, stdio: "ignore" });
  await until("the keyring on the bus", owned);
  // The daemon leaves its starter: it is ended by the process id that owns its name.
  const out = gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID", "org.freedesktop.secrets");
  keyringPid = Number(/uint32 (\d+)/.exec(out)?.[1] ?? 0);
}

beforeAll(async () => {
  await startKeyring();
  wm = spawn("openbox", ["--sm-disable"], { stdio: "ignore" });
  peer = spawn(join(dirname(appPath()), "vantle-e2e-peer"), [notices], { stdio: ["ignore", "pipe", "inherit"] });
  peerWindow = await new Promise<string>((done, fail) => {
    let out = "";
    peer.stdout?.on("data", (b: Buffer) => {
      out += b.toString();
      const m = /ready (\d+)/.exec(out);
      if (m) done(m[1]);
    });
    peer.once("exit", (code) => fail(new Error(`the other application ended (${code})`)));
  });

  hub = await startHub();
  const seeded = await api("/__test/seed", { method: "POST", body: { users: [user] } });
  expect(seeded.status).toBe(200);
  // The card the timer runs on: the hub times only cards the user reaches.
  const board = await api("/__test/boards", {
    method: "POST",
    body: { user_id: seeded.body.users[0].id, provider: "native", boards: [{ id: "b1", name: "Client work", tasks: [{ id: "t1", title: task }] }] },
  });
  expect(board.status).toBe(200);
  const connection = board.body.data.connection_id as string;
  token = (await api("/api/auth/login", { method: "POST", body: { email: user.email, password: user.password } })).body.token as string;
  expect((await api("/api/me/settings", { method: "PUT", token, body: { changeover: "manual" } })).status).toBe(200);
  app = await VantleApp.start();
  const names = await until(
    "the menu-bar item on the bus",
    () => gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames").match(/org\.kde\.StatusNotifierItem-[\d-]+/)?.[0],
  );
  item = names;
  await signInHere();

  // The pomodoro starts once the page is signed in, 12 s before its bell, so a slow start-up cannot
  // eat the countdown; bringing the main window forward makes the page read it at once.
  const started = await api("/api/sessions", {
    method: "POST",
    token,
    body: {
      mode: "pomodoro",
      work_minutes: 25,
      task_title: task,
      task_id: "t1",
      board_id: "b1",
      board_name: "Client work",
      connection_id: connection,
      at: Date.now() - (25 * 60 - 12) * 1000,
    },
  });
  expect(started.status).toBe(201);
  sh("xdotool", "windowactivate", "--sync", peerWindow);
  sh("xdotool", "windowactivate", "--sync", await shownWindow("^Vantle$"));
});

afterAll(async () => {
  await app?.stop();
  await hub?.close();
  peer?.kill("SIGTERM");
  wm?.kill("SIGTERM");
  if (keyringPid > 0) process.kill(keyringPid, "SIGTERM");
});

it("counts down to the bell in the menu bar and announces it once, also after a restart", async () => {
  await until("the countdown", () => /^● 00:(0\d|1[0-2])$/.test(title()), 30_000);
  await until("the bell", () => title() === "◎ Block done", 30_000);
  await until("the notice", () => noticesSaid().length > 0);
  expect(noticesSaid()).toEqual([{ summary: "Block 1 complete", body: `“${task}”: take your break or ride the wave.` }]);
  expect(entry(3)).toBe("Pause (interruption)");

  await app.run("location.reload()");
  await signInHere();
  await until("the title after the restart", () => title() === "◎ Block done");
  await sleep(2500);
  expect(noticesSaid()).toHaveLength(1);
});

it("pauses from the menu, and the hub holds the pause", async () => {
  click(3);
  await until("the pause in the title", () => title().startsWith("❚❚ 00:0"));
  expect(entry(3)).toBe("Resume");
  const active = await api("/api/sessions/active", { token });
  expect(active.body.data.events.at(-1).type).toBe("pause");
});

// The quick panel's script loads when it is first shown: this is its first open, typed into at once.
it("keeps every key typed into the quick panel as it first opens, and hands them to the quick box", async () => {
  sh("xdotool", "windowactivate", "--sync", peerWindow);
  await app.window("main");
  await app.invoke("toggle_quick");
  const quick = await until("the quick panel", () => windowNamed("^Vantle quick entry$"));
  await until("the quick panel in front", () => activeWindow() === quick);
  sh("xdotool", "type", "--delay", "15", "Fit the units");
  await app.window("quick");
  const typed = `return (() => {
    const box = [...document.querySelectorAll("input")].find((i) => i.placeholder === "What are you working on?");
    return document.querySelector("[data-testid=quick-early]") ? "" : box?.value ?? "";
  })()`;
  await waitFor("the typed text in the quick box", async () => ((await app.run<string>(typed)) === "Fit the units" ? true : undefined));
  // Laid out for the panel's size: the box fills it, with its key hints at the foot.
  const foot = await app.run<number>(`return innerHeight - document.querySelector("[data-quick-footer]").getBoundingClientRect().bottom`);
  expect(foot).toBeGreaterThanOrEqual(0);
  expect(foot).toBeLessThanOrEqual(24);
  sh("xdotool", "key", "Escape");
  await until("the quick panel hidden", () => !windowNamed("^Vantle quick entry$"));
  await until("the other window back in front", () => activeWindow() === peerWindow);
});

it("opens the mini timer under the icon's point with the task, and closes it bringing the other window back", async () => {
  sh("xdotool", "windowactivate", "--sync", peerWindow);
  sh("xdotool", "mousemove", "--sync", "900", "12");
  activate(900, 12);
  const mini = await until("the mini timer", () => windowNamed("^Vantle mini timer$"));
  // The point is no icon bottom inside 20 to 60: the top is the display's top + 28, centred on x 900.
  expect(position(mini)).toEqual({ x: 900 - 162, y: 28 });
  await until("the mini timer in front", () => activeWindow() === mini);
  await app.window("mini");
  await waitFor("the task in the mini timer", async () =>
    (await app.run<string>(`return document.querySelector("[data-testid=mini-task]")?.textContent ?? ""`)) === task ? true : undefined,
  );
  // Laid out for the window's size: the card fills it, "Open Vantle" at its foot.
  const foot = await app.run<number>(
    `return innerHeight - [...document.querySelectorAll("[data-testid=mini-card] button")].find((b) => b.textContent.trim() === "Open Vantle").getBoundingClientRect().bottom`,
  );
  expect(foot).toBeGreaterThanOrEqual(0);
  expect(foot).toBeLessThanOrEqual(24);

  await sleep(500); // past the 400 ms guard
  activate(900, 12);
  await until("the mini timer hidden", () => !windowNamed("^Vantle mini timer$"));
  await until("the other window back in front", () => activeWindow() === peerWindow);
});

it("switching task in the mini timer opens the quick panel without bringing the other window back", async () => {
  await sleep(500);
  activate(900, 12);
  const mini = await until("the mini timer", () => windowNamed("^Vantle mini timer$"));
  await until("the mini timer in front", () => activeWindow() === mini);
  await app.window("mini");
  await waitFor(
    "Switch task",
    async () =>
      (await app.run<boolean>(
        `const b = [...document.querySelectorAll("button")].find((x) => x.textContent === "Switch task"); if (b) b.click(); return !!b;`,
      )) || undefined,
  );
  const quick = await until("the quick panel", () => windowNamed("^Vantle quick entry$"));
  expect(windowNamed("^Vantle mini timer$")).toBe("");
  await until("the quick panel in front", () => activeWindow() === quick);
  await app.window("main");
  await app.invoke("close_quick");
  await until("the quick panel hidden", () => !windowNamed("^Vantle quick entry$"));
});

it("the shortcut's toggle places the quick panel near the top of the display and restores the other window", async () => {
  sh("xdotool", "windowactivate", "--sync", peerWindow);
  sh("xdotool", "mousemove", "--sync", "200", "500");
  await app.window("main");
  await app.invoke("toggle_quick");
  const quick = await until("the quick panel", () => windowNamed("^Vantle quick entry$"));
  // 1280 x 800 display, 640 wide: centred, its top at 20 % of the height.
  expect(position(quick)).toEqual({ x: 320, y: 160 });
  await until("the quick panel in front", () => activeWindow() === quick);
  // Signed in there too, the quick box takes the keyboard.
  await app.window("quick");
  await waitFor("the quick box focused", async () => ((await app.run<string>(`return document.activeElement?.tagName ?? ""`)) === "INPUT" ? true : undefined));
  await app.window("main");
  await app.invoke("toggle_quick");
  await until("the quick panel hidden", () => !windowNamed("^Vantle quick entry$"));
  await until("the other window back in front", () => activeWindow() === peerWindow);
});

it("a panel that loses focus after 2 s hides without bringing the other window back", async () => {
  sh("xdotool", "windowactivate", "--sync", peerWindow);
  await app.invoke("toggle_quick");
  const quick = await until("the quick panel", () => windowNamed("^Vantle quick entry$"));
  await until("the quick panel in front", () => activeWindow() === quick);
  await sleep(2000);
  const main = await shownWindow("^Vantle$");
  sh("xdotool", "windowactivate", "--sync", main);
  await until("the quick panel hidden", () => !windowNamed("^Vantle quick entry$"));
  await sleep(300);
  expect(activeWindow()).toBe(main);
});

it("opens the mini timer from the main window, by its keys and by the timer pill's button", async () => {
  const main = await shownWindow("^Vantle$");
  sh("xdotool", "windowactivate", "--sync", main);
  await app.window("main");
  // Off the Focus screen the sidebar shows the running (paused) timer's pill.
  await app.run(`[...document.querySelectorAll("nav[aria-label=Main] button")].find((b) => b.textContent.startsWith("Ledger")).click()`);
  await app.until("the timer pill's mini timer button", `return !!document.querySelector('button[aria-label="Open the mini timer"]')`);

  // Its keys, typed into the main window: it opens at the pointer, the display's top + 28.
  sh("xdotool", "mousemove", "--sync", "400", "300");
  sh("xdotool", "key", "--clearmodifiers", "ctrl+shift+m");
  const mini = await until("the mini timer", () => windowNamed("^Vantle mini timer$"));
  expect(position(mini)).toEqual({ x: 400 - 162, y: 28 });
  await until("the mini timer in front", () => activeWindow() === mini);
  await app.window("mini");
  await waitFor("the task in the mini timer", async () =>
    (await app.run<string>(`return document.querySelector("[data-testid=mini-task]")?.textContent ?? ""`)) === task ? true : undefined,
  );
  sh("xdotool", "key", "Escape");
  await until("the mini timer hidden", () => !windowNamed("^Vantle mini timer$"));

  // The pill's button, clicked where it is.
  await sleep(500); // past the 400 ms guard
  await app.window("main");
  const at = await app.run<{ x: number; y: number }>(`const r = document.querySelector('button[aria-label="Open the mini timer"]').getBoundingClientRect();
    return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };`);
  const origin = screenOf(main, []).origin;
  sh("xdotool", "mousemove", "--sync", String(origin.x + at.x), String(origin.y + at.y), "click", "1");
  await until("the mini timer from the pill", () => windowNamed("^Vantle mini timer$"));
  await until("the mini timer in front", () => activeWindow() === windowNamed("^Vantle mini timer$"));
});

it("without a compositor paints the mini timer and the quick panel edge to edge, square", async () => {
  // The mini timer the last case left open.
  const mini = await until("the mini timer", () => windowNamed("^Vantle mini timer$"));
  await app.window("mini");
  await paintedWhole(mini);
  await app.window("main");
  await app.invoke("close_mini");
  await until("the mini timer hidden", () => !windowNamed("^Vantle mini timer$"));

  await app.invoke("toggle_quick");
  const quick = await until("the quick panel", () => windowNamed("^Vantle quick entry$"));
  await until("the quick panel in front", () => activeWindow() === quick);
  await app.window("quick");
  await paintedWhole(quick);
  await app.window("main");
  await app.invoke("close_quick");
  await until("the quick panel hidden", () => !windowNamed("^Vantle quick entry$"));
});

it("the mini timer's ring shows what is left of the run's break, emptying as it runs, and its button starts the next", async () => {
  // The block, paused since an earlier case, is resumed and its break taken from another device.
  const session = (await api("/api/sessions/active", { token })).body.data;
  for (const type of ["resume", "break"]) {
    expect((await api(`/api/sessions/${session.id}/events`, { method: "POST", token, body: { type, at: Date.now() } })).status).toBe(200);
  }
  await sleep(500); // past the 400 ms guard
  activate(900, 12);
  const mini = await until("the mini timer", () => windowNamed("^Vantle mini timer$"));
  await until("the mini timer in front", () => activeWindow() === mini);
  await app.window("mini");
  // Where the break's arc ends, degrees clockwise from 12 o'clock; null while no break arc is drawn.
  const arcEnd = () =>
    app.run<number | null>(`
      const d = document.querySelector('[data-part="break"][data-tip] path')?.getAttribute("d");
      if (!d) return null;
      const [x, y] = d.split(" ").slice(-2).map(Number);
      return ((Math.atan2(x - 180, 180 - y) * 180) / Math.PI + 360) % 360;`);
  await waitFor("the break's arc in the mini timer", async () => ((await arcEnd()) !== null ? true : undefined));
  // The block before it is done: nothing of it is drawn over the break's arc.
  expect(await app.run<number>(`return document.querySelectorAll('[data-testid=timer-ring] [data-part="focus"]').length`)).toBe(0);
  const first = (await arcEnd())!;
  await sleep(3000);
  const second = (await arcEnd())!;
  // A five-minute break: 3 s are 3.6° of the ring.
  expect(first - second).toBeGreaterThan(1.5);
  expect(first - second).toBeLessThan(10);

  // Its button starts the next block: the mini timer hands the press to the main window, which tells
  // the hub.
  await waitFor(
    "Start block 2",
    async () =>
      (await app.run<boolean>(
        `const b = [...document.querySelectorAll("[data-testid=mini-controls] button")].find((x) => x.textContent === "Start block 2"); if (b) b.click(); return !!b;`,
      )) || undefined,
  );
  await waitFor("the next block in the hub", async () =>
    (await api("/api/sessions/active", { token })).body.data?.events.at(-1)?.type === "focus" ? true : undefined,
  );
  await app.window("main");
  await app.invoke("close_mini");
  await until("the mini timer hidden", () => !windowNamed("^Vantle mini timer$"));
});

it("Stop in the menu shows the hidden main window and stops the timer", async () => {
  const main = await shownWindow("^Vantle$");
  sh("xdotool", "windowactivate", "--sync", main, "key", "alt+F4");
  await until("the main window hidden", () => !windowNamed("^Vantle$"));
  click(4);
  await until("the main window shown", () => windowNamed("^Vantle$"));
  await until("the menu bar cleared", () => (title() === "" && entry(3) === "Pause (interruption)" ? true : undefined));
  expect((await api("/api/sessions/active", { token })).body.data).toBeNull();
  await app.window("main");
  await waitFor("the receipt", async () => ((await app.run<boolean>(`return document.body.textContent.includes(arguments[0])`, task)) ? true : undefined));
});

it("Ctrl+Q, shown beside Quit Vantle, quits the app from the main window", async () => {
  expect(entry(6)).toBe("Quit Vantle");
  expect(gdbus(item, "/MenuBar", "com.canonical.dbusmenu.GetProperty", "6", "shortcut")).toContain("'Control', 'q'");
  const main = await shownWindow("^Vantle$");
  sh("xdotool", "windowactivate", "--sync", main, "key", "--clearmodifiers", "ctrl+q");
  await until("the app gone", () => copiesOf(app).length === 0);
  const log = readFileSync(join(app.home, "state", "com.vantle.desktop", "vantle.log"), "utf8");
  expect(log.trimEnd().split("\n").at(-1)).toMatch(/ INFO {2}Vantle quit \(exit code 0\)$/);
});
