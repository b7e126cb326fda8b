// Idle reports on the stand-in hub: taken by running, paused, break and held sessions through the
// page's validator, refused without a length, and kept as `idle_seconds` on the stopped session.
import { boardWithCards, hubForFile } from "./helpers.ts";

const hub = await hubForFile();
let token: string;
let native: string;
beforeEach(async () => {
  let user;
  ({ token, user } = await hub.register());
  native = await boardWithCards(hub, user.id, "b1", ["t1"]);
});

const T0 = Date.UTC(2026, 2, 2, 9, 0, 0);
const minute = 60_000;
const call = (method: string, path: string, body?: unknown) => hub.call(method, path, { token, body });
const event = (id: number, body: Record<string, unknown>) => call("POST", `/api/sessions/${id}/events`, body);
const tap = { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, changeover: "tap" };

async function startRun(): Promise<number> {
  await call("PUT", "/api/me/settings", { changeover: "tap" });
  const answer = await call("POST", "/api/sessions", { connection_id: native, board_id: "b1", task_id: "t1", task_title: "Report", rhythm: tap, at: T0 });
  expect(answer.status).toBe(201);
  return answer.body.data.id;
}

describe("idle reports", () => {
  it.each([
    ["running", [], 12],
    ["paused", [{ type: "pause", at: T0 + 10 * minute }], 12],
    ["in a break", [], 27],
    ["held", [{ type: "park", at: T0 + 10 * minute, reason: "hold" }], 12],
  ])("are taken on a %s session", async (_name, before, atMinute) => {
    const id = await startRun();
    for (const e of before) {
      const path = e.type === "park" ? `/api/sessions/${id}/hold` : `/api/sessions/${id}/events`;
      const done = await call("POST", path, e);
      expect(done.status).toBeLessThan(300);
    }
    const answer = await event(id, { type: "idle", at: T0 + atMinute * minute, block: 1, seconds: 300 });
    expect(answer.status).toBe(200);
    expect(answer.body.data.events.at(-1)).toEqual({ type: "idle", at: T0 + atMinute * minute, block: 1, seconds: 300 });
  });

  it.each([
    ["no seconds", {}],
    ["0 seconds", { seconds: 0 }],
    ["negative seconds", { seconds: -60 }],
    ["seconds as text", { seconds: "600" }],
  ])("refuse a report with %s", async (_name, fields) => {
    const id = await startRun();
    const answer = await event(id, { type: "idle", at: T0 + 5 * minute, block: 1, ...fields });
    expect(answer.status).toBe(422);
    expect(answer.body.message).toBe("An idle report needs its length in seconds.");
  });

  it("are kept on the stopped session as its idle seconds", async () => {
    const id = await startRun();
    await event(id, { type: "idle", at: T0 + 20 * minute, block: 1, seconds: 600 });
    const stopped = await event(id, { type: "stop", at: T0 + 22 * minute });
    expect(stopped.body.data).toMatchObject({ status: "tracked", idle_seconds: 600, focus_seconds: 22 * 60 });
    const late = await event(id, { type: "idle", at: T0 + 23 * minute, block: 1, seconds: 120 });
    expect(late.status).toBe(409);
  });
});
