import { describe, expect, it } from "vitest";
import type { Session } from "../../core/hub/records.ts";
import { idleNote, sumByCurrency } from "./billing.ts";
import {
  clientGroups,
  insertByStart,
  insertIntoList,
  isSelectable,
  moveKey,
  removeFromList,
  rowMark,
  sendableSelection,
  unbilledSkeleton,
  undoableIds,
} from "./ledger.ts";

const H = 3_600_000;
const T = Date.UTC(2025, 3, 28, 9);
const acme = { connection_id: "7", client_id: 1, client_name: "Acme" };
const globex = { connection_id: "7", client_id: 2, client_name: "Globex" };
const other = { connection_id: "8", client_id: 1, client_name: "acme ltd" };

function s(id: number, extra: Partial<Session> = {}): Session {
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
    status: "unbilled",
    private: false,
    started_at: T + id * H,
    ended_at: T + id * H + 1800_000,
    focus_seconds: 1800,
    overtime_seconds: 0,
    billable_minutes: 30,
    amount: 30,
    currency: "GBP",
    billing: acme,
    idle_seconds: 0,
    idle_decision: null,
    ...extra,
  };
}

describe("clientGroups", () => {
  it.each([
    [
      "linked groups first, then by title in the locale's order",
      [s(1, { billing: null }), s(2, { billing: globex }), s(3, { billing: other }), s(4), s(5, { billing: acme })],
      [
        ["7:1", "Acme", [4, 5]],
        ["8:1", "acme ltd", [3]],
        ["7:2", "Globex", [2]],
        ["none", "Not linked", [1]],
      ],
    ],
    ["one group for the same client of one billing connection", [s(1), s(2)], [["7:1", "Acme", [1, 2]]]],
    [
      'time on boards whose prices are kept from the user in a group of its own, not under "Not linked"',
      [s(1, { billing: null }), s(2, { billing: null, amount: null, prices_hidden: true }), s(3), s(4, { billing: null, amount: null, prices_hidden: true })],
      [
        ["7:1", "Acme", [3]],
        ["none", "Not linked", [1]],
        ["hidden", "Prices kept by the space’s owner", [2, 4]],
      ],
    ],
    ["nothing", [], []],
  ])("%s", (_name, sessions, expected) => {
    const groups = clientGroups(sessions, "en-GB");
    expect(groups.map((g) => [g.key, g.title, g.sessions.map((x) => x.id)])).toEqual(expected);
    expect(groups.map((g) => g.linked)).toEqual(expected.map(([key]) => key !== "none" && key !== "hidden"));
    expect(groups.map((g) => g.hidden)).toEqual(expected.map(([key]) => key === "hidden"));
  });

  it('sums a group of two currencies as both, joined by " + "', () => {
    const [group] = clientGroups([s(1, { amount: 30, currency: "GBP" }), s(2, { amount: 12.5, currency: "EUR" }), s(3, { amount: 10, currency: "GBP" })]);
    expect(sumByCurrency(group!.sessions, "en-GB")).toBe("£40.00 + €12.50");
  });
});

describe("isSelectable and the row's mark", () => {
  it.each([
    ["linked with minutes", s(1), true, "select"],
    ["40 seconds on a linked board", s(1, { focus_seconds: 40, billable_minutes: 0, amount: 0 }), false, "under_minute"],
    ["idle time waiting for a decision", s(1, { idle_seconds: 300 }), false, "idle"],
    ["idle time removed", s(1, { idle_seconds: 300, idle_decision: "removed" }), true, "select"],
    ["no billing", s(1, { billing: null }), false, "not_linked"],
    ["no billing and idle waiting", s(1, { billing: null, idle_seconds: 300 }), false, "not_linked"],
    ["on a board whose prices are kept from the user", s(1, { billing: null, amount: null, prices_hidden: true }), false, "prices_hidden"],
  ])("%s", (_name, session, selectable, mark) => {
    expect(isSelectable(session)).toBe(selectable);
    expect(rowMark(session)).toBe(mark);
  });
});

describe("the unbilled list's skeleton", () => {
  const base = { loading: false, empty: true, error: false, settled: true, writeKeys: [] as string[] };
  it.each([
    ["loading", { loading: true }, true],
    ["empty before the first fetch settled", { settled: false }, true],
    ["empty while a move into unbilled runs", { writeKeys: ["session:4", "move:unbilled:4"] }, true],
    ["empty while only a move out runs", { writeKeys: ["move:tracked:4"] }, false],
    ["empty and settled", {}, false],
    ["empty with an error", { error: true, settled: false }, false],
    ["full while a move runs", { empty: false, writeKeys: ["move:unbilled:4"] }, false],
  ])("%s", (_name, over, expected) => {
    expect(unbilledSkeleton({ ...base, ...over })).toBe(expected);
  });
});

describe("sendableSelection", () => {
  it("keeps only ids still listed and selectable, in selection order", () => {
    const listed = [s(1), s(2, { idle_seconds: 120 }), s(3), s(4, { billing: null })];
    expect(sendableSelection([3, 9, 2, 1, 4], listed)).toEqual([3, 1]);
  });
});

describe("moveKey", () => {
  it.each([
    ["tracked", [12, 3], "move:tracked:3,12"],
    ["unbilled", [5], "move:unbilled:5"],
    ["unbilled", [100, 20, 3], "move:unbilled:3,20,100"],
  ] as const)("to %s with %j", (to, ids, key) => {
    expect(moveKey(to, ids)).toBe(key);
  });
});

describe("insertByStart", () => {
  const at = (id: number, hours: number) => s(id, { started_at: T + hours * H });
  const ids = (list: unknown) => (list as Session[]).map((x) => x.id);
  it.each([
    ["newest first: before the first that started earlier", [at(1, 5), at(2, 3), at(3, 1)], [at(9, 2)], [1, 2, 9, 3]],
    ["newest first: at the top", [at(1, 5), at(2, 3)], [at(9, 8)], [9, 1, 2]],
    ["newest first: at the end", [at(1, 5), at(2, 3)], [at(9, 0)], [1, 2, 9]],
    ["oldest first: before the first that started later", [at(1, 1), at(2, 3), at(3, 5)], [at(9, 4)], [1, 2, 9, 3]],
    ["oldest first: at the end", [at(1, 1), at(2, 3)], [at(9, 7)], [1, 2, 9]],
    ["an old copy of the same id is replaced", [at(1, 5), at(9, 4), at(3, 1)], [at(9, 2)], [1, 9, 3]],
    ["a one-entry list counts as newest first, as the hub answers", [at(1, 3)], [at(9, 5)], [9, 1]],
    ["into an empty list, newest first", [], [at(8, 1), at(9, 5)], [9, 8]],
  ])("%s", (_name, list, sessions, expected) => {
    expect(ids(insertByStart(list, sessions))).toEqual(expected);
  });

  it("puts into a day list only the sessions started on its zoned date", () => {
    // 23:30 UTC on 28 April is already 29 April in Berlin.
    const late = s(9, { started_at: Date.UTC(2025, 3, 28, 23, 30) });
    const early = s(8, { started_at: Date.UTC(2025, 3, 28, 8) });
    const list = [s(1, { started_at: Date.UTC(2025, 3, 28, 12) }), s(9, { started_at: Date.UTC(2025, 3, 27, 9) })];
    expect(ids(insertIntoList(["sessions", "tracked", "day", "2025-04-28", "Europe/Berlin"], list, [late, early]))).toEqual([1, 8]);
    expect(ids(insertIntoList(["sessions", "tracked", "day", "2025-04-29", "Europe/Berlin"], [], [late, early]))).toEqual([9]);
    expect(ids(insertIntoList(["sessions", "tracked"], list, [late, early]))).toEqual([9, 1, 8]);
    const rollup = { buckets: [] };
    expect(insertIntoList(["sessions", "tracked", "days", "UTC"], rollup, [late])).toBe(rollup);
  });

  it("removes ids from lists and leaves anything else alone", () => {
    expect(ids(removeFromList([s(1), s(2), s(3)], new Set([2, 9])))).toEqual([1, 3]);
    const list = [s(1)];
    expect(removeFromList(list, new Set([2]))).toBe(list);
    const rollup = { buckets: [] };
    expect(removeFromList(rollup, new Set([1]))).toBe(rollup);
  });
});

describe("undoableIds", () => {
  it("takes the remembered ids whose start falls in the zoned date range", () => {
    const ids = {
      1: Date.UTC(2025, 3, 27, 22, 30), // 28 April in Berlin, 27 in UTC
      2: Date.UTC(2025, 4, 4, 12),
      3: Date.UTC(2025, 4, 4, 22, 30), // 5 May in Berlin
    };
    expect(undoableIds(ids, "2025-04-28", "2025-05-04", "Europe/Berlin")).toEqual([1, 2]);
    expect(undoableIds(ids, "2025-04-28", "2025-05-04", "UTC")).toEqual([2, 3]);
  });
});

describe("idleNote", () => {
  it.each([
    ["no idle time", { status: "unbilled", idle_seconds: 0, idle_decision: null }, null],
    ["a running timer", { status: "running", idle_seconds: 300, idle_decision: null }, null],
    ["a held run", { status: "parked", idle_seconds: 300, idle_decision: null }, null],
    ["a decision waiting", { status: "unbilled", idle_seconds: 300, idle_decision: null }, null],
    ["removed from money", { status: "unbilled", idle_seconds: 290, idle_decision: "removed" }, "Computer idle 5 min · removed"],
    ["kept on billed money", { status: "billed", idle_seconds: 20, idle_decision: "kept" }, "Computer idle 1 min · kept"],
    ["time only", { status: "tracked", idle_seconds: 600, idle_decision: "kept" }, "Computer idle 10 min"],
    ["time only, never decided", { status: "tracked", idle_seconds: 600, idle_decision: null }, "Computer idle 10 min"],
  ] as const)("%s", (_name, session, note) => {
    expect(idleNote(session)).toBe(note);
  });
});
