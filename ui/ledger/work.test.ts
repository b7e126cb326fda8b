// @vitest-environment jsdom
// Moving sessions between Billing and Tracked, converting many at once and undoing a conversion,
// against a real cache and a hub whose answers each test releases by hand.
import { QueryClient } from "@tanstack/react-query";
import { useWriteKeysStore } from "../core/cache/writeKeys.ts";
import { HubError } from "../core/hub/errors.ts";
import type { Session } from "../core/hub/records.ts";
import { setCurrentAccountSource } from "../core/stores/perAccountStorage.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../core/toast/store.ts";
import { convertOne, dontBill } from "./actions.ts";
import { readConverted, rememberConverted } from "./converted.ts";
import { ledgerDeps, type LedgerHub } from "./deps.ts";
import { moveSessions } from "./move.ts";
import { convertInBulk, convertWeek, resetTrackedWork, undoConvert, useTrackedWork } from "./tracked/bulk.ts";
import { resetAll } from "../core/links/index.ts";

const T = Date.UTC(2025, 3, 28, 9);
const H = 3_600_000;
function s(id: number, over: Partial<Session> = {}): Session {
  return {
    id,
    connection_id: "1",
    board_id: "b",
    board_name: "Board",
    task_id: `t${id}`,
    task_title: `Task ${id}`,
    description: null,
    mode: "open",
    work_minutes: 25,
    rhythm: null,
    run_id: null,
    events: [],
    status: "tracked",
    private: false,
    started_at: T + id * H,
    ended_at: T + id * H + 1800_000,
    focus_seconds: 1800,
    overtime_seconds: 0,
    billable_minutes: 30,
    amount: null,
    currency: "GBP",
    billing: null,
    idle_seconds: 0,
    idle_decision: null,
    ...over,
  };
}

type Pending = { method: string; args: unknown[]; resolve: (v: unknown) => void; reject: (e: unknown) => void };
let pending: Pending[];
let inFlight: number;
let most: number;
let qc: QueryClient;

/** Every hub call waits until the test releases it. */
function held(method: string) {
  return (...args: unknown[]) =>
    new Promise((resolve, reject) => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      const done = (f: (v: unknown) => void) => (v: unknown) => {
        inFlight -= 1;
        f(v);
      };
      pending.push({ method, args, resolve: done(resolve), reject: done(reject) });
    });
}

const tick = () => new Promise((r) => setTimeout(r, 0));
async function settle() {
  for (let i = 0; i < 5; i++) await tick();
}
/** Answers the oldest waiting call of a method. */
async function answer(method: string, value: unknown | ((args: unknown[]) => unknown)) {
  await settle();
  const i = pending.findIndex((p) => p.method === method);
  if (i === -1) throw new Error(`no ${method} call waits`);
  const [call] = pending.splice(i, 1);
  call!.resolve(typeof value === "function" ? (value as (args: unknown[]) => unknown)(call!.args) : value);
  await settle();
}
async function fail(method: string, message: string) {
  await settle();
  const i = pending.findIndex((p) => p.method === method);
  const [call] = pending.splice(i, 1);
  call!.reject(new HubError(422, { message }));
  await settle();
}
const toUnbilled = (args: unknown[]) =>
  s(args[0] as number, { status: "unbilled", amount: 30, billing: { connection_id: "9", client_id: 1, client_name: "Acme" } });
const toTracked = (args: unknown[]) => s(args[0] as number, { status: "tracked" });
const ids = (key: readonly unknown[]) => (qc.getQueryData<Session[]>(key) ?? []).map((x) => x.id);
const toasts = () => useToastStore.getState().toasts.map((t) => [t.kind, t.message, t.action?.label ?? null]);

beforeEach(() => {
  pending = [];
  inFlight = 0;
  most = 0;
  localStorage.clear();
  setCurrentAccountSource(() => "http://hub#1");
  qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  ledgerDeps.set({
    qc,
    hub: () => ({ updateSession: held("updateSession"), sessions: held("sessions"), discardSession: held("discardSession") }) as unknown as LedgerHub,
  });
  resetToasts();
  keepToastsUntilDismissed();
  resetTrackedWork();
});
afterEach(() => {
  resetAll();
  useWriteKeysStore.setState({ keys: {} });
});

describe("moveSessions", () => {
  it("takes the session out of billing at once, holds its write key, and remembers nothing on the way out", async () => {
    const row = s(4, { status: "unbilled" });
    qc.setQueryData(["sessions", "unbilled"], [s(5, { status: "unbilled" }), row]);
    qc.setQueryData(["sessions", "tracked"], [s(6), s(2)]);
    rememberConverted([row]);
    const moving = dontBill(qc, row);
    await settle();
    expect(ids(["sessions", "unbilled"])).toEqual([5]);
    expect(ids(["sessions", "tracked"])).toEqual([6, 4, 2]);
    expect(Object.keys(useWriteKeysStore.getState().keys).sort()).toEqual(["move:tracked:4", "session:4"]);
    await answer("updateSession", toTracked);
    await moving;
    expect(readConverted()).toEqual({});
    expect(toasts()).toEqual([["info", "“Task 4” is now time only. It won’t be billed.", "Undo"]]);
    expect(useWriteKeysStore.getState().keys).toEqual({});

    // Undo puts it back among the money without counting it as a conversion to undo later.
    const undo = useToastStore.getState().toasts[0]!.action!.run();
    await settle();
    expect(ids(["sessions", "unbilled"])).toEqual([5, 4]);
    await answer("updateSession", (args: unknown[]) => s(args[0] as number, { status: "unbilled" }));
    await undo;
    expect(readConverted()).toEqual({});
  });

  it("skips a move already under way and answers nothing", async () => {
    const row = s(4);
    const first = moveSessions(qc, { sessions: [row], to: "unbilled", failure: "x" });
    await settle();
    expect(await moveSessions(qc, { sessions: [row], to: "unbilled", failure: "x" })).toBeUndefined();
    expect(pending.filter((p) => p.method === "updateSession")).toHaveLength(1);
    await answer("updateSession", toUnbilled);
    expect((await first)?.map((x) => x.id)).toEqual([4]);
  });

  it("puts the lists back when the move fails and offers Retry", async () => {
    const row = s(4, { status: "unbilled" });
    qc.setQueryData(["sessions", "unbilled"], [row]);
    qc.setQueryData(["sessions", "tracked"], [s(6)]);
    const moving = dontBill(qc, row);
    await settle();
    expect(ids(["sessions", "unbilled"])).toEqual([]);
    await fail("updateSession", "The hub said no.");
    await moving;
    expect(ids(["sessions", "unbilled"])).toEqual([4]);
    expect(ids(["sessions", "tracked"])).toEqual([6]);
    expect(toasts()).toEqual([["error", "Couldn’t take “Task 4” out of billing: The hub said no.", "Retry"]]);
  });

  it("converts one entry when the hub answers, remembers it, and says where it went", async () => {
    qc.setQueryData(["sessions", "unbilled"], []);
    qc.setQueryData(["sessions", "tracked", "day", "2025-04-28", "UTC"], [s(4)]);
    const converting = convertOne(qc, s(4));
    await settle();
    expect(ids(["sessions", "unbilled"])).toEqual([]);
    expect(ids(["sessions", "tracked", "day", "2025-04-28", "UTC"])).toEqual([]);
    await answer("updateSession", (args: unknown[]) => s(args[0] as number, { status: "unbilled", billing: null }));
    await converting;
    expect(ids(["sessions", "unbilled"])).toEqual([4]);
    expect(readConverted()).toEqual({ 4: s(4).started_at });
    expect(toasts()).toEqual([["info", "“Task 4” is now under Billing, in Not linked until its board has a client.", "Undo"]]);
  });
});

describe("convertInBulk", () => {
  it("converts 7 with one failing, never more than 3 at once, and marks the failed one", async () => {
    const seven = [1, 2, 3, 4, 5, 6, 7].map((id) => s(id));
    qc.setQueryData(["sessions", "tracked"], [...seven].reverse());
    qc.setQueryData(["sessions", "unbilled"], []);
    const run = convertInBulk(qc, "2025-04:w:2025-04-28", "in 28–30 Apr", seven);
    await settle();
    expect(pending).toHaveLength(3);
    expect(useTrackedWork.getState().progress).toEqual({ key: "2025-04:w:2025-04-28", done: 0, total: 7 });
    for (let i = 0; i < 7; i++) {
      const id = pending[0]!.args[0] as number;
      if (id === 5) await fail("updateSession", "Board gone.");
      else await answer("updateSession", toUnbilled);
    }
    const outcome = await run;
    expect(most).toBe(3);
    expect(outcome.failed).toEqual([5]);
    expect(ids(["sessions", "tracked"])).toEqual([5]);
    expect(ids(["sessions", "unbilled"])).toEqual([7, 6, 4, 3, 2, 1]);
    expect(useTrackedWork.getState()).toMatchObject({ progress: null, failures: { 5: "Board gone." } });
    expect(Object.keys(readConverted()).map(Number).sort()).toEqual([1, 2, 3, 4, 6, 7]);
    expect(toasts()).toEqual([
      ["success", "6 entries in 28–30 Apr converted to money. Find them under Billing.", "Undo"],
      ["error", "1 entry in 28–30 Apr couldn’t be converted. It is marked below.", null],
    ]);
  });

  it("sends nothing for a week whose entries the job already pays for", async () => {
    const week = { key: "w", label: "28–30 Apr", from: "2025-04-28", to: "2025-04-30" };
    const weekRead = convertWeek(qc, week, "UTC", []);
    await answer("sessions", [s(1, { covered: { reason: "quote", invoiced_at: null } }), s(2, { covered: { reason: "fixed", invoiced_at: null } })]);
    await weekRead;
    expect(pending).toEqual([]);
    expect(useToastStore.getState().confirm).toBeNull();
    expect(toasts()).toEqual([["info", "Nothing in 28–30 Apr to convert: its time is on jobs that pay for it or someone else bills.", null]]);
  });

  it("asks before converting a week, naming what stays as time", async () => {
    const week = { key: "w", label: "28–30 Apr", from: "2025-04-28", to: "2025-04-30" };
    const boards = [{ connection_id: "1", id: "theirs", job: { yours: false } }] as never;
    const weekRead = convertWeek(qc, week, "UTC", boards);
    await answer("sessions", [s(1), s(2, { board_id: "theirs" }), s(3, { covered: { reason: "quote", invoiced_at: null } }), s(4)]);
    await weekRead;
    expect(useToastStore.getState().confirm).toMatchObject({
      title: "Convert all in 28–30 Apr to money?",
      body: "2 entries, 1h in all, will get a rate and an amount and move to Billing under Unbilled. Nothing is sent to a client until you bill it. 1 entry on jobs someone else bills and 1 entry the job already pays for stay as time.",
      confirmLabel: "Convert all",
    });
  });
});

describe("undoConvert", () => {
  it("says nothing waits when every converted entry was billed meanwhile, and forgets them", async () => {
    rememberConverted([s(1), s(2)]);
    const undo = undoConvert(qc, "w", "2025-04-28", "2025-04-30", "28–30 Apr", "UTC");
    expect(useTrackedWork.getState().undoing).toBe("w");
    await answer("sessions", []);
    await undo;
    expect(readConverted()).toEqual({});
    expect(useTrackedWork.getState().undoing).toBeNull();
    expect(pending).toEqual([]);
    expect(toasts()).toEqual([["info", "Nothing converted in 28–30 Apr is waiting under Billing any more.", null]]);
  });

  it("moves back only the remembered entries still unbilled, and does nothing without any", async () => {
    rememberConverted([s(1), s(2)]);
    qc.setQueryData(["sessions", "unbilled"], [s(2, { status: "unbilled" }), s(1, { status: "unbilled" }), s(9, { status: "unbilled" })]);
    const undo = undoConvert(qc, "2025-04-28", "2025-04-28", "2025-04-28", "this day", "UTC");
    await answer("sessions", [s(1, { status: "unbilled" }), s(9, { status: "unbilled" })]);
    expect(ids(["sessions", "unbilled"])).toEqual([2, 9]);
    expect(readConverted()).toEqual({ 1: s(1).started_at });
    await answer("updateSession", toTracked);
    await undo;
    expect(readConverted()).toEqual({});
    await undoConvert(qc, "x", "2025-04-28", "2025-04-28", "this day", "UTC");
    expect(pending).toEqual([]);
  });
});
