// An installed copy end to end: the build installed with `cmake --install` into a prefix whose path
// holds a space, started through its bin link. Its resources come from the installed folder, not the
// build tree, and relaunch_fresh brings up the installed program again once the old copy has gone.

import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, readlinkSync, realpathSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { appPath, VantleApp, waitFor } from "./harness";

const NO_AUDIO = "No audio output is available.";
/** How a chime whose sound file is not there answers. */
const MISSING = /^The chime sound .* is missing/;

let scratch = "";
let prefix = "";
/** The installed app folder and program, as the system resolves them. */
let folder = "";
let program = "";
let app: VantleApp;

/** The running copies of `exe` started for the app (its home folder tags their environment). */
function copiesOf(exe: string): number[] {
  const found: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const env = readFileSync(`/proc/${entry}/environ`, "latin1");
      if (!env.includes(`VANTLE_E2E_TAG=${app.home}\0`)) continue;
      if (readlinkSync(`/proc/${entry}/exe`) !== exe) continue;
      const stat = readFileSync(`/proc/${entry}/stat`, "latin1");
      if (stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z")) continue;
      found.push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
}

function threads(pid: number): number {
  try {
    return Number(/^Threads:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, "latin1"))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

beforeAll(async () => {
  // The build folder whose app/ folder the other suites run.
  const build = resolve(dirname(appPath()), "..");
  scratch = mkdtempSync(join(process.env.VANTLE_E2E_WORK ?? tmpdir(), "install-"));
  prefix = join(scratch, "prefix with space");
  const installed = spawnSync("cmake", ["--install", build, "--prefix", prefix], { encoding: "utf8" });
  if (installed.status !== 0) throw new Error(`cmake --install failed:\n${installed.stdout}${installed.stderr}`);
  folder = realpathSync(join(prefix, "lib", "vantle"));
  program = join(folder, "vantle-desktop");
  app = await VantleApp.start({ program: join(prefix, "bin", "vantle-desktop") });
});

afterAll(async () => {
  await app?.stop(); // also ends the new copy, which carries the same tag
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

it("runs the installed program, started through its bin link", () => {
  expect(prefix).toContain(" ");
  expect(realpathSync(join(prefix, "bin", "vantle-desktop"))).toBe(program);
  expect(copiesOf(program)).toHaveLength(1);
  expect(copiesOf(appPath())).toEqual([]);
});

it("plays its chimes from the installed folder", async () => {
  await app.window("main");
  const bell = await app.invoke("play_chime", { kind: "bell" });
  expect([{ ok: true, value: null }, { ok: false, value: NO_AUDIO }]).toContainEqual(bell);
  expect(String(bell.value)).not.toMatch(MISSING);
  // Taken out of the installed folder only, the break chime goes missing: that is where it is read.
  rmSync(join(folder, "sounds", "break.wav"));
  const missing = await app.invoke("play_chime", { kind: "break" });
  expect(missing.ok).toBe(false);
  expect(String(missing.value)).toMatch(MISSING);
  expect(String(missing.value).startsWith(`The chime sound ${join(folder, "sounds", "break.wav")} is missing`)).toBe(
    true,
  );
});

it("relaunches the installed program once the old copy has ended", async () => {
  const before = copiesOf(program);
  expect(before).toHaveLength(1);
  const [old] = before;
  const overlaps: number[][] = [];
  let fresh = 0;
  const watch = setInterval(() => {
    const now = copiesOf(program);
    // The old copy's own children between fork and exec run its program too, on one thread only.
    const running = now.filter((pid) => pid === old || threads(pid) > 1);
    if (running.length > 1) overlaps.push(running);
    if (now.length === 1 && now[0] !== old) fresh = now[0];
  }, 5);
  try {
    await app.window("main");
    // The app ends right after answering, so the call goes out once this script has returned.
    await app.run(
      `setTimeout(() => window.__VANTLE__.invoke("relaunch_fresh").then(
         (v) => { window.relaunchReply = { ok: true, value: v }; },
         (e) => { window.relaunchReply = { ok: false, value: e }; }), 50);
       return true;`,
    );
    try {
      await waitFor("a new copy of the installed program", async () => (fresh !== 0 ? true : undefined), 30_000);
    } catch (e) {
      // A copy that refused to relaunch is still there to say why.
      const reply = await app.run("return window.relaunchReply ?? null").catch(() => "(the old copy is gone)");
      throw new Error(`${String(e)}; relaunch_fresh answered ${JSON.stringify(reply)}`);
    }
  } finally {
    clearInterval(watch);
  }
  expect(overlaps).toEqual([]);
  expect(readlinkSync(`/proc/${fresh}/exe`)).toBe(program);
  // A copy that found the name still taken would hand over and end within moments; this one stays.
  await new Promise((r) => setTimeout(r, 2_000));
  expect(copiesOf(program)).toEqual([fresh]);
});
