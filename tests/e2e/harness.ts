// The end-to-end harness: starts the real vantle-desktop through WebKitWebDriver, gives a session on
// any of its windows by label, runs scripts there, and stops everything it started.
//
//   const app = await VantleApp.start();
//   await app.window("quick");
//   const label = await app.run<string>("return window.__VANTLE__.label");
//   const reply = await app.invoke("set_timing", { active: true });   // {ok, value}
//   await app.stop();
//
// The environment comes from tests/run-e2e.sh: DISPLAY (a virtual X server), a private session bus,
// and VANTLE_APP (the program). Each app gets a home folder of its own, so suites do not share storage.

import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, readlinkSync, realpathSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { WebDriver } from "./webdriver";

export interface StartOptions {
  /** Extra command-line arguments for the app (after --automation). */
  args?: string[];
  /** Extra environment for the app. */
  env?: Record<string, string>;
  /** The program to start, in place of the built one (VANTLE_APP). */
  program?: string;
  /**
   * The home folder of an app started before (`app.home` of a copy started with `keepHome`), so a
   * restarted app finds the same local storage.
   */
  home?: string;
  /** Leave the home folder in place on stop, for a restart; whoever passes it removes it. */
  keepHome?: boolean;
}

export interface Reply {
  ok: boolean;
  value: unknown;
}

export function appPath(): string {
  const path = process.env.VANTLE_APP;
  if (!path) throw new Error("VANTLE_APP is not set: run the suites through tests/run-e2e.sh");
  return path;
}

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

/**
 * The run's unlocked keyring (tests/with-display.sh starts it) must still own the Secret Service name:
 * without it the bus would start a fresh, locked one whose unlock prompt nobody answers, and the app's
 * sign-in would wait on it. Says so at once instead.
 */
function requireRunKeyring(): void {
  if (!process.env.VANTLE_E2E_WORK) return;
  const answer = execFileSync("gdbus", [
    "call",
    "--session",
    "--dest",
    "org.freedesktop.DBus",
    "--object-path",
    "/org/freedesktop/DBus",
    "--method",
    "org.freedesktop.DBus.NameHasOwner",
    "org.freedesktop.secrets",
  ]).toString();
  if (!answer.includes("true")) throw new Error("the run's keyring is no longer on the session bus: a test before this one ended it");
}

export async function waitFor<T>(what: string, probe: () => Promise<T | undefined>, timeoutMs = 20_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let last: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch (e) {
      last = e;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last ? `: ${String(last)}` : ""}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/**
 * The X windows named by `name` (a regular expression), the shown ones only unless `{ shown: false }`.
 * The xdotool of Debian 12 ends its search with an X error (BadWindow) when any window on the display
 * goes away while it walks the window tree (the window manager drops a frame each time a window
 * hides): that says nothing about the windows asked for, so the walk is made again. Only a clean
 * "nothing found" (exit 1, nothing said) answers none. As such a walk can also miss a window now and
 * then, a window that should be shown is waited for (`shownWindow`) rather than read once.
 */
export function windowsNamed(name: string, { shown = true }: { shown?: boolean } = {}): string[] {
  const args = ["search", ...(shown ? ["--onlyvisible"] : []), "--name", name];
  let said = "";
  for (let attempt = 0; attempt < 10; attempt++) {
    try {
      return execFileSync("xdotool", args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] })
        .split("\n")
        .filter(Boolean);
    } catch (error) {
      const { status, stderr } = error as { status?: number; stderr?: string };
      said = String(stderr ?? error).trim();
      if (status === 1 && said === "") return [];
    }
  }
  throw new Error(`xdotool could not search the windows for ${name}: ${said}`);
}

/** The first shown window named by `name`, or "" when none is. */
export const windowNamed = (name: string): string => windowsNamed(name)[0] ?? "";

/** Waits for a shown window named by `name` and answers its id. */
export const shownWindow = (name: string, timeoutMs?: number): Promise<string> =>
  waitFor(`a shown window named ${name}`, async () => windowNamed(name) || undefined, timeoutMs);

/** What marks the environment of an app started on `home` and of everything it starts (see appEnv). */
export const homeTag = (home: string): string => `VANTLE_E2E_TAG=${home}`;

/** The processes whose environment carries `tag` (an app's home folder, its WebKit processes with it). */
export function processesTagged(tag: string): number[] {
  const found: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readFileSync(`/proc/${entry}/environ`, "latin1").includes(tag + "\0")) found.push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
}

/**
 * Waits for every process carrying `tag` to end by itself (WebKit's processes end shortly after the
 * app that started them), then kills any still there after `withinMs`: a folder they write into can
 * then be removed without one of them adding to it under the removal.
 */
export async function endTagged(tag: string, withinMs = 10_000): Promise<void> {
  await waitFor("the tagged processes to end", async () => (processesTagged(tag).length === 0 ? true : undefined), withinMs).catch(() => killTagged(tag));
}

/** Kills every process carrying `tag` at once. */
function killTagged(tag: string): void {
  for (const pid of processesTagged(tag)) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      /* ended already */
    }
  }
}

/**
 * The running copies of `exe` started for `of` (its home folder tags their environment), including
 * those whose program file has since been replaced; zombies left out.
 */
export function copiesOf(of: VantleApp, exe: string = appPath()): number[] {
  return processesTagged(homeTag(of.home)).filter((pid) => isProgram(pid, exe));
}

/** Whether `pid` runs `program`, also once its file has been replaced, and has not ended (a zombie has). */
function isProgram(pid: number, program: string): boolean {
  try {
    const link = readlinkSync(`/proc/${pid}/exe`);
    const stat = readFileSync(`/proc/${pid}/stat`, "latin1");
    return (link === program || link === `${program} (deleted)`) && !stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z");
  } catch {
    return false;
  }
}

function threads(pid: number): number {
  try {
    return Number(/^Threads:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, "latin1"))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

/**
 * Watches `of`'s copies of `exe` closely from now on, while the copy `old` hands over to a new one:
 * `overlaps` collects every moment two copies ran side by side, `fresh()` is the copy that replaced
 * `old` (0 until there is one). Call `stop()` when done.
 */
export function watchHandOver(of: VantleApp, exe: string, old: number) {
  const overlaps: number[][] = [];
  let fresh = 0;
  const timer = setInterval(() => {
    const now = copiesOf(of, exe);
    // The old copy's own children between fork and exec run its program too, on one thread only.
    const running = now.filter((pid) => pid === old || threads(pid) > 1);
    if (running.length > 1) overlaps.push(running);
    if (now.length === 1 && now[0] !== old) fresh = now[0];
  }, 5);
  return { overlaps, fresh: () => fresh, stop: () => clearInterval(timer) };
}

/**
 * The environment an app with the home folder `home` runs in (its XDG folders inside it, and the tag
 * that finds its processes), with `extra` on top. A program started by other means with it finds the
 * same storage as an app started here.
 */
export function appEnv(home: string, extra: Record<string, string> = {}): Record<string, string> {
  return {
    ...(process.env as Record<string, string>),
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_STATE_HOME: join(home, "state"),
    VANTLE_E2E_TAG: home,
    NO_AT_BRIDGE: "1",
    ...extra,
  };
}

export class VantleApp {
  private handles = new Map<string, string>();
  private output: string[] = [];
  private stopped = false;

  private constructor(
    private readonly driver: WebDriver,
    private readonly driverProcess: ChildProcess,
    private readonly session: string,
    readonly home: string,
    private readonly tag: string,
    output: string[],
    private readonly keepHome = false,
  ) {
    this.output = output;
  }

  static async start(options: StartOptions = {}): Promise<VantleApp> {
    requireRunKeyring();
    const home = options.home ?? mkdtempSync(join(process.env.VANTLE_E2E_WORK ?? tmpdir(), "app-"));
    const tag = homeTag(home);
    const port = await freePort();
    const env = appEnv(home, options.env);
    const output: string[] = [];
    const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
      env,
      stdio: ["ignore", "pipe", "pipe"],
    });
    driverProcess.stdout?.on("data", (b: Buffer) => output.push(b.toString()));
    driverProcess.stderr?.on("data", (b: Buffer) => output.push(b.toString()));
    const driver = new WebDriver(`http://127.0.0.1:${port}`);
    try {
      await waitFor("WebKitWebDriver", async () => ((await driver.ready()) ? true : undefined), 15_000);
      const created = await driver.request<{ sessionId: string }>("POST", "/session", {
        capabilities: {
          alwaysMatch: {
            "webkitgtk:browserOptions": {
              binary: options.program ?? appPath(),
              args: ["--automation", ...(options.args ?? [])],
            },
          },
        },
      });
      const app = new VantleApp(driver, driverProcess, created.sessionId, home, tag, output, !!options.keepHome || !!options.home);
      await app.window("main");
      return app;
    } catch (e) {
      // Whether the program was still there tells an app that ended (a crash or an exit) from a driver
      // that lost it.
      let program = options.program ?? appPath();
      try {
        program = realpathSync(program);
      } catch {
        /* not there: compare the path as given */
      }
      const running = processesTagged(tag).some((pid) => isProgram(pid, program));
      driverProcess.kill("SIGKILL");
      killTagged(tag);
      const state = running ? "the app was still running" : "the app had ended";
      throw new Error(`the app did not start (${state}): ${String(e)}\n${output.join("")}`, { cause: e });
    }
  }

  /** What the driver and the app wrote to their output so far. */
  log(): string {
    return this.output.join("");
  }

  private path(rest: string): string {
    return `/session/${this.session}${rest}`;
  }

  /** Switches the session to the window labelled `label`, once its page has loaded. */
  async window(label: string, timeoutMs = 20_000): Promise<void> {
    const handle = await waitFor(
      `the window ${label}`,
      async () => {
        const known = this.handles.get(label);
        if (known) return known;
        const handles = await this.driver.request<string[]>("GET", this.path("/window/handles"));
        for (const h of handles) {
          if ([...this.handles.values()].includes(h)) continue;
          await this.driver.request("POST", this.path("/window"), { handle: h });
          const found = await this.driver.request<string | null>("POST", this.path("/execute/sync"), {
            script: "return window.__VANTLE__ ? window.__VANTLE__.label : null",
            args: [],
          });
          if (found) this.handles.set(found, h);
        }
        return this.handles.get(label);
      },
      timeoutMs,
    );
    await this.driver.request("POST", this.path("/window"), { handle });
    await waitFor(`the page of ${label}`, async () =>
      (await this.run<boolean>("return document.readyState === 'complete' && !!window.__VANTLE__")) ? true : undefined,
    );
  }

  /** Runs a script in the current window; `arguments` holds `args`. */
  async run<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.driver.request<T>("POST", this.path("/execute/sync"), { script, args });
  }

  /**
   * Runs an asynchronous script in the current window: the body is an async function's body, may
   * `await`, and its return value is the result. `args` is available as `args`.
   */
  async runAsync<T = unknown>(body: string, ...args: unknown[]): Promise<T> {
    const script = `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, arguments.length - 1);
      (async () => { ${body} })().then((v) => done({ ok: true, value: v }), (e) => done({ ok: false, value: String(e && e.stack || e) }));`;
    const out = await this.driver.request<Reply>("POST", this.path("/execute/async"), { script, args });
    if (!out.ok) throw new Error(`script failed: ${String(out.value)}`);
    return out.value as T;
  }

  /** Waits until `script`, run in the current window with `args`, answers something truthy. */
  async until(what: string, script: string, timeoutMs = 30_000, ...args: unknown[]): Promise<void> {
    await waitFor(what, async () => ((await this.run(script, ...args)) ? true : undefined), timeoutMs);
  }

  /** Calls a host command from the current window's page: {ok, value} as the page's promise settled. */
  async invoke(command: string, args?: unknown): Promise<Reply> {
    return this.runAsync<Reply>(
      `try { return { ok: true, value: await window.__VANTLE__.invoke(args[0], args[1]) }; }
       catch (e) { return { ok: false, value: e }; }`,
      command,
      args ?? null,
    );
  }

  /**
   * Performs WebDriver input actions in the current window (`sources`: pointer, key or none sources,
   * each with its list of actions); what they leave pressed stays pressed until `releaseActions`.
   */
  async actions(sources: unknown[]): Promise<void> {
    await this.driver.request("POST", this.path("/actions"), { actions: sources });
  }

  /** Lets go of every key and button the actions left pressed. */
  async releaseActions(): Promise<void> {
    await this.driver.request("DELETE", this.path("/actions"));
  }

  /** Ends the session, the driver and every process the app left behind. */
  async stop(): Promise<void> {
    if (this.stopped) return;
    this.stopped = true;
    try {
      await this.driver.request("DELETE", this.path(""), undefined, 10_000);
    } catch {
      // the session may already be gone with the app
    }
    this.driverProcess.kill("SIGTERM");
    await waitFor(
      "the driver to end",
      async () => (this.driverProcess.exitCode !== null || this.driverProcess.signalCode !== null ? true : undefined),
      5_000,
    ).catch(() => this.driverProcess.kill("SIGKILL"));
    killTagged(this.tag);
    // A killed process is gone only once the kernel has ended it: until then it may still add to the
    // home folder under its removal.
    await endTagged(this.tag, 5_000);
    if (!this.keepHome) rmSync(this.home, { recursive: true, force: true });
  }
}

// ------------------------------------------------------------------------------ the hub and sign-in

/** An account on the stand-in hub, as `/__test/seed` takes it. */
export interface Account {
  email: string;
  password: string;
  name: string;
  [more: string]: unknown;
}

/** A reply's body as a test reads it: whatever JSON the route sent, read the way that route answers. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type HubBody = any;

/** Calls the stand-in hub at `path` (e.g. "/api/boards"), as `token` when one is given: the status and the parsed answer. */
export async function hubCall(
  hubUrl: string,
  token: string | undefined,
  method: string,
  path: string,
  body?: unknown,
): Promise<{ status: number; body: HubBody }> {
  const answer = await fetch(`${hubUrl}${path}`, {
    method,
    headers: { "content-type": "application/json", accept: "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  return { status: answer.status, body: text ? JSON.parse(text) : null };
}

/** Adds the accounts to the stand-in hub; answers each with its id and a token to call the hub with. */
export async function seedUsers<A extends Account>(hubUrl: string, accounts: A[]): Promise<Array<A & { id: number; token: string }>> {
  const answer = await hubCall(hubUrl, undefined, "POST", "/__test/seed", { users: accounts });
  if (answer.status !== 200) throw new Error(`the hub did not seed the accounts: ${answer.status} ${JSON.stringify(answer.body)}`);
  return accounts.map((account, i) => ({ ...account, ...answer.body.users[i] }));
}

/**
 * Script lines defining `typeInto(selector, value)` in the page: sets an input's value as typing does,
 * so React sees the change. Put in front of a script that uses it.
 */
export const typeIntoScript = `
  const typeInto = (selector, value) => {
    const input = document.querySelector(selector);
    if (!input) throw new Error("no " + selector);
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };`;

const signedIn = `return !!document.querySelector("nav[aria-label=Main]")`;
/** The sign-in form of a page loaded after the mark was set on the one before. */
const freshForm = `return !window.__oldPage && !!document.querySelector("input[type=password]")`;

/**
 * Signs the app's main window in as `account` on the hub at `hubUrl` through the sign-in form and waits
 * for the main layout. The page is first pointed at the hub and reloaded; the old page carries a mark,
 * so its form is never taken for the new one's. With `startsOnHub` the app was started on that hub
 * (VANTLE_HUB_URL) and its form is used as it comes. With `keepSession`, a window already signed in
 * stays as it is, and a form already pointed at the hub is used without a reload. When the layout does
 * not come, the error says what the window shows.
 */
export async function signIn(
  app: VantleApp,
  hubUrl: string,
  account: Pick<Account, "email" | "password">,
  options: { keepSession?: boolean; startsOnHub?: boolean } = {},
): Promise<void> {
  await app.window("main");
  let pointed = !!options.startsOnHub;
  if (options.keepSession) {
    await app.until(
      "the sign-in form or the layout",
      `return !!document.querySelector("nav[aria-label=Main]") || !!document.querySelector("input[type=password]")`,
    );
    if (await app.run(signedIn)) return;
    pointed ||= (await app.run(`return document.querySelector("input[autocomplete=url]")?.value`)) === hubUrl;
  }
  if (!pointed) {
    await app.run(
      `localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl: arguments[0], user: null }, version: 0 })); window.__oldPage = true; location.reload();`,
      hubUrl,
    );
    await app.window("main");
  }
  await app.until("the sign-in form", freshForm);
  await app.run(
    `${typeIntoScript}
    typeInto("input[type=email]", arguments[0]);
    typeInto("input[type=password]", arguments[1]);
    [...document.querySelectorAll("button[type=submit]")].find((b) => b.textContent === "Sign in").click();`,
    account.email,
    account.password,
  );
  await app.until("the main layout", signedIn).catch(async (e: Error) => {
    const shown = await app.run<string>(`return location.href + " | " + document.body.innerText.slice(0, 600)`).catch(() => "(unreadable)");
    throw new Error(`${e.message}; the window shows: ${shown}`);
  });
}
