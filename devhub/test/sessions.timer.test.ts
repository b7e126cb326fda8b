/// <reference types="vite/client" />
// The page's timer controller against the stand-in hub over real HTTP on 127.0.0.1: a day's work
// from start to stop, with the hub's stored figures equal to the fold of its stored events.
import { QueryClient } from "@tanstack/react-query";
import { HubClient } from "../../ui/core/hub/index.ts";
import type { Session } from "../../ui/core/hub/records.ts";
import { useSessionsStore } from "../../ui/sessions/store.ts";
import { resetWriteChain } from "../../ui/sessions/chain.ts";
import { resetToasts, useToastStore } from "../../ui/core/toast/store.ts";
import { cachedActiveSession, cachedHeldSession, holdSession, sendSessionEvent, startTimer, stopTimer, switchSessionTask } from "../../ui/sessions/index.ts";
import { resetAll } from "../../ui/core/links/index.ts";
import { timerDeps } from "../../ui/sessions/links.ts";
import { billableMinutes } from "../../ui/ledger/model/billing.ts";
import { SessionFold } from "../../ui/sessions/model/fold.ts";
import { boardWithCards, hubForFile } from "./helpers.ts";

const hub = await hubForFile();
afterAll(() => {
  resetAll();
});

const T0 = Date.UTC(2026, 2, 2, 9, 0, 0);
const minute = 60_000;

let native = "";

/** Signs a user in with a board of cards "t1" and "t2", and points the page's timer at the hub, on the given clock. */
async function timerOnHub(now: () => number): Promise<string> {
  const { token, user } = await hub.register();
  native = await boardWithCards(hub, user.id, "b1", ["t1", "t2"]);
  const client = new HubClient({ baseUrl: hub.url, getToken: () => token, now });
  resetAll();
  timerDeps.set({ hub: () => client, now, qc: new QueryClient() });
  resetWriteChain();
  resetToasts();
  useSessionsStore.getState().setReceipt(null);
  return token;
}

it("starts, pauses, resumes, switches task and stops, and the hub stores the fold's figures", async () => {
  let now = T0;
  const token = await timerOnHub(() => now);

  expect(await startTimer({ connection_id: native, board_id: "b1", board_name: "Client work", task_id: "t1", task_title: "Draft" })).toBe(true);
  const first = cachedActiveSession()!;
  now += 8 * minute;
  await sendSessionEvent("pause", "Call");
  now += 3 * minute;
  await sendSessionEvent("resume");
  now += 4 * minute + 20_000;
  expect(await switchSessionTask({ connection_id: native, board_id: "b1", board_name: "Client work", task_id: "t2", task_title: "Review" })).toBe(true);
  const second = cachedActiveSession()!;
  expect(second.run_id).toBe(first.run_id);
  expect(second.events[0]).toMatchObject({ type: "start", block: 1, carried_ms: 12 * minute + 20_000 });
  now += 7 * minute + 31_000;
  let local: Session | null = null;
  const unwatch = useSessionsStore.subscribe((sessions) => {
    const shown = sessions.receipt;
    if (shown?.pending && !local) local = shown.session;
  });
  await stopTimer();
  unwatch();

  for (const id of [first.id, second.id]) {
    const stored = (await hub.call("GET", `/api/sessions/${id}`, { token })).body.data as Session;
    const state = SessionFold(stored.events, stored.work_minutes, stored.ended_at!, stored.mode, stored.rhythm);
    const focus = Math.round(state.focusMs / 1000);
    const overtime = Math.round(state.overtimeMs / 1000);
    expect(stored).toMatchObject({
      status: "tracked",
      focus_seconds: focus,
      overtime_seconds: overtime,
      billable_minutes: billableMinutes(focus + overtime, 15),
    });
  }
  const last = (await hub.call("GET", `/api/sessions/${second.id}`, { token })).body.data as Session;
  expect(last.events.map((e) => e.type)).toEqual(["start", "stop"]);
  expect(last).toMatchObject({ focus_seconds: 7 * 60 + 31, ended_at: now });
  // What the device showed at once is what the hub stored.
  expect(local).toMatchObject({ focus_seconds: last.focus_seconds, overtime_seconds: last.overtime_seconds, billable_minutes: last.billable_minutes });
  const firstStored = (await hub.call("GET", `/api/sessions/${first.id}`, { token })).body.data as Session;
  expect(firstStored.events.map((e) => e.type)).toEqual(["start", "pause", "resume", "stop"]);
  expect(firstStored.focus_seconds).toBe(12 * 60 + 20);
  expect(useSessionsStore.getState().receipt?.pending).toBe(false);
});

it("stops a held run: the hub files it with the fold's figures and the device shows its receipt", async () => {
  let now = T0;
  const token = await timerOnHub(() => now);
  expect(await startTimer({ connection_id: native, board_id: "b1", board_name: "Client work", task_id: "t1", task_title: "Draft" })).toBe(true);
  const session = cachedActiveSession()!;
  now += 9 * minute + 40_000;
  expect(await holdSession()).toBe(true);
  expect(cachedHeldSession()).toMatchObject({ id: session.id, status: "parked" });
  now += 20 * minute;
  await stopTimer();

  expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual([]);
  expect(cachedActiveSession()).toBeNull();
  expect(cachedHeldSession()).toBeNull();
  const stored = (await hub.call("GET", `/api/sessions/${session.id}`, { token })).body.data as Session;
  expect(stored.events.map((e) => e.type)).toEqual(["start", "park", "stop"]);
  expect(stored).toMatchObject({ status: "tracked", ended_at: now, focus_seconds: 9 * 60 + 40, overtime_seconds: 0, billable_minutes: 15 });
  expect((await hub.call("GET", "/api/sessions/active", { token })).body).toEqual({ data: null, break: null, held: null });
  const shown = useSessionsStore.getState().receipt!;
  expect(shown).toMatchObject({ pending: false, session: { id: session.id, status: "tracked", focus_seconds: stored.focus_seconds } });
});
