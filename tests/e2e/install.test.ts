// An installed copy end to end: the build installed with `cmake --install` into a prefix whose path
// holds a space, started through its bin link. Its resources come from the installed folder, not the
// build tree, and relaunch_fresh brings up the installed program again once the old copy has gone.
// An update that puts a new program file in place while a copy runs leaves that copy's program link
// pointing at a deleted file; restarting and relaunching still start the program at the same path.

import { spawnSync } from "node:child_process";
import { copyFileSync, mkdtempSync, readFileSync, readlinkSync, realpathSync, renameSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { appPath, copiesOf, homeTag, processesTagged, VantleApp, waitFor, watchHandOver } from "./harness";

const NO_AUDIO = "No audio output is available.";
/** How a chime whose sound file is not there answers. */
const MISSING = /^The chime sound .* is missing/;

let scratch = "";
let prefix = "";
/** The installed app folder and program, as the system resolves them. */
let folder = "";
let program = "";
let app: VantleApp;
/** Apps started for the update cases. */
const updated: VantleApp[] = [];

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
  for (const each of updated) await each.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

it("runs the installed program, started through its bin link", () => {
  expect(prefix).toContain(" ");
  expect(realpathSync(join(prefix, "bin", "vantle-desktop"))).toBe(program);
  expect(copiesOf(app, program)).toHaveLength(1);
  expect(copiesOf(app, appPath())).toEqual([]);
});

it("installs both programs and the no-GL EGL vendor without debug sections, their debug information kept beside the build", () => {
  const build = resolve(dirname(appPath()), "..");
  for (const name of ["vantle-desktop", "vantle-apple", "libEGL_nogl.so"]) {
    const sections = spawnSync("readelf", ["-S", "-W", join(folder, name)], { encoding: "utf8" });
    expect(sections.status).toBe(0);
    expect(sections.stdout).toContain(".text");
    expect(sections.stdout).not.toMatch(/\.debug_|\.zdebug_|\.symtab/);
    expect(sections.stdout).toContain(".gnu_debuglink");
    const kept = spawnSync("readelf", ["-S", "-W", join(build, "debug", `${name === "libEGL_nogl.so" ? "EGL_nogl" : name}.debug`)], { encoding: "utf8" });
    expect(kept.status).toBe(0);
    expect(kept.stdout).toContain(".debug_info");
  }
});

it("gives its web and network processes the installed folder's speech stand-ins", async () => {
  await app.window("main");
  const standin = join(folder, "flite-standins", "libflite.so.1");
  const engines = processesTagged(homeTag(app.home)).filter((pid) => {
    try {
      return /^WebKit(WebProces|NetworkPr)/.test(readFileSync(`/proc/${pid}/comm`, "latin1"));
    } catch {
      return false;
    }
  });
  expect(engines.length).toBeGreaterThanOrEqual(2);
  for (const pid of engines) expect(readFileSync(`/proc/${pid}/maps`, "latin1")).toContain(standin);
});

it("draws in software with no GL driver loaded: its processes map the no-GL EGL vendor of the installed folder", async () => {
  await app.window("main");
  const log = app.log();
  const line = /drawing: [^\n]*/.exec(log)?.[0] ?? "";
  expect(line).not.toBe("");
  // Machines with a GPU composite through GL; the test machines (a virtual display) draw in software.
  if (!line.includes("no GL driver loaded")) {
    expect(line).toMatch(/GL on demand|as the environment sets them/);
    return;
  }
  const tagged = processesTagged(homeTag(app.home)).map(String);
  const maps = (pid: string) => {
    try {
      return readFileSync(`/proc/${pid}/maps`, "latin1");
    } catch {
      return "";
    }
  };
  const host = copiesOf(app, program).map(String);
  const web = tagged.filter((pid) => readFileSync(`/proc/${pid}/comm`, "latin1").startsWith("WebKitWebProces"));
  expect(host).toHaveLength(1);
  expect(web.length).toBeGreaterThan(0);
  for (const pid of [...host, ...web]) {
    const mapped = maps(pid);
    expect(mapped).toContain(join(folder, "libEGL_nogl.so"));
    expect(mapped).not.toMatch(/libLLVM|swrast_dri|libEGL_mesa|libGLX_mesa/);
  }
});

it("plays its chimes from the installed folder", async () => {
  await app.window("main");
  const bell = await app.invoke("play_chime", { kind: "bell" });
  expect([
    { ok: true, value: null },
    { ok: false, value: NO_AUDIO },
  ]).toContainEqual(bell);
  expect(String(bell.value)).not.toMatch(MISSING);
  // Taken out of the installed folder only, the break chime goes missing: that is where it is read.
  rmSync(join(folder, "sounds", "break.wav"));
  const missing = await app.invoke("play_chime", { kind: "break" });
  expect(missing.ok).toBe(false);
  expect(String(missing.value)).toMatch(MISSING);
  expect(String(missing.value).startsWith(`The chime sound ${join(folder, "sounds", "break.wav")} is missing`)).toBe(true);
});

/**
 * Calls `command` from `of`'s main window and waits for the copy to end and a new copy of the
 * installed program to start once it has gone and stay. Answers the new copy's pid.
 */
async function expectStartedAgain(of: VantleApp, command: string): Promise<number> {
  const before = copiesOf(of, program);
  expect(before).toHaveLength(1);
  const [old] = before;
  const watch = watchHandOver(of, program, old);
  try {
    await of.window("main");
    // The app ends right after answering, so the call goes out once this script has returned.
    await of.run(
      `setTimeout(() => window.__VANTLE__.invoke(arguments[0]).then(
         (v) => { window.startAgainReply = { ok: true, value: v }; },
         (e) => { window.startAgainReply = { ok: false, value: e }; }), 50);
       return true;`,
      command,
    );
    try {
      await waitFor("a new copy of the installed program", async () => (watch.fresh() !== 0 ? true : undefined), 30_000);
    } catch (e) {
      // A copy that refused to start again is still there to say why.
      const reply = await of.run("return window.startAgainReply ?? null").catch(() => "(the old copy is gone)");
      throw new Error(`${String(e)}; ${command} answered ${JSON.stringify(reply)}`, { cause: e });
    }
  } finally {
    watch.stop();
  }
  expect(watch.overlaps).toEqual([]);
  const fresh = watch.fresh();
  expect(readlinkSync(`/proc/${fresh}/exe`)).toBe(program);
  // A copy that found the name still taken would hand over and end within moments; this one stays.
  await new Promise((r) => setTimeout(r, 2_000));
  expect(copiesOf(of, program)).toEqual([fresh]);
  return fresh;
}

it("relaunches the installed program once the old copy has ended", async () => {
  await expectStartedAgain(app, "relaunch_fresh");
});

it.each(["relaunch_fresh", "plugin:process|restart"])("%s after an update replaced the running program starts the new program file", async (command) => {
  // Copies left by the cases before would hold the app's single-instance name for the new copy.
  await app.stop();
  for (const each of updated) await each.stop();
  const update = `${program}.update`;
  copyFileSync(program, update);
  const of = await VantleApp.start({ program: join(prefix, "bin", "vantle-desktop") });
  updated.push(of);
  const [old] = copiesOf(of, program);
  // As a package manager does: the new file takes the old one's name; the running copy keeps the old.
  renameSync(update, program);
  expect(readlinkSync(`/proc/${old}/exe`)).toBe(`${program} (deleted)`);
  const fresh = await expectStartedAgain(of, command);
  expect(statSync(`/proc/${fresh}/exe`).ino).toBe(statSync(program).ino);
});
