// The menu bar, the mini timer and the quick entry panel in the real host, under a real window
// manager (openbox): signed in to the stand-in hub with a pomodoro seconds before its bell, the label
// counts down to the bell, the menu pauses and stops, and the panels open where the user is and
// bring back the application that was in front on the user's own close. Another application (a GTK
// window that also serves notifications on the suite's bus) plays the app in front.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHub } from "../e2e-browser/harness.mjs";
import { appPath, hubCall, signIn, VantleApp, waitFor } from "./harness";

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
const visibleWindow = (name: string) => {
  try {
    return sh("xdotool", "search", "--onlyvisible", "--name", name).split("\n")[0] ?? "";
  } catch {
    return "";
  }
};
const position = (id: string) => {
  const out = sh("xdotool", "getwindowgeometry", id);
  const m = /Position: (-?\d+),(-?\d+)/.exec(out);
  return m ? { x: Number(m[1]), y: Number(m[2]) } : null;
};
const noticesSaid = (): Array<{ summary: string; body: string }> =>
  existsSync(notices) ? readFileSync(notices, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l)) : [];
const until = <T>(what: string, probe: () => T | undefined | false | "", ms = 20_000) =>
  waitFor(what, async () => probe() || undefined, ms);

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
  const names = await until("the menu-bar item on the bus", () =>
    gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames").match(/org\.kde\.StatusNotifierItem-[\d-]+/)?.[0],
  );
  item = names;
  await signInHere();

  // The pomodoro starts once the page is signed in, 12 s before its bell, so a slow start-up cannot
  // eat the countdown; bringing the main window forward makes the page read it at once.
  const started = await api("/api/sessions", {
    method: "POST",
    token,
    body: { mode: "pomodoro", work_minutes: 25, task_title: task, task_id: "t1", board_id: "b1", board_name: "Client work", connection_id: connection, at: Date.now() - (25 * 60 - 12) * 1000 },
  });
  expect(started.status).toBe(201);
  sh("xdotool", "windowactivate", "--sync", peerWindow);
  sh("xdotool", "windowactivate", "--sync", visibleWindow("^Vantle$"));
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
  const quick = await until("the quick panel", () => visibleWindow("^Vantle quick entry$"));
  await until("the quick panel in front", () => activeWindow() === quick);
  sh("xdotool", "type", "--delay", "15", "Fit the units");
  await app.window("quick");
  const typed = `return (() => {
    const box = [...document.querySelectorAll("input")].find((i) => i.placeholder === "What are you working on?");
    return document.querySelector("[data-testid=quick-early]") ? "" : box?.value ?? "";
  })()`;
  await waitFor("the typed text in the quick box", async () => ((await app.run<string>(typed)) === "Fit the units" ? true : undefined));
  sh("xdotool", "key", "Escape");
  await until("the quick panel hidden", () => !visibleWindow("^Vantle quick entry$"));
  await until("the other window back in front", () => activeWindow() === peerWindow);
});

it("opens the mini timer under the icon's point with the task, and closes it bringing the other window back", async () => {
  sh("xdotool", "windowactivate", "--sync", peerWindow);
  sh("xdotool", "mousemove", "--sync", "900", "12");
  activate(900, 12);
  const mini = await until("the mini timer", () => visibleWindow("^Vantle mini timer$"));
  // The point is no icon bottom inside 20 to 60: the top is the display's top + 28, centred on x 900.
  expect(position(mini)).toEqual({ x: 900 - 162, y: 28 });
  await until("the mini timer in front", () => activeWindow() === mini);
  await app.window("mini");
  await waitFor("the task in the mini timer", async () => ((await app.run<string>(`return document.querySelector("[data-testid=mini-task]")?.textContent ?? ""`)) === task ? true : undefined));

  await sleep(500); // past the 400 ms guard
  activate(900, 12);
  await until("the mini timer hidden", () => !visibleWindow("^Vantle mini timer$"));
  await until("the other window back in front", () => activeWindow() === peerWindow);
});

it("switching task in the mini timer opens the quick panel without bringing the other window back", async () => {
  await sleep(500);
  activate(900, 12);
  const mini = await until("the mini timer", () => visibleWindow("^Vantle mini timer$"));
  await until("the mini timer in front", () => activeWindow() === mini);
  await app.window("mini");
  await waitFor("Switch task", async () =>
    (await app.run<boolean>(`const b = [...document.querySelectorAll("button")].find((x) => x.textContent === "Switch task"); if (b) b.click(); return !!b;`)) || undefined,
  );
  const quick = await until("the quick panel", () => visibleWindow("^Vantle quick entry$"));
  expect(visibleWindow("^Vantle mini timer$")).toBe("");
  await until("the quick panel in front", () => activeWindow() === quick);
  await app.window("main");
  await app.invoke("close_quick");
  await until("the quick panel hidden", () => !visibleWindow("^Vantle quick entry$"));
});

it("the shortcut's toggle places the quick panel near the top of the display and restores the other window", async () => {
  sh("xdotool", "windowactivate", "--sync", peerWindow);
  sh("xdotool", "mousemove", "--sync", "200", "500");
  await app.window("main");
  await app.invoke("toggle_quick");
  const quick = await until("the quick panel", () => visibleWindow("^Vantle quick entry$"));
  // 1280 x 800 display, 640 wide: centred, its top at 20 % of the height.
  expect(position(quick)).toEqual({ x: 320, y: 160 });
  await until("the quick panel in front", () => activeWindow() === quick);
  // Signed in there too, the quick box takes the keyboard.
  await app.window("quick");
  await waitFor("the quick box focused", async () => ((await app.run<string>(`return document.activeElement?.tagName ?? ""`)) === "INPUT" ? true : undefined));
  await app.window("main");
  await app.invoke("toggle_quick");
  await until("the quick panel hidden", () => !visibleWindow("^Vantle quick entry$"));
  await until("the other window back in front", () => activeWindow() === peerWindow);
});

it("a panel that loses focus after 2 s hides without bringing the other window back", async () => {
  sh("xdotool", "windowactivate", "--sync", peerWindow);
  await app.invoke("toggle_quick");
  const quick = await until("the quick panel", () => visibleWindow("^Vantle quick entry$"));
  await until("the quick panel in front", () => activeWindow() === quick);
  await sleep(2000);
  const main = visibleWindow("^Vantle$");
  sh("xdotool", "windowactivate", "--sync", main);
  await until("the quick panel hidden", () => !visibleWindow("^Vantle quick entry$"));
  await sleep(300);
  expect(activeWindow()).toBe(main);
});

it("Stop in the menu shows the hidden main window and stops the timer", async () => {
  const main = visibleWindow("^Vantle$");
  sh("xdotool", "windowactivate", "--sync", main, "key", "alt+F4");
  await until("the main window hidden", () => !visibleWindow("^Vantle$"));
  click(4);
  await until("the main window shown", () => visibleWindow("^Vantle$"));
  await until("the menu bar cleared", () => title() === "" && entry(3) === "Pause (interruption)" ? true : undefined);
  expect((await api("/api/sessions/active", { token })).body.data).toBeNull();
  await app.window("main");
  await waitFor("the receipt", async () => ((await app.run<boolean>(`return document.body.textContent.includes(arguments[0])`, task)) ? true : undefined));
});
