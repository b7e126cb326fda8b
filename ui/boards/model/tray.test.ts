import { formatDay } from "../../core/cache/time.ts";
import type { SprintCard } from "../../core/hub/records.ts";
import {
  chooseWalk,
  dateOrderProblem,
  labelProblem,
  readAllotted,
  readTypedDate,
  runningTray,
  sprintCardState,
  sprintWalkPlace,
  tickChecklistLine,
  timeRow,
  walkChoices,
  walkPlace,
  type CardRef,
  type ReadTyped,
  type RunningTray,
  type TimeEntry,
  type TimeRow,
} from "./index.ts";
import { formatClock, formatDuration } from "../../sessions/model/format.ts";

describe("tickChecklistLine", () => {
  const text = ["Steps", "- [ ] call", "- [ ] call", "  * [x] send", "3. [X] pay", "4) [ ] file", "[ ] loose", "- [] broken"].join("\n");
  it.each<[string, number, boolean, string | null]>([
    ["ticks the first of two identical lines only", 2, true, "- [x] call"],
    ["ticks the second of two identical lines only", 3, true, "- [x] call"],
    ["clears an indented star item", 4, false, "  * [ ] send"],
    ["clears a numbered item with a capital X", 5, false, "3. [ ] pay"],
    ["ticks a numbered item with a bracket", 6, true, "4) [x] file"],
    ["leaves a box that is not a list item", 7, true, null],
    ["leaves a malformed box", 8, true, null],
    ["leaves a heading line", 1, true, null],
    ["leaves a line past the end", 99, true, null],
  ])("%s", (_name, line, checked, newLine) => {
    const out = tickChecklistLine(text, line, checked);
    if (newLine === null) {
      expect(out).toBeNull();
      return;
    }
    const lines = text.split("\n");
    lines[line - 1] = newLine;
    expect(out).toBe(lines.join("\n"));
  });
});

describe("walking the tray", () => {
  const ref = (id: string): CardRef => ({ connection_id: "1", board_id: "b", task_id: id });
  const sprintCard = (id: string, state: SprintCard["state"]): SprintCard => ({
    connection_id: "1",
    board_id: "b",
    board_name: "B",
    task_id: id,
    task_title: id,
    allotted_minutes: null,
    state,
  });
  const sprint = [sprintCard("a", "done"), sprintCard("b", "on"), sprintCard("c", "waiting"), sprintCard("d", "done"), sprintCard("e", "skipped")];
  const queue = { kind: "queue" as const, name: "Your queue", refs: [ref("q1"), ref("c")] };

  it.each<[string, Parameters<typeof chooseWalk>[0], string, ReturnType<typeof chooseWalk>]>([
    ["the stored sprint when the card is in it", { kind: "sprint" }, "c", "sprint"],
    ["the column when the stored sprint lacks the card", { kind: "sprint" }, "q1", "column"],
    ["the stored queue when the card is in its refs", queue, "c", "queue"],
    ["the sprint when the stored queue lacks the card", queue, "b", "sprint"],
    ["the stored column", { kind: "column" }, "c", "column"],
    ["the sprint with nothing stored", null, "e", "sprint"],
    ["the column with nothing stored and no sprint card", null, "zz", "column"],
  ])("%s", (_name, stored, id, kind) => {
    expect(chooseWalk(stored, ref(id), sprint, queue)).toBe(kind);
  });

  it("takes a queue walk handed over without its list as holding nothing", () => {
    expect(chooseWalk({ kind: "queue", name: "Your queue" } as never, ref("c"), [], { kind: "queue", name: "Your queue" } as never)).toBe("column");
  });

  it.each<[string, string, typeof queue | null, string[]]>([
    ["the sprint, the queue and the column for a card in all three", "c", queue, ["sprint:Sprint", "queue:Your queue", "column:To do"]],
    ["the queue and the column for a card outside the sprint", "q1", queue, ["queue:Your queue", "column:To do"]],
    ["the sprint and the column when the tray came from no queue", "b", null, ["sprint:Sprint", "column:To do"]],
    ["only the column for a card in neither", "zz", queue, ["column:To do"]],
  ])("offers %s", (_name, id, from, expected) => {
    expect(walkChoices(ref(id), sprint, from, "To do").map((c) => `${c.kind}:${c.name}`)).toEqual(expected);
  });

  it("has no next card after the last card of a column", () => {
    const column = ["x", "y", "z"];
    expect(walkPlace(column, (i) => i === "z")).toEqual({ index: 3, total: 3, previous: "y", next: null });
    expect(walkPlace(column, (i) => i === "x")).toEqual({ index: 1, total: 3, previous: null, next: "y" });
  });

  it("skips finished sprint cards when stepping", () => {
    const place = sprintWalkPlace(sprint, ref("c"));
    expect([place.index, place.total, place.previous?.task_id, place.next?.task_id]).toEqual([3, 5, "b", "e"]);
    expect(sprintWalkPlace(sprint, ref("b")).previous).toBeNull();
  });

  it.each<[string, string, string | null, SprintCard[], ReturnType<typeof sprintCardState>]>([
    ["the running card", "c", "c", sprint, "running"],
    ["no sprint card is on", "c", null, [sprintCard("c", "waiting")], "start"],
    ["the card that is on", "b", null, sprint, "backToCurrent"],
    ["a waiting card while the card on runs", "c", "b", sprint, "skipTo"],
    ["a skipped card while the card on is not running", "e", null, sprint, "backTo"],
    ["a card outside the sprint while the card on runs", "zz", "b", sprint, "startPauses"],
    ["a card outside the sprint while nothing runs", "zz", null, sprint, "start"],
  ])("sprint state of %s", (_name, id, running, cards, state) => {
    expect(sprintCardState(ref(id), cards, running ? ref(running) : null)).toBe(state);
  });
});

describe("typed dates", () => {
  const zone = "Europe/Berlin";
  const now = Date.parse("2026-03-10T09:00:00Z"); // Tue 10 Mar, 10:00 in Berlin
  // A tiny reader for the table: "fri" → next Friday at midnight, "9am" → 09:00 today,
  // "fri 9am" → both, "5 oct" → that day of the reading year; "mar 1" → the next 1 March after `at`.
  const read: ReadTyped = (text, at) => {
    const t = text.trim().toLowerCase();
    const base = new Date(at);
    const day = (y: number, m: number, d: number, h = 0) => Date.UTC(y, m - 1, d, h - 1);
    if (t === "fri") return { at: day(2026, 3, 13), hasDay: true, hasTime: false };
    if (t === "9am") return { at: day(2026, 3, 10, 9), hasDay: false, hasTime: true };
    if (t === "fri 9am") return { at: day(2026, 3, 13, 9), hasDay: true, hasTime: true };
    if (t === "in a month") return { at: at + 30 * 86_400_000, hasDay: true, hasTime: false };
    if (t === "mar 1") return { at: day(base.getUTCFullYear() + (base.getUTCMonth() >= 2 ? 1 : 0), 3, 1), hasDay: true, hasTime: false };
    return null;
  };
  const berlin = (iso: string) => new Date(Date.parse(iso)).toISOString();

  it.each<[string, string, boolean, { at: string; timed: boolean } | null, number | null, object | null]>([
    ["a day in a field without times", "fri", false, null, null, { value: { at: berlin("2026-03-12T23:00:00Z"), timed: false }, hint: null }],
    [
      "a time in a field without times keeps the day only",
      "fri 9am",
      false,
      null,
      null,
      { value: { at: berlin("2026-03-12T23:00:00Z"), timed: false }, hint: "day only here, time left off" },
    ],
    [
      "a time alone keeps the value's day",
      "9am",
      true,
      { at: "2026-03-20T16:00:00Z", timed: true },
      null,
      { value: { at: berlin("2026-03-20T08:00:00Z"), timed: true }, hint: "keeps Fri 20 Mar" },
    ],
    [
      "a day alone keeps a timed value's time",
      "fri",
      true,
      { at: "2026-03-20T16:30:00Z", timed: true },
      null,
      { value: { at: berlin("2026-03-13T16:30:00Z"), timed: true }, hint: "keeps 17:30" },
    ],
    ["a day and time in a timed field", "fri 9am", true, null, null, { value: { at: berlin("2026-03-13T08:00:00Z"), timed: true }, hint: null }],
    [
      "the later reading wins within 180 days",
      "in a month",
      false,
      null,
      Date.parse("2026-06-01T10:00:00Z"),
      { value: { at: berlin("2026-06-30T22:00:00Z"), timed: false } },
    ],
    [
      "the later reading loses beyond 180 days",
      "mar 1",
      false,
      null,
      Date.parse("2027-04-10T00:00:00Z"),
      { value: { at: berlin("2027-02-28T23:00:00Z"), timed: false } },
    ],
    [
      "an earlier read-from time is ignored",
      "in a month",
      false,
      null,
      Date.parse("2025-01-01T00:00:00Z"),
      { value: { at: berlin("2026-04-08T22:00:00Z"), timed: false } },
    ],
    ["text that reads as nothing", "blorp", true, null, null, null],
  ])("%s", (_name, text, timed, current, readFrom, expected) => {
    const reading = readTypedDate(text, { read, now, readFrom, timed, current, zone });
    if (expected === null) expect(reading).toBeNull();
    else expect(reading).toMatchObject(expected);
  });

  it.each<[string, "start" | "due", { at: string; timed: boolean }, { at: string; timed: boolean }, string | null]>([
    [
      "a start after the due day",
      "start",
      { at: "2026-03-20T23:00:00Z", timed: false },
      { at: "2026-03-18T23:00:00Z", timed: false },
      "That is after the due date (Thu 19 Mar). Give the start an earlier day or time, or change the due date first.",
    ],
    [
      "a due time before a timed start",
      "due",
      { at: "2026-03-19T08:00:00Z", timed: true },
      { at: "2026-03-19T13:30:00Z", timed: true },
      "That is before the start (Thu 19 Mar, 14:30). Give the due date a later day or time, or change the start first.",
    ],
    [
      "a start next year shows the year",
      "due",
      { at: "2026-03-19T08:00:00Z", timed: false },
      { at: "2027-01-04T23:00:00Z", timed: false },
      "That is before the start (Tue 5 Jan 2027). Give the due date a later day or time, or change the start first.",
    ],
    ["the same day is in order", "start", { at: "2026-03-19T10:00:00Z", timed: true }, { at: "2026-03-18T23:00:00Z", timed: false }, null],
    ["no other date", "start", { at: "2026-03-19T10:00:00Z", timed: true }, null as never, null],
  ])("%s", (_name, which, value, other, problem) => {
    expect(dateOrderProblem(which, value, other, zone, now)).toBe(problem);
  });

  it("formats a day for the user's zone", () => {
    expect(formatDay("2026-10-05T12:00:00Z", true, zone, now)).toBe("Mon 5 Oct, 14:00");
  });
});

describe("small field rules", () => {
  it.each([
    ["", null],
    [" 45 ", 45],
    ["1440", 1440],
    ["0", undefined],
    ["1441", undefined],
    ["1.5", undefined],
    ["ten", undefined],
  ])("allotted %j reads %j", (text, value) => {
    expect(readAllotted(text)).toBe(value);
  });

  const limits = { maxLength: 24, max: 3 };
  it.each([
    ["x".repeat(25), ["a"], "24 characters at most."],
    ["Urgent", ["Urgent"], "“Urgent” is already on this task."],
    ["urgent", ["Urgent"], null],
    ["new", ["a", "b", "c"], "3 labels at most."],
  ])("label %j on %j", (label, labels, problem) => {
    expect(labelProblem(label, labels, limits)).toBe(problem);
  });
});

describe("a session in the task's time", () => {
  const T = Date.UTC(2026, 5, 1, 12, 0, 0);
  const min = 60_000;
  const tap = { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, flow_break_ratio: 0, changeover: "tap" as const };
  const row = (over: Partial<TimeEntry>) =>
    timeRow({ id: 1, status: "unbilled", mode: "pomodoro", started_at: T - 60 * min, ...over }, T, formatDuration, formatClock);
  const runningFrom = (mode: string, events: { type: string; at: number }[], rhythm: typeof tap | null = null, work = 25) =>
    row({ status: "running", mode, events, work_minutes: work, rhythm });

  it.each<[string, Partial<TimeEntry>, Partial<TimeRow>]>([
    [
      "billed on an invoice, idle time taken out",
      {
        status: "billed",
        billing: { invoice_id: "INV-7" },
        focus_seconds: 1500,
        overtime_seconds: 60,
        interruptions: [{}, {}],
        idle_seconds: 300,
        idle_decision: "removed",
      },
      {
        icon: "pomodoro",
        workMs: 1_560_000,
        interruptions: 2,
        badge: "Billed #INV-7",
        money: true,
        idle: "Computer idle for 5 min of this entry (removed from the time)",
        line: null,
      },
    ],
    [
      "billed with no invoice yet, idle kept",
      { status: "billed", idle_seconds: 90, idle_decision: "kept" },
      { badge: "Billed", idle: "Computer idle for 2 min of this entry (kept)" },
    ],
    ["unbilled, idle not decided", { status: "unbilled", idle_seconds: 61 }, { badge: "Unbilled", money: true, idle: "Computer idle for 1 min of this entry" }],
    ["time only, under a minute idle", { status: "tracked", idle_seconds: 20 }, { badge: "Time only", money: false, idle: null }],
    ["billable time only", { status: "tracked", billable_minutes: 30 }, { money: true }],
    ["earlier in the run", { status: "parked", mode: "allotted" }, { badge: "In this run", icon: "allotted" }],
    ["discarded", { status: "discarded", mode: "open" }, { badge: "discarded", icon: "open" }],
    ["travel", { status: "tracked", mode: "open", kind: "travel" }, { icon: "travel" }],
  ])("%s", (_name, entry, expected) => {
    expect(row(entry)).toMatchObject(expected);
  });

  it.each<[string, () => TimeRow, string | null]>([
    ["a pomodoro block under way", () => runningFrom("pomodoro", [{ type: "start", at: T - 10 * min }]), "10m on this card · block 1, 15:00 left"],
    ["a pomodoro at its bell", () => runningFrom("pomodoro", [{ type: "start", at: T - 30 * min }]), "25m on this card · block 1, done"],
    [
      "a pomodoro's overtime",
      () =>
        runningFrom("pomodoro", [
          { type: "start", at: T - 30 * min },
          { type: "overtime", at: T - 4 * min },
        ]),
      "30m on this card · block 1, 05:00 over",
    ],
    ["an allotment under way", () => runningFrom("allotted", [{ type: "start", at: T - 20 * min }], null, 45), "20m on this card · 25:00 left"],
    ["an allotment run over", () => runningFrom("allotted", [{ type: "start", at: T - 50 * min }], null, 45), "50m on this card · 05:00 over"],
    [
      "a rhythm's break",
      () =>
        runningFrom(
          "pomodoro",
          [
            { type: "start", at: T - 27 * min },
            { type: "break", at: T - 2 * min },
          ],
          tap,
        ),
      "25m on this card · on a break",
    ],
    ["an open timer: no line", () => runningFrom("open", [{ type: "start", at: T - 20 * min }]), null],
    [
      "a parked session: no line",
      () =>
        runningFrom("pomodoro", [
          { type: "start", at: T - 20 * min },
          { type: "park", at: T - 5 * min },
        ]),
      null,
    ],
  ])("the running line of %s", (_name, make, line) => {
    const r = make();
    expect([r.badge, r.line]).toEqual(["Running", line]);
  });
});

describe("the running task's controls in the tray", () => {
  const timer = (over: Partial<Parameters<typeof runningTray>[0]>): Parameters<typeof runningTray>[0] => ({
    phase: "focus",
    mode: "pomodoro",
    activeMs: 0,
    remainingMs: 0,
    overtimeMs: 0,
    blockOvertimeMs: 0,
    rhythm: null,
    ...over,
  });
  const rhythm = { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, flow_break_ratio: 5, changeover: "tap" as const };
  it.each<[string, Parameters<typeof runningTray>[0], RunningTray]>([
    [
      "a pomodoro block: what is left of it",
      timer({ remainingMs: 24 * 60_000 }),
      { live: true, main: "interruption", clock: "24:00 left", clockTitle: "Go to the timer (24:00 left in this block)" },
    ],
    [
      "an allotment: what is left of it",
      timer({ mode: "allotted", remainingMs: 90_000 }),
      { live: true, main: "interruption", clock: "01:30 left", clockTitle: "Go to the timer (01:30 left in this allotment)" },
    ],
    [
      "an open timer: its active time",
      timer({ mode: "open", activeMs: 125_000, remainingMs: 0 }),
      { live: true, main: "interruption", clock: "02:05", clockTitle: "Go to the timer" },
    ],
    [
      "overtime of a run's block: the block's time over",
      timer({ phase: "overtime", rhythm, overtimeMs: 600_000, blockOvertimeMs: 60_000 }),
      { live: true, main: "interruption", clock: "01:00 over", clockTitle: "Go to the timer" },
    ],
    [
      "overtime without a run: all the time over",
      timer({ phase: "overtime", mode: "allotted", overtimeMs: 600_000 }),
      { live: true, main: "interruption", clock: "10:00 over", clockTitle: "Go to the timer" },
    ],
    [
      "paused: Resume and no clock",
      timer({ phase: "paused", remainingMs: 60_000 }),
      { live: true, main: "resume", clock: "Paused", clockTitle: "Go to the timer" },
    ],
    ["at the bell: only the way to the timer", timer({ phase: "bell" }), { live: false }],
    ["on a break: only the way to the timer", timer({ phase: "break" }), { live: false }],
    ["held: only the way to the timer", timer({ phase: "parked" }), { live: false }],
  ])("%s", (_name, state, expected) => {
    expect(runningTray(state, formatClock)).toEqual(expected);
  });
});
