// One sample of the side-by-side bench, run by compare.mts under a virtual display and a session bus of
// its own (tests/with-display.sh): either a built host (this tree's, or an older commit's) or Debian's
// chromium with the same built page in `--app` windows. Prints one JSON line of figures on stdout;
// asserts nothing.
//
//   tsx bench/host/sample.mts <host|chromium> '<json config>'
//
// Figures, each from this sample's own start:
//   loadMs   exec of the program to the main page's load event
//   paintMs  exec to the main page's first contentful paint (null where the engine has no paint timing)
//   rssMb, pssMb   the program's processes summed, three windows loaded (main shown, quick and mini not)
//   anonMb   their anonymous memory summed: unlike PSS, not moved by other programs mapping the same
//            libraries (a busy machine's other WebKit or Chromium copies lower PSS on that side)
//   cpu      CPU of those processes in % of one core, signed in, each over cpuSeconds:
//              focus   a running pomodoro on the Focus screen, the main window shown
//              mini    the mini timer shown on it, the main window hidden
//              hidden  both hidden (host: as their close does; chromium: minimised)
//              break   a standalone break on the Focus screen, the main window shown
//   damage   what the display drew meanwhile, from the X server's damage (tests/e2e/damage.ts): the
//            median second's pixels, and the mean, for focus, mini and break
// Exec is the start time the kernel keeps for the program's first process, so a driver's own start-up
// is not counted on either side. The sample makes its own running session on the hub before the
// program starts (the account's earlier one stopped), so every sample starts alike.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, realpathSync, rmSync } from "node:fs";
import { join } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { watchDamage, type DamageWatch } from "../../tests/e2e/damage";
import { VantleApp, copiesOf, hubCall, waitFor } from "../../tests/e2e/harness";
import { startEpochMs, statFields } from "./clock.mts";

type Task = { connection_id: string; board_id: string; board_name: string; task_id: string; task_title: string };
type Config = { hubUrl: string; pageUrl: string; email: string; password: string; cpuSeconds: number; token: string; task: Task; program?: string };
type Scenario = "focus" | "mini" | "hidden" | "break";
type Drawn = { median: number; mean: number };
type Figures = {
  loadMs: number | null;
  paintMs: number | null;
  rssMb: number;
  pssMb: number;
  anonMb: number;
  cpu: Partial<Record<Scenario, number>>;
  damage: Partial<Record<Scenario, Drawn>>;
};

const side = process.argv[2];
const config = JSON.parse(process.argv[3] ?? "{}") as Config;
const work = process.env.VANTLE_E2E_WORK ?? "/tmp";
const ticksPerSecond = Number(spawnSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).stdout.trim()) || 100;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));


function treeOf(root: number): number[] {
  const kids = new Map<number, number[]>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const ppid = Number(statFields(Number(entry))[1]);
      kids.set(ppid, [...(kids.get(ppid) ?? []), Number(entry)]);
    } catch { /* the process ended while it was read */ }
  }
  const out: number[] = [];
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop()!;
    out.push(pid);
    stack.push(...(kids.get(pid) ?? []));
  }
  return out;
}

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
    } catch { /* the process ended while it was read */ }
  }
  const mb = (kb: number) => Math.round(kb / 1024);
  const shares = [...byKind].sort((a, b) => b[1].pss - a[1].pss).map(([kind, m]) => `${kind} ${mb(m.pss)} (anonymous ${mb(m.anon)})`);
  const anon = [...byKind.values()].reduce((sum, m) => sum + m.anon, 0);
  console.log(`NOTE PSS by process, MB: ${shares.join(", ")}; anonymous sum ${mb(anon)}`);
  return { rssMb: Math.round(rss / 1024), pssMb: Math.round(pss / 1024), anonMb: mb(anon) };
}

/** The program's own name, or Chromium's process type (--type=renderer, gpu-process, utility …). */
function processKind(pid: number): string {
  const comm = readFileSync(`/proc/${pid}/comm`, "latin1").trim();
  // Chromium rewrites its command line into one text: its switches are split at blanks too.
  const args = readFileSync(`/proc/${pid}/cmdline`, "latin1").split(/[\0 ]/);
  const type = args.find((a) => a.startsWith("--type="))?.slice(7);
  const sub = args.find((a) => a.startsWith("--utility-sub-type="))?.slice(19).split(".").pop();
  return type ? `chromium ${sub ?? type}` : comm;
}

function cpuTicks(root: number): number {
  let ticks = 0;
  for (const pid of treeOf(root)) {
    try {
      const f = statFields(pid);
      ticks += Number(f[11]) + Number(f[12]);
    } catch { /* the process ended while it was read */ }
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
      } catch { /* the thread ended while it was read */ }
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

/** CPU of the tree and what the display drew, over the same `seconds`. */
async function measure(root: number, meter: DamageWatch, seconds: number, scenario: Scenario): Promise<{ cpu: number; damage?: Drawn }> {
  const drawn = scenario !== "hidden";
  const [cpu, reading] = await Promise.all([cpuOver(root, seconds, scenario), meter.over(seconds)]);
  return { cpu, damage: drawn ? { median: Math.round(reading.medianSecond), mean: reading.areaPerSecond } : undefined };
}

/** Runs the four scenarios in order, each set up by `enter`, settling 3 s before it is measured. */
async function scenarios(root: number, enter: Record<Scenario, () => Promise<void>>): Promise<Pick<Figures, "cpu" | "damage">> {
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
      const got = await measure(root, meter, config.cpuSeconds, scenario);
      out.cpu[scenario] = got.cpu;
      if (got.damage) out.damage[scenario] = got.damage;
    }
  } finally {
    meter.stop();
  }
  return out;
}

/** The page's own load and first-paint instants, in ms since 1970. */
const pageTimes = `
  const nav = performance.getEntriesByType("navigation")[0];
  const paint = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");
  return { load: nav && nav.loadEventEnd > 0 ? performance.timeOrigin + nav.loadEventEnd : null,
           paint: paint ? performance.timeOrigin + paint.startTime : null };`;

/**
 * The load and first contentful paint instants once both are known. The first contentful paint can
 * come after the load event (text waits for its font), so it is waited for up to 10 s more.
 */
async function settledTimes(read: () => Promise<{ load: number | null; paint: number | null }>): Promise<{ load: number; paint: number | null }> {
  const loaded = await waitFor("the load event", async () => {
    const t = await read();
    return t.load ? t : undefined;
  });
  const until = performance.now() + 10_000;
  let t = loaded;
  while (t.paint === null && performance.now() < until) {
    await sleep(100);
    t = await read();
  }
  return { load: t.load ?? loaded.load!, paint: t.paint };
}

/** A window manager, on both sides, so that a minimised window is really minimised; none is fine. */
function windowManager(): ChildProcess | null {
  if (spawnSync("sh", ["-c", "command -v openbox"]).status !== 0) return null;
  return spawn("openbox", ["--sm-disable"], { stdio: "ignore" });
}

/** The menu-bar item's name on the session bus, for a click on its icon. */
function trayItem(): string | undefined {
  const out = spawnSync("gdbus", ["call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"], { encoding: "utf8" }).stdout;
  return /org\.kde\.StatusNotifierItem-[\d-]+/.exec(out)?.[0];
}

async function hostSample(): Promise<Figures> {
  // The same window manager as the chromium side, so both map their windows alike.
  const wm = windowManager();
  await freshSession();
  const app = await VantleApp.start({ env: { VANTLE_HUB_URL: config.hubUrl }, program: config.program });
  try {
    await app.window("main");
    // The program as the kernel names it: a path given relative or through a link names it otherwise.
    const exe = realpathSync(config.program ?? process.env.VANTLE_APP!);
    const pid = await waitFor("the app's process", async () => copiesOf(app, exe)[0]);
    const exec = startEpochMs(pid);
    const times = await settledTimes(() => app.run<{ load: number | null; paint: number | null }>(pageTimes));
    await app.window("quick");
    await app.window("mini");
    await app.window("main");
    await sleep(2000);
    const mem = memory(pid);

    await app.run(`
      const typeInto = (selector, value) => {
        const input = document.querySelector(selector);
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      };
      typeInto("input[type=email]", arguments[0]);
      typeInto("input[type=password]", arguments[1]);
      [...document.querySelectorAll("button[type=submit]")].find((b) => b.textContent === "Sign in").click();`,
      config.email,
      config.password,
    );
    await waitFor("the main layout", async () => ((await app.run(`return !!document.querySelector("nav[aria-label=Main]")`)) ? true : undefined), 30_000);
    const shows = (what: string, selector: string) => app.until(what, `return !!document.querySelector(${JSON.stringify(selector)})`, 30_000);
    const figures = await scenarios(pid, {
      focus: async () => {
        await shows("the running session", "[data-testid=session-view] [data-testid=timer-ring]");
      },
      mini: async () => {
        // Hidden as the user's own close hides it; the mini timer opens as a click on the menu-bar icon opens it.
        await app.run("window.close(); return true;");
        const item = await waitFor("the menu-bar item", async () => trayItem());
        spawnSync("xdotool", ["mousemove", "--sync", "900", "12"]);
        spawnSync("gdbus", ["call", "--session", "--dest", item, "--object-path", "/StatusNotifierItem", "--method", "org.kde.StatusNotifierItem.Activate", "900", "12"]);
        await app.window("mini");
        await shows("the mini timer's ring", "[data-testid=mini-card] [data-testid=timer-ring]");
      },
      hidden: async () => {
        await app.window("mini");
        await app.invoke("close_mini");
        await app.window("main");
      },
      break: async () => {
        await breakInstead();
        await app.window("main");
        await app.invoke("show_main_window");
        await shows("the break", "[data-testid=break-view] [data-testid=timer-ring]");
      },
    });
    return {
      loadMs: times.load - exec,
      paintMs: times.paint === null ? null : times.paint - exec,
      ...mem,
      ...figures,
    };
  } finally {
    await app.stop();
    wm?.kill();
  }
}

async function chromiumSample(): Promise<Figures> {
  const wm = windowManager();
  await freshSession();
  const profile = mkdtempSync(join(work, "chromium-"));
  let context: BrowserContext | null = null;
  try {
    const main = `${config.pageUrl}`;
    context = await chromium.launchPersistentContext(profile, {
      executablePath: "/usr/bin/chromium",
      headless: false,
      viewport: null,
      args: [
        `--app=${main}`,
        "--no-sandbox",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--window-size=1100,720",
      ],
    });
    // The browser's first process: the one whose parent is this sample.
    const browserPid = treeOf(process.pid).find((p) => p !== process.pid && readFileSync(`/proc/${p}/comm`, "latin1").trim().startsWith("chrom"))!;
    const exec = startEpochMs(browserPid);
    const page: Page = await waitFor("the app window", async () => context!.pages().find((p) => p.url().startsWith(config.pageUrl)));
    await page.waitForLoadState("load");
    const times = await settledTimes(async () => (await page.evaluate(`(() => { ${pageTimes} })()`)) as { load: number | null; paint: number | null });
    // The quick and mini windows: popups of the panels' page, as the host loads it, minimised as the
    // host keeps them hidden.
    const popups: Record<string, Page> = {};
    for (const hash of ["#quick", "#mini"]) {
      const [popup] = await Promise.all([
        context.waitForEvent("page"),
        page.evaluate(`window.open(${JSON.stringify(`${config.pageUrl}panel.html${hash}`)}, "_blank", "popup,width=330,height=420")`),
      ]);
      await popup.waitForLoadState("load");
      await minimise(popup);
      popups[hash] = popup;
    }
    await sleep(2000);
    const mem = memory(browserPid);

    // The page outside the host offers its built-in hub: point it at this run's, as a user would.
    await page.evaluate(`localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl: ${JSON.stringify(config.hubUrl)}, user: null }, version: 0 }))`);
    await page.reload();
    await page.getByLabel("Email").fill(config.email);
    await page.getByLabel("Password").fill(config.password);
    await page.getByRole("button", { name: "Sign in" }).last().click();
    await page.getByRole("navigation", { name: "Main" }).waitFor({ timeout: 30_000 });
    const mini = popups["#mini"]!;
    const figures = await scenarios(browserPid, {
      focus: async () => {
        await page.locator("[data-testid=session-view] [data-testid=timer-ring]").waitFor({ timeout: 30_000 });
      },
      mini: async () => {
        await minimise(page);
        await restore(mini);
        await mini.locator("[data-testid=mini-card] [data-testid=timer-ring]").waitFor({ timeout: 30_000 });
      },
      hidden: async () => {
        await minimise(mini);
      },
      break: async () => {
        await breakInstead();
        await restore(page);
        await page.locator("[data-testid=break-view] [data-testid=timer-ring]").waitFor({ timeout: 30_000 });
      },
    });
    return { loadMs: times.load! - exec, paintMs: times.paint === null ? null : times.paint - exec, ...mem, ...figures };
  } finally {
    await context?.close().catch(() => {});
    wm?.kill();
    rmSync(profile, { recursive: true, force: true });
  }
}

async function windowState(page: Page, state: "minimized" | "normal"): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  const { windowId } = (await cdp.send("Browser.getWindowForTarget")) as { windowId: number };
  await cdp.send("Browser.setWindowBounds", { windowId, bounds: { windowState: state } });
}
const minimise = (page: Page) => windowState(page, "minimized");
const restore = (page: Page) => windowState(page, "normal");

const figures = side === "host" ? await hostSample() : await chromiumSample();
console.log(`SAMPLE ${JSON.stringify(figures)}`);
process.exit(0);
