// A signed self-update end to end. Two builds of this tree, made for the run (tests/e2e/update-builds.sh,
// before the display starts) with a key pair made for the run and this suite's stand-in hub as their
// feed: the older installed with `cmake --install`, the newer installed beside it, packed and signed,
// and published on the hub. In the older copy's
// About: refusals (an older version, the feed failing, the running version itself, a bad signature,
// a download cut short, a signature made for another version than the feed offers) leave the
// installed folder as it was;
// then "Check for updates" downloads, checks and installs the newer build, "Restart" runs it, and the
// app reports the newer version.

import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, realpathSync, rmSync, statSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHub } from "../e2e-browser/harness.mjs";
import { copiesOf, seedUsers, signIn, VantleApp, waitFor } from "./harness";

const OLD = "0.18.3";
const NEW = "0.19.0";
const NO_AUDIO = "No audio output is available.";

/** What tests/e2e/update-builds.sh prepared before the display started (run-e2e.sh runs it). */
interface Prepared {
  port: number;
  key: string;
  old: string;
  new: string;
  oldPrefix: string;
  newFolder: string;
  archive: string;
  goodSignature: string;
  badSignature: string;
  /** The older build packed and signed as what it is. */
  oldArchive: string;
  oldSignature: string;
  /** The older build's signature with its trusted comment edited to name the newer version. */
  editedSignature: string;
  /** The newer build signed for another version than the one it is published as. */
  otherVersionArchive: string;
  otherVersionSignature: string;
}

let prepared: Prepared;
let hub: { url: string; close: () => Promise<void> };
let folder = ""; // the older copy's installed app folder
let program = "";
let app: VantleApp | undefined;
let after: VantleApp | undefined;
let home = "";
const arch = execFileSync("uname", ["-m"], { encoding: "utf8" }).trim();

/** Every file and folder of the app folder with a hash of its bytes and its mode: "unchanged" made checkable. */
function snapshot(dir: string): Record<string, string> {
  const out: Record<string, string> = {};
  const walk = (d: string) => {
    for (const name of readdirSync(d)) {
      const p = join(d, name);
      const s = statSync(p);
      out[relative(dir, p)] = s.isDirectory() ? `dir ${s.mode}` : `${s.mode} ${createHash("sha256").update(readFileSync(p)).digest("hex")}`;
      if (s.isDirectory()) walk(p);
    }
  };
  walk(dir);
  return out;
}

async function hubPost(path: string, body: unknown): Promise<unknown> {
  const answer = await fetch(`${hub.url}${path}`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) });
  if (!answer.ok) throw new Error(`${path} answered ${answer.status}: ${await answer.text()}`);
  return answer.status === 204 ? null : answer.json();
}
const publish = (release: Record<string, unknown>) =>
  hubPost("/__test/releases", { target: "linux", arch, notes: "Faster boards.", file: prepared.archive, signature: prepared.goodSignature, ...release });

const page = () => app!;
const seen = (what: string, script: string, ms?: number) => page().until(what, script, ms);
const aboutText = () => page().run(`return document.querySelector("section[aria-label=About]")?.textContent ?? ""`) as Promise<string>;
const clickAbout = (label: string) =>
  page().run(
    `const b = [...document.querySelectorAll("section[aria-label=About] button")].find((x) => x.textContent.trim() === arguments[0] && !x.disabled);
     if (!b) return false; b.click(); return true;`,
    label,
  );
async function checkAndSee(text: string, ms = 60_000): Promise<void> {
  await waitFor("Check for updates ready", async () => ((await clickAbout("Check for updates")) ? true : undefined), ms);
  await waitFor(`About saying ${text}`, async () => ((await aboutText()).includes(text) ? true : undefined), ms);
}

beforeAll(async () => {
  const file = process.env.VANTLE_UPDATE_E2E;
  if (!file) throw new Error("VANTLE_UPDATE_E2E is not set: run the suite through tests/run-e2e.sh, which makes its builds");
  prepared = JSON.parse(readFileSync(file, "utf8")) as Prepared;
  expect(prepared.key).toHaveLength(152);
  hub = await startHub({ DEVHUB_PORT: String(prepared.port) });
  folder = realpathSync(join(prepared.oldPrefix, "lib", "vantle"));
  program = join(folder, "vantle-desktop");

  const [ada] = await seedUsers(hub.url, [{ email: "ada@example.com", password: "analytical-engine", name: "Ada Lovelace", answered: false }]);
  app = await VantleApp.start({ program: join(prepared.oldPrefix, "bin", "vantle-desktop"), env: { VANTLE_HUB_URL: hub.url }, keepHome: true });
  const started = Date.now();
  home = app.home;
  await signIn(app, hub.url, ada, { startsOnHub: true });
  // The first-run question comes first for a new account.
  await seen("How do you work?", `return document.body.textContent.includes("How do you work?")`);
  await app.run(`[...document.querySelectorAll("[role=dialog] button")].find((b) => b.textContent.trim() === "Continue").click();`);
  await seen("the question answered", `return !document.body.textContent.includes("How do you work?")`);
  await app.run(`[...document.querySelector("nav[aria-label=Main]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Settings").click();`);
  await seen("the settings", `return !!document.querySelector("nav[aria-label=Settings]")`);
  await app.run(`[...document.querySelector("nav[aria-label=Settings]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Account").click();`);
  await seen("About", `return !!document.querySelector("section[aria-label=About]")`);
  // The copy's own first check (15 s after its start) has been and gone before the stories begin.
  await new Promise((r) => setTimeout(r, Math.max(0, started + 17_000 - Date.now())));
}, 120_000);

afterAll(async () => {
  await app?.stop(); // also ends a relaunched copy, which carries the same tag
  await after?.stop();
  await hub?.close();
  if (home) rmSync(home, { recursive: true, force: true });
});

it("runs the older build, which knows its version and has checked by itself: nothing published yet", async () => {
  expect(await page().invoke("plugin:app|version", {})).toEqual({ ok: true, value: OLD });
  await waitFor("the version in About", async () => ((await aboutText()).includes(`Vantle${OLD}`) ? true : undefined));
  await waitFor("the copy's own check", async () => ((await aboutText()).includes("You’re up to date") ? true : undefined));
});

it("refuses an older release, a failing feed, the running version itself, a bad signature and a cut download, the folder unchanged", async () => {
  const before = snapshot(folder);
  const beside = readdirSync(dirname(folder)).sort();

  await publish({ version: "0.17.9" });
  await checkAndSee("You’re up to date");

  await hubPost("/__test/faults", { path: `/api/releases/desktop/linux/${arch}/${OLD}`, status: 500, times: 1 });
  await checkAndSee("Couldn’t check for updates. The update feed answered 500.");

  // The running version itself, signed as what it is, is nothing new.
  await publish({ version: OLD, file: prepared.oldArchive, signature: prepared.oldSignature });
  await checkAndSee("You’re up to date");

  await publish({ version: NEW, signature: prepared.badSignature });
  await checkAndSee("Couldn’t check for updates. The update’s signature does not match Vantle’s key, so it was not installed.");

  await publish({ version: NEW, cut_at: 100_000 });
  await checkAndSee(`Couldn’t check for updates. The download of Vantle ${NEW} was cut short, so it was not installed.`);

  expect(snapshot(folder)).toEqual(before);
  expect(readdirSync(dirname(folder)).sort()).toEqual(beside);
}, 180_000);

// The hub offers its newest release (the last published among equals), so each of these is offered.
it("refuses a signature made for another version than the feed offers, the folder unchanged", async () => {
  const before = snapshot(folder);
  const beside = readdirSync(dirname(folder)).sort();

  // The older build, genuinely signed, offered as the newer one.
  await publish({ version: NEW, file: prepared.oldArchive, signature: prepared.oldSignature });
  await checkAndSee(`Couldn’t check for updates. This update’s signature is for version ${OLD}, not ${NEW}.`);

  // The newer build signed for another version than it is published as.
  await publish({ version: NEW, file: prepared.otherVersionArchive, signature: prepared.otherVersionSignature });
  await checkAndSee(`Couldn’t check for updates. This update’s signature is for version 0.19.1, not ${NEW}.`);

  // The older build's trusted comment edited to name the newer version: the signature no longer holds.
  await publish({ version: NEW, file: prepared.oldArchive, signature: prepared.editedSignature });
  await checkAndSee("Couldn’t check for updates. The update’s signature does not match Vantle’s key, so it was not installed.");

  expect(snapshot(folder)).toEqual(before);
  expect(readdirSync(dirname(folder)).sort()).toEqual(beside);
}, 180_000);

it("downloads, checks and installs the newer build, and Restart runs it", async () => {
  const [old] = copiesOf(page(), program);
  expect(old).toBeGreaterThan(0);
  await publish({ version: NEW });
  // The download waits a moment at the hub, so its line can be seen.
  await hubPost("/__test/faults", { path: "/api/releases/download/*", delayMs: 1500, times: 1 });
  await clickAbout("Check for updates");
  await waitFor("the download under way", async () => ((await aboutText()).includes(`Downloading ${NEW}…`) ? true : undefined));
  await waitFor("the update ready", async () => ((await aboutText()).includes("Ready — restart to finish") ? true : undefined), 120_000);
  await seen("the banner", `return document.body.textContent.includes("Vantle ${NEW} is ready")`);
  // The installed folder now holds the newer build, and nothing is left beside it.
  expect(snapshot(folder)).toEqual(snapshot(prepared.newFolder));
  expect(readdirSync(dirname(folder)).sort()).toEqual(["vantle"]);
  // The running copy still plays its chimes, from the new folder at its recorded place.
  const bell = await page().invoke("play_chime", { kind: "bell" });
  expect([
    { ok: true, value: null },
    { ok: false, value: NO_AUDIO },
  ]).toContainEqual(bell);

  await page().run(
    `setTimeout(() => [...document.querySelectorAll("section[aria-label=About] button")].find((b) => b.textContent.trim() === "Restart").click(), 50); return true;`,
  );
  const fresh = await waitFor(
    "the newer copy running",
    async () => {
      const now = copiesOf(page(), program);
      return now.length === 1 && now[0] !== old ? now[0] : undefined;
    },
    60_000,
  );
  // The new copy runs the program file the update put in place.
  expect(readFileSync(`/proc/${fresh}/exe`).equals(readFileSync(join(prepared.newFolder, "vantle-desktop")))).toBe(true);
}, 240_000);

it("reports the newer version once started again", async () => {
  await app?.stop();
  app = undefined;
  after = await VantleApp.start({ program, home, env: { VANTLE_HUB_URL: hub.url } });
  await after.window("main");
  expect(await after.invoke("plugin:app|version", {})).toEqual({ ok: true, value: NEW });
});
