// One sample of the side-by-side bench, run by compare.mts under a virtual display and a session bus of
// its own (tests/with-display.sh): either a built host (this tree's, or an older commit's) or Debian's
// chromium with the same built page in `--app` windows. Prints one JSON line of figures on stdout;
// asserts nothing.
//
//   tsx bench/host/sample.mts <host|chromium> '<json config>'
//
// Each program is started plainly, as a user starts it, and measured with nothing attached to it: the
// host without --automation and with no WebKitWebDriver running, chromium with its own defaults and no
// DevTools client connected. A driver is used only between measurements, to set up what a user would
// have done already: the host's is a run of its own that signs in (the token stays in the keyring, the
// account in local storage) and then ends; chromium's connects over its DevTools port to sign in, open
// the panels' windows or change the screen, and disconnects before anything is measured. Whether a
// driver was attached while sampling is checked, not assumed, and printed with the figures.
//
// Figures, each from this sample's own starts:
//   signedOut, signedIn   a start with no account and one signed in with a running timer: ms from exec
//            of the program to its first window mapped (shownMs), to that window's first frame showing
//            the page's own content rather than a blank fill or index.html's placeholder bar
//            (contentMs), and to the first frame of the screen it settled on, the sign-in form or the
//            Focus screen (drawnMs); all read off the screen (screen.mts), alike for every program
//   rssMb, pssMb   the program's processes summed, three windows loaded (main shown, quick and mini not),
//            signed out
//   anonMb   their anonymous memory summed: unlike PSS, not moved by other programs mapping the same
//            libraries (a busy machine's other WebKit or Chromium copies lower PSS on that side)
//   cpu      CPU of those processes in % of one core, signed in, each over cpuSeconds:
//              focus   a running pomodoro on the Focus screen, the main window shown
//              mini    the mini timer shown on it, the main window hidden
//              hidden  both hidden (host: as their close does; chromium: minimised)
//              break   a standalone break on the Focus screen, the main window shown
//   damage   what the display drew meanwhile, from the X server's damage (tests/e2e/damage.ts): the
//            median second's pixels, and the mean, for focus, mini and break
//   driver   whether a driver was attached while sampling, and how that was checked
// Exec is the start time the kernel keeps for the program's first process. The sample makes its own
// running session on the hub before the signed-in start (the account's earlier one stopped), so every
// sample starts alike.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { chromium, type Browser, type Page } from "playwright-core";
import { watchDamage, type DamageWatch } from "../../tests/e2e/damage";
import { VantleApp, appEnv, copiesOf, hubCall, signIn, waitFor, windowNamed } from "../../tests/e2e/harness";
import { startEpochMs, statFields, treeOf } from "./clock.mts";
import { watchScreen } from "./screen.mts";

type Task = { connection_id: string; board_id: string; board_name: string; task_id: string; task_title: string };
type Config = { hubUrl: string; pageUrl: string; email: string; password: string; cpuSeconds: number; token: string; task: Task; program?: string };
type Scenario = "focus" | "mini" | "hidden" | "break";
type Drawn = { median: number; mean: number };
type Start = { shownMs: number | null; contentMs: number | null; drawnMs: number | null };
type Figures = {
  signedOut: Start | null;
  signedIn: Start | null;
  rssMb: number;
  pssMb: number;
  anonMb: number;
  cpu: Partial<Record<Scenario, number>>;
  damage: Partial<Record<Scenario, Drawn>>;
  driver: { attached: boolean; how: string };
};

const side = process.argv[2];
const config = JSON.parse(process.argv[3] ?? "{}") as Config;
const work = process.env.VANTLE_E2E_WORK ?? "/tmp";
const ticksPerSecond = Number(spawnSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).stdout.trim()) || 100;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
// The main window's size, the host's own: chromium's window is given the same.
const width = 1180;
const height = 760;
// After the page's own content first shows, how long the start is watched before the screen it
// settled on is taken: the Focus screen waits for the running session from the hub.
const settleMs = 5000;

const comm = (pid: number) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, "latin1").trim();
  } catch {
    return "";
  }
};
const cmdline = (pid: number) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "latin1").split("\0");
  } catch {
    return [];
  }
};

function memory(root: number): { rssMb: number; pssMb: number; anonMb: number } {
  let rss = 0;
  let pss = 0;
  // Each process's share too, by kind (web, network, GPU, renderer, …), printed as a note.
  const byKind = new Map<string, { pss: number; anon: number }>();
  for (const pid of treeOf(root)) {
    try {
      rss += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "latin1"))?.[1] ?? 0);
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "latin1");
      const own = Number(/Pss:\s+(\d+)/.exec(rollup)?.[1] ?? 0);
      pss += own;
      // Anonymous memory (heaps, buffers) does not move with how many other programs on the machine map
      // the same libraries, as PSS does: the figure to compare changes of the page by.
      const anon = Number(/Anonymous:\s+(\d+)/.exec(rollup)?.[1] ?? 0);
      const kind = processKind(pid);
      const was = byKind.get(kind) ?? { pss: 0, anon: 0 };
      byKind.set(kind, { pss: was.pss + own, anon: was.anon + anon });
    } catch {
      /* the process ended while it was read */
    }
  }
  const mb = (kb: number) => Math.round(kb / 1024);
  const shares = [...byKind].sort((a, b) => b[1].pss - a[1].pss).map(([kind, m]) => `${kind} ${mb(m.pss)} (anonymous ${mb(m.anon)})`);
  const anon = [...byKind.values()].reduce((sum, m) => sum + m.anon, 0);
  console.log(`NOTE PSS by process, MB: ${shares.join(", ")}; anonymous sum ${mb(anon)}`);
  return { rssMb: Math.round(rss / 1024), pssMb: Math.round(pss / 1024), anonMb: mb(anon) };
}

/** The program's own name, or Chromium's process type (--type=renderer, gpu-process, utility …). */
function processKind(pid: number): string {
  // Chromium rewrites its command line into one text: its switches are split at blanks too.
  const args = cmdline(pid).flatMap((a) => a.split(" "));
  const type = args.find((a) => a.startsWith("--type="))?.slice(7);
  const sub = args
    .find((a) => a.startsWith("--utility-sub-type="))
    ?.slice(19)
    .split(".")
    .pop();
  return type ? `chromium ${sub ?? type}` : comm(pid);
}

function cpuTicks(root: number): number {
  let ticks = 0;
  for (const pid of treeOf(root)) {
    try {
      const f = statFields(pid);
      ticks += Number(f[11]) + Number(f[12]);
    } catch {
      /* the process ended while it was read */
    }
  }
  return ticks;
}

/** Each thread of the tree's ticks, keyed by process kind, thread name and thread id. */
function threadTicks(root: number): Map<string, { name: string; ticks: number }> {
  const out = new Map<string, { name: string; ticks: number }>();
  for (const pid of treeOf(root)) {
    let kind: string;
    let tids: string[];
    try {
      kind = processKind(pid);
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tids) {
      try {
        const f = readFileSync(`/proc/${pid}/task/${tid}/stat`, "latin1");
        const name = f.slice(f.indexOf("(") + 1, f.lastIndexOf(")"));
        const rest = f.slice(f.lastIndexOf(")") + 2).split(" ");
        out.set(`${pid}/${tid}`, { name: `${kind}: ${name}`, ticks: Number(rest[11]) + Number(rest[12]) });
      } catch {
        /* the thread ended while it was read */
      }
    }
  }
  return out;
}

/**
 * CPU of the tree over `seconds`, in % of one core. With BENCH_THREADS=1 the threads that used any
 * are printed as a note too, by process and thread name, busiest first.
 */
async function cpuOver(root: number, seconds: number, label: string): Promise<number> {
  const threads = process.env.BENCH_THREADS === "1";
  const beforeThreads = threads ? threadTicks(root) : null;
  const before = cpuTicks(root);
  const t0 = performance.now();
  await sleep(seconds * 1000);
  const elapsed = (performance.now() - t0) / 1000;
  const pct = (ticks: number) => Math.round((ticks / ticksPerSecond / elapsed) * 1000) / 10;
  if (beforeThreads) {
    const byName = new Map<string, number>();
    for (const [key, now] of threadTicks(root)) {
      const used = now.ticks - (beforeThreads.get(key)?.ticks ?? 0);
      if (used > 0) byName.set(now.name, (byName.get(now.name) ?? 0) + used);
    }
    const rows = [...byName].sort((a, b) => b[1] - a[1]).map(([name, t]) => `${name} ${pct(t)}`);
    console.log(`NOTE ${label} CPU by thread, % of a core: ${rows.join(", ")}`);
  }
  return pct(cpuTicks(root) - before);
}

const api = (method: string, path: string, body?: unknown) => hubCall(config.hubUrl, config.token, method, `/api${path}`, body);

/** A fresh running pomodoro, five minutes in, the account's earlier session stopped and its break ended. */
async function freshSession(): Promise<void> {
  const active = (await api("GET", "/sessions/active")).body?.data;
  if (active?.id) await api("POST", `/sessions/${active.id}/events`, { type: "stop", at: Date.now() });
  await api("DELETE", "/break");
  const started = await api("POST", "/sessions", { ...config.task, mode: "pomodoro", at: Date.now() - 5 * 60_000 });
  if (started.status !== 201) throw new Error(`the hub did not start the session: ${started.status} ${JSON.stringify(started.body)}`);
}

/** The running session stopped and a standalone break of 15 minutes begun in its place. */
async function breakInstead(): Promise<void> {
  const active = (await api("GET", "/sessions/active")).body?.data;
  if (active?.id) await api("POST", `/sessions/${active.id}/events`, { type: "stop", at: Date.now() });
  const begun = await api("POST", "/break", { minutes: 15 });
  if (begun.status !== 201) throw new Error(`the hub did not begin the break: ${begun.status} ${JSON.stringify(begun.body)}`);
}

/**
 * Whether anything drives the program now. `check` answers what it found; each call is kept, and the
 * sample counts as driven when any call found a driver.
 */
class DriverWatch {
  private found: string[] = [];
  private how = "";
  constructor(private readonly check: () => { attached: string[]; how: string }) {}
  look(): void {
    const seen = this.check();
    this.how = seen.how;
    this.found.push(...seen.attached);
  }
  result(): { attached: boolean; how: string } {
    return this.found.length
      ? { attached: true, how: `attached: ${[...new Set(this.found)].join("; ")}` }
      : { attached: false, how: `none attached (${this.how})` };
  }
}

/**
 * With BENCH_PERF=<folder>, `perf record` of the tree over the same seconds, written to
 * <folder>/<side>-<scenario>.data (call graphs; the profiler's own cost shows in the CPU figure, so a
 * profiled run's figures are for looking into, not for comparing).
 */
async function profileOver(root: number, seconds: number, scenario: Scenario): Promise<void> {
  const folder = process.env.BENCH_PERF;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  const pids = treeOf(root).join(",");
  const out = join(folder, `${side}-${scenario}.data`);
  const perf = spawn("perf", ["record", "-q", "-F", "499", "-g", "-p", pids, "-o", out, "--", "sleep", String(seconds)], { stdio: "ignore" });
  await new Promise((done) => perf.on("close", done));
}

/** CPU of the tree and what the display drew, over the same `seconds`, with the driver checked before and after. */
async function measure(root: number, meter: DamageWatch, drivers: DriverWatch, seconds: number, scenario: Scenario): Promise<{ cpu: number; damage?: Drawn }> {
  const drawn = scenario !== "hidden";
  drivers.look();
  const profile = profileOver(root, seconds, scenario);
  const [cpu, reading] = await Promise.all([cpuOver(root, seconds, scenario), meter.over(seconds)]);
  await profile;
  drivers.look();
  return { cpu, damage: drawn ? { median: Math.round(reading.medianSecond), mean: reading.areaPerSecond } : undefined };
}

/** Runs the four scenarios in order, each set up by `enter`, settling 3 s before it is measured. */
async function scenarios(root: number, drivers: DriverWatch, enter: Record<Scenario, () => Promise<void>>): Promise<Pick<Figures, "cpu" | "damage">> {
  const meter = await watchDamage();
  const out: Pick<Figures, "cpu" | "damage"> = { cpu: {}, damage: {} };
  try {
    for (const scenario of ["focus", "mini", "hidden", "break"] as const) {
      try {
        await enter[scenario]();
      } catch (error) {
        console.log(`NOTE ${scenario}: not measured: ${String(error).split("\n")[0]}`);
        continue;
      }
      await sleep(3000);
      const got = await measure(root, meter, drivers, config.cpuSeconds, scenario);
      out.cpu[scenario] = got.cpu;
      if (got.damage) out.damage[scenario] = got.damage;
    }
  } finally {
    meter.stop();
  }
  return out;
}

/**
 * A start read off the screen: `launch` starts the program and answers its first process; the watch
 * runs until the page's own content has shown and `settleMs` more have passed.
 */
async function watchStart(label: string, launch: () => number): Promise<{ pid: number; start: Start | null }> {
  const watch = await watchScreen("0e0e12", process.env.BENCH_FRAMES ? join(process.env.BENCH_FRAMES, `${side}-${label}-${Date.now()}`) : undefined);
  let pid = 0;
  try {
    pid = launch();
    const exec = startEpochMs(pid);
    await watch.content(60_000);
    await sleep(settleMs);
    const seen = await watch.stop();
    const after = (t: number | null) => (t === null ? null : Math.round(t - exec));
    if (seen.drawn === null) console.log(`NOTE ${label} start: the screen it settled on was not found (${seen.frames} frames, ${seen.tiles} tiles)`);
    return { pid, start: { shownMs: after(seen.mapped), contentMs: after(seen.content), drawnMs: after(seen.drawn) } };
  } catch (error) {
    watch.kill();
    console.log(`NOTE ${label} start: not read: ${String(error).split("\n")[0]}`);
    return { pid, start: null };
  }
}

/** Ends a program started plainly as its own quit does (SIGTERM), then whatever it left. */
async function end(child: ChildProcess): Promise<void> {
  const tree = treeOf(child.pid!);
  if (child.exitCode === null && child.signalCode === null) {
    child.kill("SIGTERM");
    await waitFor("the program to end", async () => (child.exitCode !== null || child.signalCode !== null ? true : undefined), 15_000).catch(() =>
      child.kill("SIGKILL"),
    );
  }
  for (const pid of tree) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // it ended already
    }
  }
}

/** A window manager, on both sides, so that a minimised window is really minimised; none is fine. */
function windowManager(): ChildProcess | null {
  if (spawnSync("sh", ["-c", "command -v openbox"]).status !== 0) return null;
  return spawn("openbox", ["--sm-disable"], { stdio: "ignore" });
}

/** The menu-bar item's name on the session bus, for a click on its icon. */
function trayItem(): string | undefined {
  const out = spawnSync(
    "gdbus",
    ["call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"],
    { encoding: "utf8" },
  ).stdout;
  return /org\.kde\.StatusNotifierItem-[\d-]+/.exec(out)?.[0];
}

const shown = (name: string) => waitFor(`the window ${name} shown`, async () => windowNamed(name) || undefined, 30_000);
const gone = (name: string) => waitFor(`the window ${name} hidden`, async () => (windowNamed(name) ? undefined : true), 30_000);

async function hostSample(): Promise<Figures> {
  // The same window manager as the chromium side, so both map their windows alike.
  const wm = windowManager();
  const program = realpathSync(config.program ?? process.env.VANTLE_APP!);
  const home = mkdtempSync(join(work, "app-"));
  // The storage of the driven run that signs in, so the plain starts find its account.
  const env = appEnv(home, { VANTLE_HUB_URL: config.hubUrl });
  let child: ChildProcess | null = null;
  // What the host says as it starts: with --report-load, each window's page as it loads.
  const loaded = new Set<string>();
  const launch = (args: string[] = []) => {
    const started = spawn(program, args, { env, stdio: ["ignore", "ignore", "pipe"] });
    let partial = "";
    started.stderr!.on("data", (b: Buffer) => {
      const lines = (partial + b.toString()).split("\n");
      partial = lines.pop() ?? "";
      for (const l of lines) {
        const m = /^vantle: page loaded (\S+)/.exec(l);
        if (m) loaded.add(m[1]!);
      }
    });
    child = started;
    return started.pid!;
  };
  // The host started plainly: no --automation, and no WebKitWebDriver left running.
  const drivers = new DriverWatch(() => {
    const attached: string[] = [];
    for (const pid of treeOf(process.pid)) {
      if (comm(pid) === "WebKitWebDriver") attached.push(`WebKitWebDriver (pid ${pid}) running`);
      if (comm(pid) === "vantle-desktop" && cmdline(pid).includes("--automation")) attached.push(`the host (pid ${pid}) started with --automation`);
    }
    return { attached, how: "no WebKitWebDriver running, the host started without --automation" };
  });
  try {
    // 1. Signed out: the start, then memory with the three windows loaded (the host says when).
    const out = await watchStart("signed-out", () => launch(["--report-load"]));
    await waitFor("the three windows loaded", async () => (["main", "quick", "mini"].every((l) => loaded.has(l)) ? true : undefined), 60_000);
    await sleep(2000);
    drivers.look();
    const mem = memory(out.pid);
    await end(child!);

    // 2. Signed in by a driven run of its own, which then ends: the token stays in the keyring.
    const driven = await VantleApp.start({ env: { VANTLE_HUB_URL: config.hubUrl }, program, home, keepHome: true });
    try {
      await signIn(driven, config.hubUrl, { email: config.email, password: config.password }, { startsOnHub: true });
      // Quit as the user quits, so the page's storage is written out before the driver goes.
      for (const pid of copiesOf(driven, program)) process.kill(pid, "SIGTERM");
      await waitFor("the driven run to end", async () => (copiesOf(driven, program).length === 0 ? true : undefined), 15_000).catch(() => undefined);
    } finally {
      await driven.stop();
    }

    // 3. Signed in with a running timer, started plainly; then the timer's CPU with nothing attached.
    await freshSession();
    const inStart = await watchStart("signed-in", () => launch());
    const pid = inStart.pid;
    const item = await waitFor("the menu-bar item", async () => trayItem());
    const figures = await scenarios(pid, drivers, {
      focus: async () => {
        await shown("^Vantle$");
      },
      mini: async () => {
        // Hidden as the user's own close hides it; the mini timer opens as a click on the menu-bar icon opens it.
        spawnSync("xdotool", ["windowactivate", "--sync", await shown("^Vantle$"), "key", "alt+F4"]);
        await gone("^Vantle$");
        spawnSync("xdotool", ["mousemove", "--sync", "900", "12"]);
        spawnSync("gdbus", [
          "call",
          "--session",
          "--dest",
          item,
          "--object-path",
          "/StatusNotifierItem",
          "--method",
          "org.kde.StatusNotifierItem.Activate",
          "900",
          "12",
        ]);
        await shown("^Vantle mini timer$");
      },
      hidden: async () => {
        // A second click on the icon closes the mini timer.
        spawnSync("gdbus", [
          "call",
          "--session",
          "--dest",
          item,
          "--object-path",
          "/StatusNotifierItem",
          "--method",
          "org.kde.StatusNotifierItem.Activate",
          "900",
          "12",
        ]);
        await gone("^Vantle mini timer$");
      },
      break: async () => {
        await breakInstead();
        // Opening the app again while it runs shows its main window.
        spawnSync(program, [], { env, stdio: "ignore", timeout: 30_000 });
        await shown("^Vantle$");
      },
    });
    return { signedOut: out.start, signedIn: inStart.start, ...mem, ...figures, driver: drivers.result() };
  } finally {
    if (child) await end(child);
    wm?.kill();
    rmSync(home, { recursive: true, force: true });
  }
}

/** The DevTools port chromium chose, from the file it writes into its profile. */
async function devtoolsPort(profile: string): Promise<number> {
  return waitFor(
    "chromium's DevTools port",
    async () => {
      const port = Number(readFileSync(join(profile, "DevToolsActivePort"), "latin1").split("\n")[0]);
      return port > 0 ? port : undefined;
    },
    60_000,
  );
}

/** Established TCP connections to `port` on this machine (a DevTools client connected). */
function connectionsTo(port: number): number {
  let n = 0;
  for (const table of ["/proc/net/tcp", "/proc/net/tcp6"]) {
    let text: string;
    try {
      text = readFileSync(table, "latin1");
    } catch {
      continue;
    }
    for (const row of text.split("\n").slice(1)) {
      const cols = row.trim().split(/\s+/);
      if (cols.length < 4) continue;
      const local = Number.parseInt(cols[1]!.split(":")[1] ?? "", 16);
      if (local === port && cols[3] === "01") n++;
    }
  }
  return n;
}

async function chromiumSample(): Promise<Figures> {
  const wm = windowManager();
  const profile = mkdtempSync(join(work, "chromium-"));
  // The app window with the window manager's own frame, as the host's has (chromium would draw its own
  // title bar inside the window otherwise).
  mkdirSync(join(profile, "Default"));
  writeFileSync(join(profile, "Default/Preferences"), JSON.stringify({ browser: { custom_chrome_frame: false }, credentials_enable_service: false }));
  let child: ChildProcess | null = null;
  const launch = () => {
    child = spawn(
      "/usr/bin/chromium",
      [
        `--app=${config.pageUrl}`,
        `--user-data-dir=${profile}`,
        `--window-size=${width},${height}`,
        // Its DevTools port listens for the set-up between measurements; nothing is connected while measuring.
        "--remote-debugging-port=0",
        // Root needs --no-sandbox; --test-type keeps chromium's warning about it out of the window.
        "--no-sandbox",
        "--test-type",
        "--no-first-run",
        "--no-default-browser-check",
        "--password-store=basic",
        "--disable-quic",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
      { stdio: "ignore" },
    );
    return child.pid!;
  };
  let port = 0;
  const drivers = new DriverWatch(() => {
    const attached: string[] = [];
    const connected = port ? connectionsTo(port) : 0;
    if (connected) attached.push(`${connected} DevTools connection(s)`);
    for (const pid of treeOf(process.pid)) {
      const args = cmdline(pid);
      if (comm(pid).startsWith("chrom") && args.some((a) => a.includes("--remote-debugging-pipe") || a.includes("--enable-automation")))
        attached.push(`chromium (pid ${pid}) started by a driver`);
    }
    return { attached, how: "no DevTools connection, chromium started without a driver's switches" };
  });
  /** Connects over DevTools for `act`, then disconnects and waits until the connection is gone. */
  const driven = async <T,>(act: (browser: Browser) => Promise<T>): Promise<T> => {
    const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
    try {
      return await act(browser);
    } finally {
      await browser.close();
      await waitFor("the DevTools connection to close", async () => (connectionsTo(port) === 0 ? true : undefined), 15_000);
    }
  };
  const pages = (browser: Browser) => browser.contexts().flatMap((c) => c.pages());
  const mainPage = (browser: Browser) =>
    waitFor("the app window", async () => pages(browser).find((p) => p.url().startsWith(config.pageUrl) && !p.url().includes("panel.html")));
  const panel = (browser: Browser, hash: string) =>
    waitFor(`the ${hash} window`, async () => pages(browser).find((p) => p.url().endsWith(`panel.html${hash}`)));
  /** The quick and mini windows: popups of the panels' page at the host's sizes, minimised as the host keeps them hidden. */
  const openPanels = (browser: Browser) =>
    mainPage(browser).then(async (page) => {
      for (const [hash, w, h] of [
        ["#quick", 640, 476],
        ["#mini", 324, 520],
      ] as const) {
        const [popup] = await Promise.all([
          page.context().waitForEvent("page"),
          page.evaluate(`window.open(${JSON.stringify(`${config.pageUrl}panel.html${hash}`)}, "_blank", "popup,width=${w},height=${h}")`),
        ]);
        await popup.waitForLoadState("load");
        await minimise(popup);
      }
    });
  const quit = async () => {
    // Chromium asked to close as its own menu does, so its profile is written out.
    await driven(async (browser) => {
      const session = await browser.newBrowserCDPSession();
      await session.send("Browser.close").catch(() => undefined);
    }).catch(() => undefined);
    if (child) await end(child);
    child = null;
  };
  try {
    // 1. Signed out: the start, then memory with the three windows loaded.
    const out = await watchStart("signed-out", launch);
    port = await devtoolsPort(profile);
    await driven(openPanels);
    await sleep(2000);
    drivers.look();
    const mem = memory(out.pid);

    // 2. Signed in through the form, the token then left in the page's storage (where a page outside the
    //    desktop shell takes it from at its next start), and chromium closed.
    await driven(async (browser) => {
      const page = await mainPage(browser);
      await page.evaluate(
        `localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl: ${JSON.stringify(config.hubUrl)}, user: null }, version: 0 }))`,
      );
      await page.reload();
      await page.getByLabel("Email").fill(config.email);
      await page.getByLabel("Password").fill(config.password);
      await page.getByRole("button", { name: "Sign in" }).last().click();
      await page.getByRole("navigation", { name: "Main" }).waitFor({ timeout: 30_000 });
      await page.evaluate(`(() => {
        const record = JSON.parse(localStorage.getItem("vantle.auth"));
        record.state.token = ${JSON.stringify(config.token)};
        localStorage.setItem("vantle.auth", JSON.stringify(record));
      })()`);
    });
    await quit();

    // 3. Signed in with a running timer, started plainly; then the timer's CPU with nothing attached.
    await freshSession();
    const inStart = await watchStart("signed-in", launch);
    port = await devtoolsPort(profile);
    await driven(openPanels);
    const figures = await scenarios(inStart.pid, drivers, {
      focus: () =>
        driven(async (browser) => {
          await (await mainPage(browser)).locator("[data-testid=session-view] [data-testid=timer-ring]").waitFor({ timeout: 30_000 });
        }),
      mini: () =>
        driven(async (browser) => {
          await minimise(await mainPage(browser));
          const mini = await panel(browser, "#mini");
          await restore(mini);
          await mini.locator("[data-testid=mini-card] [data-testid=timer-ring]").waitFor({ timeout: 30_000 });
        }),
      hidden: () => driven(async (browser) => minimise(await panel(browser, "#mini"))),
      break: async () => {
        await breakInstead();
        await driven(async (browser) => {
          const page = await mainPage(browser);
          await restore(page);
          await page.locator("[data-testid=break-view] [data-testid=timer-ring]").waitFor({ timeout: 30_000 });
        });
      },
    });
    return { signedOut: out.start, signedIn: inStart.start, ...mem, ...figures, driver: drivers.result() };
  } finally {
    if (child) await end(child);
    wm?.kill();
    rmSync(profile, { recursive: true, force: true });
  }
}

async function windowState(page: Page, state: "minimized" | "normal"): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  const { windowId } = (await cdp.send("Browser.getWindowForTarget")) as { windowId: number };
  await cdp.send("Browser.setWindowBounds", { windowId, bounds: { windowState: state } });
  await cdp.detach();
}
const minimise = (page: Page) => windowState(page, "minimized");
const restore = (page: Page) => windowState(page, "normal");

const figures = side === "host" ? await hostSample() : await chromiumSample();
console.log(`SAMPLE ${JSON.stringify(figures)}`);
process.exit(0);
