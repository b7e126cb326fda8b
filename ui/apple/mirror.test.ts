// @vitest-environment jsdom
// The calendar mirror on a recording stand-in for the helper and a stand-in hub answer.
import { beforeEach, describe, expect, it } from "vitest";
import type { Task } from "../core/hub/records.ts";
import { AppleError, type AppleEventInput } from "./bridge.ts";
import { calendarDefaults, calendarSettingsStore, clearMirroredEvents, type MirrorRecord } from "./calendarSettings.ts";
import { clearMirror, runCalendarMirror, mirrorDeps } from "./mirror.ts";

const now = new Date(2026, 2, 10, 15, 0).getTime();
const tomorrow = (h: number, mi = 0) => new Date(2026, 2, 11, h, mi).getTime();
const task = (over: Partial<Task & { board_name: string }>): Task & { board_name: string } =>
  ({
    id: "t1",
    connection_id: "c",
    board_id: "b",
    column_id: "todo",
    parent_id: null,
    title: "Write report",
    labels: [],
    assignees: [],
    start_at: new Date(tomorrow(10)).toISOString(),
    due_at: null,
    allotted_minutes: 45,
    board_name: "Studio",
    ...over,
  }) as Task & { board_name: string };

type Call = [string, unknown];
let calls: Call[];
let tasks: Task[];
let answer: { boards: string[]; complete: boolean };
let failWith: Partial<Record<"create" | "update" | "remove", AppleError>>;
let hubFails: boolean;
let made = 0;

const mirrored = () => calendarSettingsStore.getState().mirrored;
const helperCalls = () => calls.filter(([k]) => k !== "starting");

beforeEach(() => {
  localStorage.clear();
  calendarSettingsStore.setState({ ...calendarDefaults, enabled: true, mirror: true, mirrorCalendarId: "cal-default", mirrorBoards: { "c:b": "default" } });
  calls = [];
  tasks = [task({})];
  answer = { boards: ["c:b"], complete: true };
  failWith = {};
  hubFails = false;
  made = 0;
  const step = (kind: "create" | "update" | "remove") => async (input: unknown) => {
    calls.push([kind, input]);
    if (failWith[kind]) throw failWith[kind];
    if (kind === "create") return { event_id: `ev${++made}` };
    if (kind === "update") return { event_id: (input as AppleEventInput).event_id };
    return { deleted: true };
  };
  mirrorDeps.set({
    inShell: () => true,
    now: () => now,
    starting: async (from, to) => {
      calls.push(["starting", [from, to]]);
      if (hubFails) throw new Error("hub down");
      return { data: tasks, ...answer };
    },
    create: step("create") as never,
    update: step("update") as never,
    remove: step("remove") as never,
  });
});

describe("runCalendarMirror", () => {
  it("makes a task starting tomorrow at 10:00 with 45 minutes an event 10:00–10:45 in the default calendar, over a week's window", async () => {
    await runCalendarMirror();
    expect(calls[0]).toEqual(["starting", [new Date(2026, 2, 10).toISOString(), new Date(new Date(2026, 2, 10).getTime() + 7 * 86_400_000).toISOString()]]);
    expect(helperCalls()).toEqual([
      ["create", { calendar_id: "cal-default", title: "Write report", notes: "From Vantle · Studio", start_at: tomorrow(10), end_at: tomorrow(10, 45) }],
    ]);
    expect(mirrored()["c:b:t1"]).toMatchObject({ calendar_id: "cal-default", event_id: "ev1", end_at: tomorrow(10, 45) });
  });

  it.each([
    ["no allotted minutes ends it after 30 minutes", { allotted_minutes: null }, { end_at: tomorrow(10, 30) }],
    ["a URL goes on a second line of the notes", { url: "https://x.example/t1" }, { notes: "From Vantle · Studio\nhttps://x.example/t1" }],
  ])("%s", async (_what, over, expected) => {
    tasks = [task(over)];
    await runCalendarMirror();
    expect(helperCalls()[0][1]).toMatchObject(expected);
  });

  it.each([
    ["a board set to none", { mirrorBoards: { "c:b": "none" } }, {}],
    ["a board without an entry", { mirrorBoards: {} }, {}],
    ["a task without a start", {}, { start_at: null }],
    ["a start that is not a time", {}, { start_at: "soon" }],
  ])("leaves out %s", async (_what, settings, over) => {
    calendarSettingsStore.setState(settings);
    tasks = [task(over)];
    await runCalendarMirror();
    expect(helperCalls()).toEqual([]);
  });

  it("never mirrors a task made from a calendar event back", async () => {
    calendarSettingsStore.getState().noteEventCard("c:b:t1");
    await runCalendarMirror();
    expect(helperCalls()).toEqual([]);
  });

  it("does nothing outside the desktop shell or with the mirror off", async () => {
    mirrorDeps.set({ inShell: () => false, starting: async () => ({ data: tasks }) });
    await runCalendarMirror();
    calendarSettingsStore.setState({ mirror: false });
    mirrorDeps.set({
      inShell: () => true,
      starting: async () => {
        calls.push(["starting", null]);
        return { data: tasks };
      },
    });
    await runCalendarMirror();
    expect(calls).toEqual([]);
  });

  it("runs no helper when nothing changed, and updates the same event when the task moves", async () => {
    await runCalendarMirror();
    calls = [];
    await runCalendarMirror();
    expect(helperCalls()).toEqual([]);
    tasks = [task({ start_at: new Date(tomorrow(11)).toISOString() })];
    await runCalendarMirror();
    expect(helperCalls()).toEqual([
      ["update", { event_id: "ev1", title: "Write report", notes: "From Vantle · Studio", start_at: tomorrow(11), end_at: tomorrow(11, 45) }],
    ]);
    expect(mirrored()["c:b:t1"]).toMatchObject({ event_id: "ev1", start_at: tomorrow(11) });
  });

  it("makes an event the user deleted again when its task changes", async () => {
    await runCalendarMirror();
    failWith.update = new AppleError("not_found", "That event is no longer in Calendar.");
    tasks = [task({ title: "Write the report" })];
    calls = [];
    await runCalendarMirror();
    expect(helperCalls().map(([k]) => k)).toEqual(["update", "create"]);
    expect(mirrored()["c:b:t1"]).toMatchObject({ event_id: "ev2", title: "Write the report" });
  });

  it("keeps the record and makes no second event when an update fails otherwise", async () => {
    await runCalendarMirror();
    failWith.update = new AppleError("failed", "Calendar did not answer.");
    tasks = [task({ title: "Changed" })];
    calls = [];
    await runCalendarMirror();
    expect(helperCalls().map(([k]) => k)).toEqual(["update"]);
    expect(mirrored()["c:b:t1"]).toMatchObject({ event_id: "ev1", title: "Write report" });
    // The next pass tries the update again.
    delete failWith.update;
    calls = [];
    await runCalendarMirror();
    expect(helperCalls()).toEqual([["update", expect.objectContaining({ event_id: "ev1", title: "Changed" })]]);
  });

  it("moves the event when its board's calendar changes: delete, then create in the new one", async () => {
    await runCalendarMirror();
    calendarSettingsStore.getState().setMirrorBoard("c:b", "cal-other");
    calls = [];
    await runCalendarMirror();
    expect(helperCalls()).toEqual([
      ["remove", "ev1"],
      ["create", expect.objectContaining({ calendar_id: "cal-other" })],
    ]);
    expect(mirrored()["c:b:t1"]).toMatchObject({ calendar_id: "cal-other", event_id: "ev2" });
  });

  it.each([
    ["gone already", "not_found", ["remove", "create"], "ev2"],
    ["refused", "permission", ["remove"], "ev1"],
  ] as const)("with the calendar changed and the old event %s", async (_what, code, steps, kept) => {
    await runCalendarMirror();
    calendarSettingsStore.getState().setMirrorBoard("c:b", "cal-other");
    failWith.remove = new AppleError(code, "x");
    calls = [];
    await runCalendarMirror();
    expect(helperCalls().map(([k]) => k)).toEqual(steps);
    expect(mirrored()["c:b:t1"].event_id).toBe(kept);
  });

  it("deletes a board's events once the hub reports it covered and complete", async () => {
    await runCalendarMirror();
    calendarSettingsStore.getState().setMirrorBoard("c:b", "none");
    answer = { boards: ["c:b"], complete: false };
    calls = [];
    await runCalendarMirror();
    expect(helperCalls()).toEqual([]);
    expect(mirrored()["c:b:t1"]).toBeDefined();
    answer = { boards: ["c:other"], complete: true };
    await runCalendarMirror();
    expect(helperCalls()).toEqual([]);
    answer = { boards: ["c:b"], complete: true };
    failWith.remove = new AppleError("failed", "x");
    await runCalendarMirror();
    expect(mirrored()["c:b:t1"]).toBeDefined();
    delete failWith.remove;
    await runCalendarMirror();
    expect(helperCalls()).toEqual([
      ["remove", "ev1"],
      ["remove", "ev1"],
    ]);
    expect(mirrored()).toEqual({});
  });

  it("forgets a past record without touching its event", async () => {
    const past: MirrorRecord = { calendar_id: "cal-default", title: "Old", notes: "", start_at: now - 86_400_000, end_at: now - 84_600_000, event_id: "old" };
    calendarSettingsStore.setState({ mirrored: { "c:b:old": past } });
    tasks = [];
    await runCalendarMirror();
    expect(helperCalls()).toEqual([]);
    expect(mirrored()).toEqual({});
  });

  it("skips the pass when the hub fails, and runs one pass at a time", async () => {
    hubFails = true;
    await runCalendarMirror();
    expect(helperCalls()).toEqual([]);
    hubFails = false;
    await Promise.all([runCalendarMirror(), runCalendarMirror()]);
    expect(calls.filter(([k]) => k === "starting")).toHaveLength(2); // the failed pass and one of the two
    expect(helperCalls()).toHaveLength(1);
  });
});

describe("switching the mirror off", () => {
  it("keeps a record whose delete failed for the timer to try again, and forgets deleted or gone ones", async () => {
    const record = (event_id: string): MirrorRecord => ({ calendar_id: "c", title: "t", notes: "", start_at: tomorrow(9), end_at: tomorrow(10), event_id });
    calendarSettingsStore.setState({ mirror: false, mirrored: { "c:b:1": record("ok"), "c:b:2": record("busy"), "c:b:3": record("gone") } });
    await clearMirroredEvents(async (id) => {
      if (id === "busy") throw new AppleError("failed", "Calendar did not answer.");
      if (id === "gone") throw new AppleError("not_found", "No such event.");
    }, now);
    expect(Object.keys(mirrored())).toEqual(["c:b:2"]);
    await clearMirror();
    expect(helperCalls()).toEqual([["remove", "busy"]]);
    expect(mirrored()).toEqual({});
  });
});
