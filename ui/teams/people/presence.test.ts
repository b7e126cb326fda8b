// The presence clock's next tick, the glow map and the realtime patch.
import { beforeEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { PresenceRow, Session } from "../../core/hub/records.ts";
import { patchPresence } from "../../core/spaces/livePresence.ts";
import { buildGlows, nextPresenceWake } from "./presence.ts";

const now = 1_700_000_000_000;
const row = (user_id: number, extra: Partial<PresenceRow> = {}): PresenceRow => ({
  user_id,
  name: `Member ${user_id}`,
  colour: null,
  state: "idle",
  session: null,
  break_until: null,
  last_active_at: null,
  ...extra,
});
const session = (events: Session["events"], extra: Partial<Session> = {}) =>
  ({ id: 1, mode: "pomodoro", work_minutes: 25, rhythm: null, events, board_id: "b", task_id: "t", ...extra }) as unknown as Session;

describe("nextPresenceWake", () => {
  it.each([
    ["a break ending in 10 s ticks 50 ms after it", [row(1, { break_until: now + 10_000 })], 10_050],
    ["a break ending far off waits at most a minute", [row(1, { break_until: now + 3_600_000 })], 60_000],
    ["a bell due in 100 ms waits at least 250 ms", [row(1, { session: session([{ type: "start", at: now - 25 * 60_000 + 100 }]) })], 250],
    ["a block with 5 minutes left still ticks within a minute", [row(1, { session: session([{ type: "start", at: now - 20 * 60_000 }]) })], 60_000],
    ["nobody working waits a minute", [row(1), row(2, { break_until: now - 5 })], 60_000],
  ])("%s", (_name, rows, wait) => {
    expect(nextPresenceWake(rows, now)).toBe(wait);
  });

  it("takes the earliest change among the rows", () => {
    const rows = [row(1, { break_until: now + 30_000 }), row(2, { session: session([{ type: "start", at: now - 25 * 60_000 + 5_000 }]) })];
    expect(nextPresenceWake(rows, now)).toBe(5_050);
  });
});

describe("buildGlows", () => {
  const working = (id: number, events: Session["events"], task = "t") => row(id, { session: session(events, { task_id: task }) });

  it("lists members by task card in user id order, skipping idle ones", () => {
    const glows = buildGlows(
      [
        working(3, [
          { type: "start", at: now - 1000 },
          { type: "pause", at: now - 500 },
        ]),
        working(1, [{ type: "start", at: now - 1000 }]),
        row(2, { session: session([{ type: "start", at: now - 1000 }], { task_id: null }) }),
        row(4),
      ],
      now,
    );
    expect(Object.keys(glows)).toEqual(["b:t"]);
    expect(glows["b:t"].map((m) => [m.user_id, m.glow, m.initials])).toEqual([
      [1, "on", "M1"],
      [3, "paused", "M3"],
    ]);
  });

  it("keeps a card's old list when nothing about it changed", () => {
    const rows = [working(1, [{ type: "start", at: now - 1000 }])];
    const first = buildGlows(rows, now);
    const second = buildGlows(rows, now + 1000, first);
    expect(second["b:t"]).toBe(first["b:t"]);
    const renamed = buildGlows([{ ...rows[0], name: "Someone else" }], now + 2000, second);
    expect(renamed["b:t"]).not.toBe(first["b:t"]);
  });
});

describe("patchPresence", () => {
  beforeEach(() => queryClient.clear());

  it("replaces the member's row in the cached presence and sorts again", () => {
    queryClient.setQueryData(queryKeys.presence(7), [row(1, { state: "break", break_until: now + 1000 }), row(2)]);
    patchPresence({ ...row(2, { state: "focus" }), workspace_id: 7 });
    expect(queryClient.getQueryData<PresenceRow[]>(queryKeys.presence(7))!.map((r) => [r.user_id, r.state])).toEqual([
      [2, "focus"],
      [1, "break"],
    ]);
  });

  it("leaves a presence that is not cached alone", () => {
    patchPresence({ ...row(2), workspace_id: 8 });
    expect(queryClient.getQueryData(queryKeys.presence(8))).toBeUndefined();
  });
});
