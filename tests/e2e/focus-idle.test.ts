// Idle time through the real host: a session started through the hub 12 minutes ago runs on the Focus
// screen; the host reports 600 s without input (read from the file named by VANTLE_IDLE_SECONDS_FILE,
// which only --automation honours), then 3 s; pressing "Interruption" leaves the hub holding an "idle"
// of about 600 s for block 1 before the "pause". Then, resumed, the running timer costs the display
// little: what the window draws each second, read from the X server's damage, is its clock's digits,
// the stats row's figures and now and then the ring's tip, not the ring.
import { mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHub } from "../e2e-browser/harness.mjs";
import { watchDamage } from "./damage";
import { hubCall, seedUsers, signIn, VantleApp, waitFor } from "./harness";

let app: VantleApp;
let hub: { url: string; close: () => Promise<void> };
let token: string;
const folder = mkdtempSync(join(tmpdir(), "vantle-idle-"));
const idleFile = join(folder, "idle-seconds");

const ada = { email: "ada@example.com", password: "analytical-engine", name: "Ada Lovelace" };
const api = (method: string, path: string, body?: unknown) => hubCall(hub.url, token, method, `/api${path}`, body);

beforeAll(async () => {
  hub = await startHub();
  [{ token }] = await seedUsers(hub.url, [ada]);
  const connection = (await api("GET", "/connections")).body.data.find((c: { provider: string }) => c.provider === "native");
  const board = (await api("POST", `/connections/${connection.id}/boards`, { name: "Client work" })).body.data;
  const task = (await api("POST", `/connections/${connection.id}/boards/${board.id}/tasks`, { title: "Write the report", column_id: "doing" })).body.data;
  const started = await api("POST", "/sessions", {
    connection_id: connection.id,
    board_id: board.id,
    board_name: board.name,
    task_id: task.id,
    task_title: task.title,
    mode: "pomodoro",
    at: Date.now() - 12 * 60_000,
  });
  expect(started.status).toBe(201);
  writeFileSync(idleFile, "0");
  app = await VantleApp.start({ env: { VANTLE_IDLE_SECONDS_FILE: idleFile } });
});

afterAll(async () => {
  await app?.stop();
  await hub?.close();
  rmSync(folder, { recursive: true, force: true });
});

/** Waits until the host has read the idle file since `since` (its access time moves), at most 25 s. */
async function hostReadFileSince(since: number) {
  await waitFor("the host to read the idle file", async () => (statSync(idleFile).atimeMs > since ? true : undefined), 25_000).catch(() => {
    // A file system that keeps no access times: by now a 15 s poll has run in any case.
  });
}

it("reports the time nobody touched the computer as idle of block 1, before the pause taken on return", async () => {
  await signIn(app, hub.url, ada);

  // The Focus screen shows the running session.
  await waitFor(
    "the running session",
    async () =>
      (await app.run(`return document.querySelector("[data-testid=session-title]")?.textContent ?? null`)) === "Write the report" ? true : undefined,
    30_000,
  );

  // Away: ten minutes without input.
  const wrote = Date.now();
  writeFileSync(idleFile, "600");
  await new Promise((r) => setTimeout(r, 20));
  await hostReadFileSince(wrote + 10);

  // Back: the next reading shows fresh input, and the user takes an interruption.
  writeFileSync(idleFile, "3");
  await app.run(`[...document.querySelectorAll("button")].find((b) => b.textContent?.startsWith("Interruption")).click();`);

  const events = await waitFor(
    "the pause on the hub",
    async () => {
      const active = (await api("GET", "/sessions/active")).body.data;
      const list = (active?.events ?? []) as { type: string; block?: number; seconds?: number }[];
      return list.some((e) => e.type === "pause") ? list : undefined;
    },
    20_000,
  );
  expect(events.map((e) => e.type)).toEqual(["start", "idle", "pause"]);
  const idle = events[1];
  expect(idle.block).toBe(1);
  expect(idle.seconds).toBeGreaterThanOrEqual(590);
  expect(idle.seconds).toBeLessThanOrEqual(660);
});

it("draws only a small area each second while the timer runs on the Focus screen", async () => {
  const active = (await api("GET", "/sessions/active")).body.data;
  expect((await api("POST", `/sessions/${active.id}/events`, { type: "resume", at: Date.now() })).status).toBe(200);
  await app.window("main");
  await app.until("the running session's controls", `return document.querySelector("[data-testid=run-controls]")?.dataset.phase === "focus"`, 30_000);
  const ring = await app.run<{ width: number; height: number }>(
    `const r = document.querySelector("[data-testid=timer-ring]").getBoundingClientRect(); return { width: r.width * devicePixelRatio, height: r.height * devicePixelRatio };`,
  );
  expect(ring.width).toBeGreaterThanOrEqual(150);
  const ringArea = ring.width * ring.height;
  const meter = await watchDamage();
  try {
    // Whatever drawing the resume brought is over before the count starts.
    await meter.over(2);
    // Twenty seconds, so a one-off redraw (an answer landing, the engine redrawing a tile of its own) is weighed
    // as the rare thing it is, while a page that redraws the column or the ring every few seconds still fails.
    const reading = await meter.over(20);
    const told = `each second drew ${reading.eachSecond.join(", ")} px; the ring is ${Math.round(ringArea)} px; rectangles: ${JSON.stringify(reading.rectList.slice(0, 30))}`;
    // The clock turned every second, so every second drew something.
    expect(reading.eachSecond.filter((a) => a > 0).length, told).toBeGreaterThanOrEqual(16);
    // A second draws the clock's digits, the stats' figures and at most the ring's tip: well under a third of
    // the ring, where a page that repainted its ring drew it whole each second, twice over with its glow.
    // A busy machine may draw two of them in one frame, as one box: seconds as most are, and all of them
    // together under the ring each second.
    expect(reading.medianSecond, told).toBeLessThan(ringArea / 3);
    expect(reading.areaPerSecond, told).toBeLessThan(ringArea);
  } finally {
    meter.stop();
  }
}, 120_000);
