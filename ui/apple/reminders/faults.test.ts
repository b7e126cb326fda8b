// Nothing lost, nothing made twice: sync runs whose Reminders calls are answered by the real
// vantle-apple run as a process on a store folder of the test's own, and whose hub is the stand-in
// hub over HTTP, each run hit by one fault; then fault-free runs until the sync is idle, after which
// every open item on either side has exactly one partner and every pair matches both stores.
//
// The helper comes from the build folder ($VANTLE_BUILD, else build/).
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandInHub, registerUser, type StandInHub } from "../../frame/settings/test/standInHub.ts";
import { HubClient } from "../../core/hub/index.ts";
import type { Board } from "../../core/hub/records.ts";
import { AppleError, appleErrorOf } from "../bridge.ts";
import { syncReminderLink, type SyncContext } from "./engine.ts";
import { equivalentSyncValue, reminderSyncFields, SYNC_FIELDS, taskSyncFields, type AppleReminder, type RemindersLink } from "./model/sync.ts";

const repo = join(__dirname, "../../..");
const helper = resolve(repo, process.env.VANTLE_BUILD ?? "build", "app", "vantle-apple");
const zones = { device: "UTC", hub: "UTC" };

let hub: StandInHub;
let store: string;
let client: HubClient;
let board: Board;

beforeAll(async () => {
  if (!existsSync(helper)) throw new Error(`These tests run the real helper: build it first (looked for ${helper}).`);
  hub = await startStandInHub();
}, 30_000);
afterAll(() => hub?.close());

const access = (reminders: "granted" | "denied") => writeFileSync(join(store, "access.json"), JSON.stringify({ reminders, calendar: "granted" }));

beforeEach(async () => {
  await fetch(`${hub.url}/__test/reset`, { method: "POST" });
  await fetch(`${hub.url}/__test/faults`, { method: "DELETE" });
  const { token } = await registerUser(hub.url);
  client = new HubClient({ baseUrl: `${hub.url}/`, getToken: () => token });
  const [native] = await client.connections();
  board = await client.createBoard(native!.id, "Errands");
  if (store) rmSync(store, { recursive: true, force: true });
  store = mkdtempSync(join(tmpdir(), "vantle-reminders-"));
  mkdirSync(join(store, "reminders"));
  writeFileSync(join(store, "reminders", "L.ics"), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vantle tests//EN\r\nX-WR-CALNAME:Errands\r\nEND:VCALENDAR\r\n");
  access("granted");
});

type Run = { output: string; code: number | null };
/** Runs the helper as the host does: the command word, the JSON on standard input, one answer line. */
function runHelper(command: string, input: unknown, kill?: "before"): Promise<Run> {
  return new Promise((resolve, reject) => {
    const child = spawn(helper, [command], { env: { ...process.env, VANTLE_EVENT_STORE: store, TZ: "UTC" } });
    let output = "";
    child.stdout.on("data", (chunk: Buffer) => (output += chunk));
    child.on("error", reject);
    child.on("close", (code) => resolve({ output, code }));
    if (kill === "before") {
      child.kill("SIGKILL");
      return;
    }
    child.stdin.end(JSON.stringify(input));
  });
}

async function call(command: string, input: unknown): Promise<unknown> {
  const { output } = await runHelper(command, input);
  const answer = JSON.parse(output) as { ok: boolean; data?: unknown; code?: string; message?: string };
  if (!answer.ok) throw appleErrorOf({ code: answer.code, message: answer.message });
  return answer.data ?? null;
}
const noAnswer = () => new AppleError("failed", "The Reminders and Calendar helper gave no answer (killed).");

const readReminders = () => call("reminders", { list_id: "L", completed_since: 0 }) as Promise<AppleReminder[]>;
const addReminder = (fields: Record<string, unknown>) => call("reminder-save", { list_id: "L", ...fields }) as Promise<AppleReminder>;

type Faults = { save?: (input: unknown, n: number) => Promise<unknown> };

function context(link: { current: RemindersLink }, faults: Faults = {}): SyncContext {
  let saves = 0;
  return {
    hub: client,
    appleReminders: (listId, since) => call("reminders", { list_id: listId, completed_since: since ?? null }),
    saveAppleReminder: (input) => (faults.save ? faults.save(input, ++saves) : call("reminder-save", input)),
    board,
    zones,
    now: Date.now(),
    store: (state) => (link.current = { ...link.current, ...state }),
    alive: () => true,
    leaveOut: () => false,
  };
}

const fresh = (): RemindersLink => ({
  account: "a",
  list_id: "L",
  list_title: "Errands",
  connection_id: board.connection_id,
  board_id: board.id,
  on: true,
  pairs: [],
  ignored_reminders: [],
  ignored_tasks: [],
  last_synced_at: null,
  last_error: null,
  last_log: [],
});

/** One run; a failing one leaves its stored memory. */
async function runOnce(link: { current: RemindersLink }, faults?: Faults) {
  try {
    const result = await syncReminderLink(link.current, context(link, faults));
    link.current = { ...link.current, last_synced_at: Date.now() };
    return result;
  } catch {
    return null;
  }
}

async function runUntilIdle(link: { current: RemindersLink }) {
  for (let i = 0; i < 6; i++) {
    const result = await runOnce(link);
    if (result?.log.includes("nothing to do")) return;
  }
  throw new Error(`the sync did not settle:\n${JSON.stringify(link.current, null, 1)}`);
}

async function expectInStep(link: RemindersLink, counts: { open: number }) {
  const reminders = await readReminders();
  const tasks = await client.tasks(board.connection_id, board.id);
  const openReminders = reminders.filter((r) => !r.completed);
  const openTasks = tasks.filter((t) => taskSyncFields(t, board, zones).done === false);
  expect(openReminders).toHaveLength(counts.open);
  expect(openTasks).toHaveLength(counts.open);
  const reminderIds = link.pairs.map((p) => p.reminder_id);
  const taskIds = link.pairs.map((p) => p.task_id);
  expect(new Set(reminderIds).size).toBe(reminderIds.length);
  expect(new Set(taskIds).size).toBe(taskIds.length);
  for (const r of openReminders) expect(reminderIds.filter((id) => id === r.id)).toHaveLength(1);
  for (const t of openTasks) expect(taskIds.filter((id) => id === t.id)).toHaveLength(1);
  for (const pair of link.pairs) {
    const r = reminders.find((x) => x.id === pair.reminder_id);
    const t = tasks.find((x) => x.id === pair.task_id);
    expect(t, `task ${pair.task_id}`).toBeDefined();
    if (!r) continue; // a done task's reminder may have left the read
    const rf = reminderSyncFields(r, zones);
    const tf = taskSyncFields(t!, board, zones);
    // A board that keeps no time of day holds the due's day (the zones here are UTC).
    const dayOnly = (f: string) => f === "due" && typeof rf.due === "string" && rf.due.length > 10 && tf.due === rf.due.slice(0, 10);
    for (const field of SYNC_FIELDS) {
      expect(equivalentSyncValue(field, rf[field], tf[field]) || dayOnly(field), `${field}: ${JSON.stringify(rf[field])} / ${JSON.stringify(tf[field])}`).toBe(
        true,
      );
    }
  }
}

const fault = (body: Record<string, unknown>) =>
  fetch(`${hub.url}/__test/faults`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
const tasksPath = () => `/api/connections/${board.connection_id}/boards/${encodeURIComponent(board.id)}/tasks`;

async function seed() {
  await addReminder({ title: `${"Long title ".repeat(27)}😀 end`, notes: "line one\r\nline two  \r\n" });
  await addReminder({ title: "Pay rent", due_at: Date.UTC(2026, 4, 1), due_has_time: false, urgent: true });
  await addReminder({ title: "Old errand" }).then((r) => call("reminder-save", { id: r.id, list_id: "L", completed: true }));
  await client.createTask(board.connection_id, board.id, { title: "Book flights", description: "window seat" });
}

describe("a sync run hit by a fault, then runs until idle", () => {
  it.each<[string, () => Promise<Faults | undefined>]>([
    [
      "the helper killed before the save",
      async () => ({
        save: async (_input, n) => (n === 1 ? (await runHelper("reminder-save", null, "before"), Promise.reject(noAnswer())) : call("reminder-save", _input)),
      }),
    ],
    [
      "the helper killed after the save, before answering",
      async () => ({ save: async (input, n) => (n === 1 ? (await call("reminder-save", input), Promise.reject(noAnswer())) : call("reminder-save", input)) }),
    ],
    ["the hub's create failing with 500", async () => (await fault({ method: "POST", path: tasksPath(), status: 500, times: 1 }), undefined)],
    ["the hub's create kept but its answer lost", async () => (await fault({ method: "POST", path: tasksPath(), dropAnswer: true, times: 1 }), undefined)],
    [
      "access revoked mid-run",
      async () => ({ save: async (input, n) => (n === 1 ? call("reminder-save", input).finally(() => access("denied")) : call("reminder-save", input)) }),
    ],
  ])("first sync: %s", async (_name, arm) => {
    await seed();
    const link = { current: fresh() };
    const faults = await arm();
    await runOnce(link, faults);
    await fetch(`${hub.url}/__test/faults`, { method: "DELETE" });
    access("granted");
    await runUntilIdle(link);
    await expectInStep(link.current, { open: 3 });
  });

  it.each<[string, () => Promise<Faults | undefined>]>([
    ["the hub's update failing with 503", async () => (await fault({ method: "PATCH", path: `${tasksPath()}/*`, status: 503, times: 1 }), undefined)],
    [
      "the helper killed after an update's save",
      async () => ({ save: async (input, n) => (n === 1 ? (await call("reminder-save", input), Promise.reject(noAnswer())) : call("reminder-save", input)) }),
    ],
  ])("later sync with changes on both sides: %s", async (_name, arm) => {
    await seed();
    const link = { current: fresh() };
    await runUntilIdle(link);
    const reminders = await readReminders();
    const rent = reminders.find((r) => r.title === "Pay rent")!;
    await call("reminder-save", { id: rent.id, list_id: "L", title: "Pay the rent", urgent: false });
    const flights = (await client.tasks(board.connection_id, board.id)).find((t) => t.title === "Book flights")!;
    await client.updateTask(board.connection_id, board.id, flights.id, { title: "Book the flights" });
    await runOnce(link, await arm());
    await fetch(`${hub.url}/__test/faults`, { method: "DELETE" });
    await runUntilIdle(link);
    await expectInStep(link.current, { open: 3 });
    const titles = (await client.tasks(board.connection_id, board.id)).map((t) => t.title).sort();
    expect(titles).toContain("Pay the rent");
    expect((await readReminders()).map((r) => r.title)).toContain("Book the flights");
  });
});

describe("odd items on either side", () => {
  it("takes blank, long, astral and control-character titles, CR LF notes and dues with seconds; the next run plans nothing", async () => {
    const blank = await addReminder({ title: "to be emptied" });
    await call("reminder-save", { id: blank.id, list_id: "L", title: "" });
    await addReminder({ title: "x".repeat(300) });
    await addReminder({ title: "😀".repeat(130) });
    await addReminder({ title: "Call\u0007 Ann\u0001" });
    await addReminder({ title: "Notes", notes: "one\r\ntwo  \r\nthree" });
    await addReminder({ title: "Timed", due_at: Date.UTC(2026, 4, 1, 9, 30, 45), due_has_time: true });
    const link = { current: fresh() };
    const first = await runOnce(link);
    expect(first?.log.filter((l) => l.includes("failed"))).toEqual([]);
    const tasks = await client.tasks(board.connection_id, board.id);
    const titles = tasks.map((t) => t.title);
    expect(titles).toContain("Untitled");
    expect(titles).toContain("x".repeat(255));
    expect(titles).toContain("😀".repeat(127));
    expect(titles).toContain("Call\u0007 Ann\u0001");
    expect(tasks.find((t) => t.title === "Notes")?.description).toBe("one\r\ntwo  \r\nthree");
    // Vantle's own boards keep a due day without a time and no start: the day is written.
    expect(tasks.find((t) => t.title === "Timed")).toMatchObject({ due_at: "2026-05-01T00:00:00.000Z", due_has_time: false, start_at: null });
    const second = await runOnce(link);
    expect(second?.log.at(-1)).toBe("nothing to do");
    await expectInStep(link.current, { open: 6 });
  });
});
