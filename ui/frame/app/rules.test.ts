// The window table, the compact width, the gate's rule, the pill, the tray following the timer and
// the hub switch.
import { describe, expect, it } from "vitest";
import { gateLabel, gateOpens, gateShare } from "./gate.ts";
import { pillView, ringDash } from "./pill.ts";
import { trayFollow } from "./trayFollow.ts";
import { isCompactWidth, windowKind } from "../../core/app/windows.ts";
import type { Session } from "../../core/hub/records.ts";

describe("windowKind", () => {
  it.each([
    ["", { kind: "main" }],
    ["#quick", { kind: "quick" }],
    ["#mini", { kind: "mini" }],
    ["#team=12", { kind: "team", workspaceId: 12 }],
    ["#team=12a", { kind: "main" }],
    ["#team=", { kind: "main" }],
    ["#team=99999999999999999999", { kind: "main" }],
    ["#Quick", { kind: "main" }],
  ])("%j opens %j", (fragment, kind) => {
    expect(windowKind(fragment)).toEqual(kind);
  });
});

describe("compact width", () => {
  it.each([
    [639, true],
    [640, false],
  ])("%i px is compact: %s", (width, compact) => expect(isCompactWidth(width)).toBe(compact));
});

describe("the loading gate's rule", () => {
  it("opens once the space has settled and every step is done, or once capped", () => {
    expect(gateOpens({ spaceDone: true, done: [true, true, true, true], capped: false })).toBe(true);
    expect(gateOpens({ spaceDone: true, done: [true, false, true, true], capped: false })).toBe(false);
    expect(gateOpens({ spaceDone: true, done: [true, false, false, false], capped: true })).toBe(true);
    expect(gateOpens({ spaceDone: false, done: [false, true, true, true], capped: true })).toBe(false);
  });

  it("fills from 6 % and names the first step not done", () => {
    expect(gateShare([false, false, false, false])).toBe(0.06);
    expect(gateShare([true, true, false, false])).toBe(0.5);
    expect(gateLabel([true, false, false, true])).toBe("Checking your timer…");
    expect(gateLabel([true, true, true, true])).toBe("Almost there…");
  });
});

describe("the timer pill", () => {
  const start = 1_700_000_000_000;
  const session = (events: Session["events"], mode: Session["mode"] = "pomodoro"): Session =>
    ({ id: 1, mode, work_minutes: 25, rhythm: null, events, started_at: start, task_title: "Write", board_id: null }) as unknown as Session;

  it.each([
    ["a running block shows the remaining time", session([{ type: "start", at: start }]), start + 60_000, "24:00", "focus"],
    ["open mode counts up", session([{ type: "start", at: start }], "open"), start + 65_000, "↑ 01:05", "focus"],
    [
      "a pause counts from its start",
      session([
        { type: "start", at: start },
        { type: "pause", at: start + 60_000 },
      ]),
      start + 120_000,
      "Paused 01:00",
      "coral",
    ],
  ])("%s", (_name, running, now, text, tone) => {
    const view = pillView(running, null, now)!;
    expect(view.text).toBe(text);
    expect(view.tone).toBe(tone);
  });

  it("marks a pause of five minutes as long", () => {
    const paused = session([
      { type: "start", at: start },
      { type: "pause", at: start + 1000 },
    ]);
    expect(pillView(paused, null, start + 1000 + 299_000)!.longPause).toBe(false);
    expect(pillView(paused, null, start + 1000 + 300_000)!.longPause).toBe(true);
  });

  it("shows a standalone break until it ends", () => {
    const view = pillView(null, { until: start + 120_000, minutes: 5 }, start);
    expect(view).toMatchObject({ text: "☕ 02:00", tone: "break", title: "Break" });
    expect(view!.progress).toBeCloseTo(0.4);
    expect(pillView(null, { until: start, minutes: 5 }, start)).toBeNull();
  });

  it("draws at least a sliver of ring", () => {
    expect(ringDash(0)).toBe(0.01);
    expect(ringDash(0.5)).toBeCloseTo(28.25);
  });
});

describe("trayFollow", () => {
  const on = (task: string, connection: number | string = 3) =>
    ({ id: 1, connection_id: connection, board_id: "b1", task_id: task, task_title: `Task ${task}` }) as unknown as Session;
  const tray = (task: string, connection: number | string = "3") => ({ connection_id: connection, board_id: "b1", task_id: task, title: `Task ${task}` });
  const ref = (task: string) => ({ connection_id: 3, board_id: "b1", task_id: task });

  it.each([
    ["the timer moves from the tray's task to another", ref("t1"), on("t2"), tray("t1"), tray("t2", 3), ref("t2")],
    ["the timer stays on the tray's task", ref("t1"), on("t1"), tray("t1"), null, ref("t1")],
    ["the tray shows another task than the timer was on", ref("t1"), on("t2"), tray("t9"), null, ref("t2")],
    ["the tray is closed", ref("t1"), on("t2"), null, null, ref("t2")],
    ["the timer starts with nothing before it", null, on("t2"), tray("t1"), null, ref("t2")],
    ["the timer stops while the tray stays on its task", ref("t1"), null, tray("t1"), null, ref("t1")],
    ["the timer stops while the tray shows another task", ref("t1"), null, tray("t9"), null, null],
  ] as const)("%s", (_name, last, running, open, show, kept) => {
    const next = trayFollow(last, running, open);
    expect(next.show).toEqual(show);
    expect(next.last === null ? null : { connection_id: String(next.last.connection_id), board_id: next.last.board_id, task_id: next.last.task_id }).toEqual(
      kept === null ? null : { ...kept, connection_id: String(kept.connection_id) },
    );
  });

  it("follows a stop and a start elsewhere when the tray stayed on the task between them", () => {
    const stopped = trayFollow(ref("t1"), null, tray("t1"));
    expect(trayFollow(stopped.last, on("t2"), tray("t1")).show).toEqual(tray("t2", 3));
    // Opened on that task only after the timer had left it: the tray is the user's, not the timer's.
    const left = trayFollow(ref("t1"), null, null);
    expect(trayFollow(left.last, on("t2"), tray("t1")).show).toBeNull();
  });
});
