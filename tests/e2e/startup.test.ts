// Start-up with a state folder that cannot be written: the app starts, answers commands, and keeps
// its diagnostics log silent. The same steps with a writable state folder do write the log, so the
// silence is the folder's doing.

import { execFileSync, spawn } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { appPath, endTagged, freePort, homeTag, VantleApp } from "./harness";

const IDENTIFIER = "com.vantle.desktop";
const asRoot = process.getuid?.() === 0;

// A folder nobody can write into. Root ignores the mode bits, so for root it is made immutable too;
// where the file system or the machine does not allow that, the folder is named under a plain file,
// where nothing can be made by anyone.
const immutable = new Set<string>();

function readOnlyFolder(): string {
  const dir = mkdtempSync(join(process.env.VANTLE_E2E_WORK ?? tmpdir(), "read-only-"));
  chmodSync(dir, 0o555);
  let folder = dir;
  if (asRoot) {
    try {
      execFileSync("chattr", ["+i", dir], { stdio: "ignore" });
      immutable.add(dir);
    } catch {
      chmodSync(dir, 0o755);
      writeFileSync(join(dir, "file"), "");
      folder = join(dir, "file", "home");
    }
  }
  expect(() => writeFileSync(join(folder, "probe"), "x"), "the folder is still writable").toThrow();
  return folder;
}

// What the folder holds; a folder named under a plain file holds nothing and never will.
function contents(folder: string): string[] {
  return existsSync(folder) ? readdirSync(folder, { recursive: true }).map(String) : [];
}

function releaseFolder(folder: string): void {
  const dir = folder.endsWith(join("file", "home")) ? join(folder, "..", "..") : folder;
  if (immutable.has(dir)) execFileSync("chattr", ["-i", dir]);
  chmodSync(dir, 0o755);
  rmSync(dir, { recursive: true, force: true });
}

// Something the app writes to its log: pointing the BUSY Bar listener at an address logs
// "listening to the bar at <host>" before the command answers. No bar listens there.
async function somethingThatLogs(app: VantleApp): Promise<string> {
  const host = `127.0.0.1:${await freePort()}`;
  expect(await app.invoke("busy_bar_listen", { address: `http://${host}` })).toEqual({ ok: true, value: null });
  expect(await app.invoke("busy_bar_listen", { address: null })).toEqual({ ok: true, value: null });
  return host;
}

describe("with a writable state folder", () => {
  let app: VantleApp;
  beforeAll(async () => {
    app = await VantleApp.start();
  });
  afterAll(async () => {
    await app?.stop();
  });

  it("writes the log into it", async () => {
    const host = await somethingThatLogs(app);
    const log = join(app.home, "state", IDENTIFIER, "busy-bar.log");
    expect(existsSync(log)).toBe(true);
    expect(readFileSync(log, "utf8")).toContain(`INFO  listening to the bar at ${host}\n`);
  });
});

// The log folder comes from XDG_STATE_HOME, or from HOME when that is not set.
describe.each([
  { folders: "XDG_STATE_HOME and HOME read-only", env: (ro: string) => ({ HOME: ro, XDG_STATE_HOME: ro }) },
  { folders: "no XDG_STATE_HOME, HOME read-only", env: (ro: string) => ({ HOME: ro, XDG_STATE_HOME: "" }) },
])("with $folders", ({ env }) => {
  let app: VantleApp;
  let readOnly: string;
  beforeAll(async () => {
    readOnly = readOnlyFolder();
    app = await VantleApp.start({ env: env(readOnly) });
  });
  afterAll(async () => {
    await app?.stop();
    if (readOnly) releaseFolder(readOnly);
  });

  it("starts, answers commands and writes no log anywhere", async () => {
    await app.window("main");
    expect(await app.invoke("plugin:app|identifier")).toEqual({ ok: true, value: IDENTIFIER });
    await somethingThatLogs(app);
    for (const label of ["quick", "mini"]) {
      await app.window(label);
      expect(await app.run("return window.__VANTLE__.label")).toBe(label);
    }
    await app.window("main");
    expect(await app.invoke("plugin:app|identifier")).toEqual({ ok: true, value: IDENTIFIER });
    expect(contents(readOnly)).toEqual([]);
    // Nor did either log fall back to the app's other folders.
    expect(readdirSync(app.home, { recursive: true }).filter((f) => /busy-bar|vantle\.log/.test(String(f)))).toEqual([]);
  });
});

// Both copies write the app's own log into the state folder: each its start, the running one how its
// pages draw and how it ended, the second that it handed over.
it("hands a second launch over to the running copy, which keeps running, and both keep the app's log", async () => {
  const home = mkdtempSync(join(process.env.VANTLE_E2E_WORK ?? tmpdir(), "reopen-"));
  // The tag finds the copies' WebKit processes, which may still be writing into the home folder for a
  // moment after the copies themselves have ended.
  const tag = homeTag(home);
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_STATE_HOME: join(home, "state"), VANTLE_E2E_TAG: home };
  const first = spawn(appPath(), ["--report-load"], { env, stdio: ["ignore", "ignore", "pipe"] });
  const firstEnded = new Promise<number | null>((r) => first.once("exit", (code) => r(code)));
  try {
    await new Promise<void>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("the first copy did not load its page")), 30_000);
      let seen = "";
      first.stderr!.on("data", (b: Buffer) => {
        seen += b.toString();
        if (seen.includes("vantle: page loaded main")) {
          clearTimeout(timer);
          resolve();
        }
      });
    });
    const second = spawn(appPath(), [], { env, stdio: "ignore" });
    const code = await new Promise<number | null>((r) => second.once("exit", (c) => r(c)));
    expect(code).toBe(0);
    expect(first.exitCode).toBeNull();
    first.kill("SIGTERM");
    expect(await firstEnded).toBe(0); // a polite stop ends the app as Quit does

    const log = readFileSync(join(home, "state", IDENTIFIER, "vantle.log"), "utf8");
    const lines = log
      .trimEnd()
      .split("\n")
      .map((line) => line.slice(25));
    const started = (pid: number | undefined) => new RegExp(`^INFO  Vantle \\d+\\.\\d+\\.\\d+\\S* started \\(process ${pid}\\)$`);
    expect(lines[0]).toMatch(started(first.pid));
    expect(lines.filter((line) => started(second.pid).test(line))).toHaveLength(1);
    expect(lines).toContain("INFO  Vantle runs already: its main window was shown instead");
    expect(lines.some((line) => /^INFO {2}(\S+: )?drawing: /.test(line))).toBe(true);
    expect(lines.at(-1)).toBe("INFO  Vantle quit (exit code 0)");
    expect(log).toMatch(/^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}Z (INFO |WARN |DEBUG) .*\n)+$/);
  } finally {
    if (first.exitCode === null) first.kill("SIGTERM");
    await firstEnded;
    await endTagged(tag);
    rmSync(home, { recursive: true, force: true });
  }
});
