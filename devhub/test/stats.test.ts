// The Stats screen's hub side over real HTTP: a week and a span added up by zoned day, hotspots split
// at zoned hour edges, flags and the keys waved away, dashboards, and the refusals of bad input.
import Database from "better-sqlite3";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { offsetAt } from "../src/stats/stats.ts";
import { hubForFile, testHub } from "./helpers.ts";

const hub = await hubForFile();
let token: string;
let native: string;
let board: string;
let other: string;

const call = (method: string, path: string, body?: unknown) => hub.call(method, path, { token, body });
const at = (iso: string) => Date.parse(iso);

async function seed(sessions: Record<string, unknown>[]): Promise<void> {
  const answer = await call("POST", "/__test/sessions", { sessions });
  expect(answer.status).toBe(201);
}
const on = (extra: Record<string, unknown>) => ({
  connection_id: native,
  board_id: board,
  board_name: "Acme",
  task_id: "t1",
  task_title: "Homepage",
  ...extra,
});

beforeEach(async () => {
  ({ token } = await hub.register());
  native = (await call("GET", "/api/connections")).body.data[0].id;
  board = (await call("POST", `/api/connections/${native}/boards`, { name: "Acme" })).body.data.id;
  other = (await call("POST", `/api/connections/${native}/boards`, { name: "Own" })).body.data.id;
});

describe("week", () => {
  it("adds up each zoned day, the week before, boards and reasons", async () => {
    await seed([
      on({ started_at: at("2026-03-02T09:00:00Z"), focus_seconds: 3600, status: "billed" }),
      on({
        started_at: at("2026-03-02T13:00:00Z"),
        focus_seconds: 1800,
        interruptions: [{ start_at: at("2026-03-02T13:10:00Z"), end_at: at("2026-03-02T13:20:00Z"), duration_seconds: 600, reason: "Call" }],
      }),
      { ...on({ started_at: at("2026-03-04T10:00:00Z"), focus_seconds: 600 }), board_id: other, board_name: "Own" },
      on({ started_at: at("2026-03-05T08:00:00Z"), focus_seconds: 900, kind: "travel" }),
      on({ started_at: at("2026-03-06T08:00:00Z"), focus_seconds: 900, status: "discarded" }),
      on({ started_at: at("2026-02-25T08:00:00Z"), focus_seconds: 1200 }),
    ]);
    const week = (await call("GET", "/api/me/week?start=2026-03-04&tz=UTC")).body.data;
    expect(week).toMatchObject({ start: "2026-03-02", end: "2026-03-08", previous: { worked_seconds: 1200, entries: 1 } });
    expect(week.days.map((d: { key: string }) => d.key)).toEqual([
      "2026-03-02",
      "2026-03-03",
      "2026-03-04",
      "2026-03-05",
      "2026-03-06",
      "2026-03-07",
      "2026-03-08",
    ]);
    expect(week.days[0]).toMatchObject({ worked_seconds: 5400, billed_seconds: 3600, interrupted_seconds: 600, interruptions: 1, entries: 2 });
    expect(week.days[3]).toMatchObject({ worked_seconds: 0, travel_seconds: 900, entries: 1 });
    expect(week.days[4].entries).toBe(0);
    expect(week.totals).toMatchObject({ worked_seconds: 6000, travel_seconds: 900, entries: 4 });
    expect(week.boards.map((b: { board_name: string; worked_seconds: number }) => [b.board_name, b.worked_seconds])).toEqual([
      ["Acme", 5400],
      ["Own", 600],
    ]);
    expect(week.reasons).toEqual([{ reason: "Call", seconds: 600, count: 1 }]);
  });

  it("flags per rule and leaves out the keys waved away", async () => {
    const days = ["2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05"];
    await seed([
      ...days.map((d) => on({ started_at: at(`${d}T09:00:00Z`), focus_seconds: 600 })),
      on({ task_id: "t2", task_title: "Logo", started_at: at("2026-03-02T10:00:00Z"), focus_seconds: 5400, mode: "allotted", work_minutes: 30 }),
      on({
        task_id: "t3",
        task_title: "Inbox",
        started_at: at("2026-03-03T10:00:00Z"),
        ended_at: at("2026-03-03T12:00:00Z"),
        focus_seconds: 1800,
        interruptions: [{ start_at: at("2026-03-03T10:30:00Z"), end_at: at("2026-03-03T12:00:00Z"), duration_seconds: 5400, reason: "Chat" }],
      }),
      on({ task_id: "t4", task_title: "Rebuild", started_at: at("2026-03-06T08:00:00Z"), focus_seconds: 4 * 3600 }),
      on({ task_id: "t5", task_title: "Earlier", started_at: at("2026-02-20T08:00:00Z"), focus_seconds: 1200 }),
    ]);
    const read = async () =>
      (await call("GET", "/api/me/week?start=2026-03-02&tz=UTC")).body.data.worth_a_look as { key: string; kind: string; task_title: string }[];
    const flags = await read();
    expect(flags.map((f) => [f.kind, f.task_title])).toEqual([
      ["well_over", "Logo"],
      ["keeps_coming_back", "Homepage"],
      ["bigger_than_usual", "Rebuild"],
      ["mostly_interrupted", "Inbox"],
    ]);
    expect(flags[1].key).toBe(`keeps_coming_back:${native}:${board}:t1`);
    const saved = await call("PUT", "/api/me/settings", { week_dismissed: [flags[1].key, flags[3].key] });
    expect(saved.status).toBe(200);
    expect((await read()).map((f) => f.kind)).toEqual(["well_over", "bigger_than_usual"]);
  });

  it.each([
    ["a text", "abc"],
    ["a list with a number", ["a", 3]],
    ["a list with a long text", ["x".repeat(201)]],
  ])("refuses week_dismissed as %s", async (_n, value) => {
    const answer = await call("PUT", "/api/me/settings", { week_dismissed: value });
    expect(answer.status).toBe(422);
    expect(answer.body.errors.week_dismissed).toBeDefined();
  });
});

describe("span", () => {
  it("days and hotspots follow the zone across a change of clocks", async () => {
    await seed([
      // 30 March 2025: London moves from GMT to BST at 01:00 UTC.
      on({ started_at: at("2025-03-30T00:30:00Z"), ended_at: at("2025-03-30T01:30:00Z"), focus_seconds: 3600 }),
      on({ started_at: at("2025-03-29T23:30:00Z"), ended_at: at("2025-03-29T23:45:00Z"), focus_seconds: 900 }),
    ]);
    const span = (await call("GET", "/api/me/stats?from=2025-03-01&to=2025-03-31&tz=Europe%2FLondon")).body.data;
    expect(span.days["2025-03-30"].worked_seconds).toBe(3600);
    expect(span.days["2025-03-29"].worked_seconds).toBe(900);
    const sunday = span.hotspots[6].map((c: { focus_seconds: number }) => c.focus_seconds);
    expect(sunday.slice(0, 4)).toEqual([1800, 0, 1800, 0]);
    expect(span.hotspots[5][23].focus_seconds).toBe(900);
    const utc = (await call("GET", "/api/me/stats?from=2025-03-01&to=2025-03-31&tz=UTC")).body.data;
    expect(utc.hotspots[6].slice(0, 2).map((c: { focus_seconds: number }) => c.focus_seconds)).toEqual([1800, 1800]);
  });

  it("cuts days, hotspots and a week's days at a half-hour zone's own hours", async () => {
    // Kolkata is 5 h 30 min ahead: 18:40 UTC on the 2nd is 00:10 on Tuesday the 3rd there.
    await seed([
      on({ started_at: at("2026-03-02T18:40:00Z"), ended_at: at("2026-03-02T18:50:00Z"), focus_seconds: 600 }),
      on({ started_at: at("2026-03-02T18:20:00Z"), ended_at: at("2026-03-02T18:25:00Z"), focus_seconds: 300 }),
    ]);
    const span = (await call("GET", "/api/me/stats?from=2026-03-01&to=2026-03-31&tz=Asia%2FKolkata")).body.data;
    expect(span.days["2026-03-03"].worked_seconds).toBe(600);
    expect(span.days["2026-03-02"].worked_seconds).toBe(300);
    expect(span.hotspots[1][0].focus_seconds).toBe(600);
    expect(span.hotspots[0][23].focus_seconds).toBe(300);
    const week = (await call("GET", "/api/me/week?start=2026-03-02&tz=Asia%2FKolkata")).body.data;
    expect(week.days.slice(0, 2).map((d: { worked_seconds: number }) => d.worked_seconds)).toEqual([300, 600]);
  });

  it("splits an interval over two hours and keeps interruptions apart", async () => {
    await seed([
      on({
        started_at: at("2026-03-04T10:40:00Z"),
        ended_at: at("2026-03-04T11:30:00Z"),
        focus_seconds: 2400,
        status: "billed",
        interruptions: [{ start_at: at("2026-03-04T10:50:00Z"), end_at: at("2026-03-04T11:00:00Z"), duration_seconds: 600, reason: "Call" }],
      }),
      on({ started_at: at("2026-03-05T09:00:00Z"), focus_seconds: 600, private: true }),
    ]);
    const span = (await call("GET", "/api/me/stats?from=2026-03-01&to=2026-03-31&tz=UTC")).body.data;
    const wednesday = span.hotspots[2];
    expect([wednesday[10], wednesday[11]]).toEqual([
      { focus_seconds: 600, interrupted_seconds: 600 },
      { focus_seconds: 1800, interrupted_seconds: 0 },
    ]);
    expect(span.totals).toMatchObject({ worked_seconds: 3000, billed_seconds: 2400, private_seconds: 600, interruptions: 1 });
    expect(span.groups.task.map((g: { key: string; worked_seconds: number }) => [g.key, g.worked_seconds])).toEqual([
      [`${native}:${board}:t1`, 2400],
      ["private", 600],
    ]);
    expect(span.groups.board).toHaveLength(1);
    expect(span.reasons).toEqual([{ reason: "Call", seconds: 600, count: 1 }]);
  });

  it("adds up a year over both changes of clocks of a zone off the whole hour, and a timer left running into the next", async () => {
    // Adelaide: 03:00 +10:30 goes back to 02:00 +09:30 at 16:30 UTC on 5 April 2025, and 02:00 +09:30
    // goes on to 03:00 +10:30 at 16:30 UTC on 4 October.
    await seed([
      on({ started_at: at("2025-04-05T13:20:00Z"), focus_seconds: 600 }),
      on({ started_at: at("2025-04-05T14:20:00Z"), focus_seconds: 600, task_title: "Homepage v2" }),
      on({ started_at: at("2025-04-05T16:00:00Z"), focus_seconds: 1800 }),
      on({ started_at: at("2025-04-05T16:30:00Z"), focus_seconds: 1800, status: "billed" }),
      on({ started_at: at("2025-06-10T14:20:00Z"), focus_seconds: 600 }),
      on({ started_at: at("2025-10-04T16:00:00Z"), focus_seconds: 3600, private: true }),
      on({
        task_id: "t2",
        task_title: "Logo",
        started_at: at("2025-12-30T13:00:00Z"),
        ended_at: at("2026-01-03T13:00:00Z"),
        focus_seconds: 1800,
        interruptions: [{ start_at: at("2026-01-03T12:00:00Z"), end_at: at("2026-01-03T12:30:00Z"), duration_seconds: 1800, reason: "Call" }],
      }),
    ]);
    const span = (await call("GET", "/api/me/stats?from=2025-01-01&to=2025-12-31&tz=Australia%2FAdelaide")).body.data;
    const days = Object.entries(span.days as Record<string, Record<string, number>>).map(([key, d]) => [
      key,
      d.worked_seconds,
      d.billed_seconds,
      d.private_seconds,
      d.interrupted_seconds,
      d.entries,
    ]);
    expect(days).toEqual([
      ["2025-04-05", 600, 0, 0, 0, 1],
      ["2025-04-06", 4200, 1800, 0, 0, 3],
      ["2025-06-10", 600, 0, 0, 0, 1],
      ["2025-10-05", 3600, 0, 3600, 0, 1],
      ["2025-12-30", 1800, 0, 0, 1800, 1],
    ]);
    expect(span.totals).toMatchObject({
      worked_seconds: 10800,
      billed_seconds: 1800,
      private_seconds: 3600,
      interrupted_seconds: 1800,
      interruptions: 1,
      entries: 7,
    });
    const focus = (row: number) => span.hotspots[row].map((c: { focus_seconds: number }) => c.focus_seconds);
    // Sunday: 00:50, then 01:30 before and 03:00 after October's change, and 02:00 twice in April.
    expect(focus(6).slice(0, 5)).toEqual([600, 1800, 3600, 1800, 0]);
    expect(span.hotspots[5].slice(22)).toEqual([
      { focus_seconds: 0, interrupted_seconds: 1800 },
      { focus_seconds: 600, interrupted_seconds: 0 },
    ]);
    // Tuesdays at 23:00: 23:50 on 10 June (+09:30) and 23:30 on 30 December (+10:30).
    expect(span.hotspots[1][23]).toEqual({ focus_seconds: 2400, interrupted_seconds: 0 });
    const cells = (span.hotspots as { focus_seconds: number; interrupted_seconds: number }[][]).flat();
    expect([cells.reduce((n, c) => n + c.focus_seconds, 0), cells.reduce((n, c) => n + c.interrupted_seconds, 0)]).toEqual([10800, 1800]);
    expect(span.reasons).toEqual([{ reason: "Call", seconds: 1800, count: 1 }]);
    expect(
      span.groups.task.map((g: { key: string; name: string; worked_seconds: number; billed_seconds: number }) => [
        g.key,
        g.name,
        g.worked_seconds,
        g.billed_seconds,
      ]),
    ).toEqual([
      [`${native}:${board}:t1`, "Homepage v2", 5400, 1800],
      ["private", "Private", 3600, 0],
      [`${native}:${board}:t2`, "Logo", 1800, 0],
    ]);
    expect(span.groups.board).toEqual([
      { key: `${native}:${board}`, name: "Acme", board_name: "Acme", worked_seconds: 7200, billed_seconds: 1800, entries: 6 },
    ]);
  });

  it("compares a month with the month before and a year with the year before", async () => {
    await seed([on({ started_at: at("2026-02-10T10:00:00Z"), focus_seconds: 600 }), on({ started_at: at("2025-06-10T10:00:00Z"), focus_seconds: 60 })]);
    expect((await call("GET", "/api/me/stats?from=2026-03-01&to=2026-03-31&tz=UTC")).body.data.previous).toEqual({ worked_seconds: 600 });
    expect((await call("GET", "/api/me/stats?from=2026-01-01&to=2026-12-31&tz=UTC")).body.data.previous).toEqual({ worked_seconds: 60 });
  });

  it("keeps a space's boards apart from personal time", async () => {
    const space = (await call("POST", "/api/workspaces", { name: "Studio" })).body.data.id;
    const shared = await call("PUT", `/api/connections/${native}/boards/${board}/share`, { workspace_id: space });
    expect(shared.status).toBeLessThan(300);
    await seed([
      on({ started_at: at("2026-03-04T10:00:00Z"), focus_seconds: 600 }),
      { ...on({ started_at: at("2026-03-04T12:00:00Z"), focus_seconds: 60 }), board_id: other },
    ]);
    const worked = async (space: string) =>
      (await call("GET", `/api/me/stats?from=2026-03-01&to=2026-03-31&tz=UTC&space=${space}`)).body.data.totals.worked_seconds;
    expect([await worked("all"), await worked("personal"), await worked("work"), await worked(String(space))]).toEqual([660, 60, 600, 600]);
  });
});

describe("stored figures", () => {
  it("are worked out again from the sessions when the hub opens a database an older hub left", async () => {
    const dir = mkdtempSync(join(tmpdir(), "vantle-stats-"));
    const file = join(dir, "hub.db");
    try {
      const first = await testHub({ database: file });
      const mine = (await first.register()).token;
      const seeded = await first.call("POST", "/__test/sessions", {
        token: mine,
        body: {
          sessions: [
            {
              started_at: at("2026-03-04T10:40:00Z"),
              ended_at: at("2026-03-04T11:30:00Z"),
              focus_seconds: 2400,
              interruptions: [{ start_at: at("2026-03-04T10:50:00Z"), end_at: at("2026-03-04T11:00:00Z"), duration_seconds: 600, reason: "Call" }],
            },
            { started_at: at("2026-03-05T09:00:00Z"), focus_seconds: 600, task_id: "t1", task_title: "Homepage" },
          ],
        },
      });
      expect(seeded.status).toBe(201);
      await first.close();
      // As an older hub left it: a table of its own, no layout mark and none of the rows read today.
      const old = new Database(file);
      old.exec(
        "CREATE TABLE session_quarters (session_id INTEGER); DELETE FROM figure_layout; DELETE FROM figure_rows; DELETE FROM figure_slots; DELETE FROM figure_reasons;",
      );
      old.close();
      const second = await testHub({ database: file });
      const span = (await second.call("GET", "/api/me/stats?from=2026-03-01&to=2026-03-31&tz=UTC", { token: mine })).body.data;
      await second.close();
      expect(span.totals).toMatchObject({ worked_seconds: 3000, interrupted_seconds: 600, entries: 2 });
      expect([span.hotspots[2][10], span.hotspots[2][11]]).toEqual([
        { focus_seconds: 600, interrupted_seconds: 600 },
        { focus_seconds: 1800, interrupted_seconds: 0 },
      ]);
      expect(span.reasons).toEqual([{ reason: "Call", seconds: 600, count: 1 }]);
      expect(span.groups.task.map((g: { name: string }) => g.name)).toEqual(["Homepage"]);
      const reopened = new Database(file);
      const tables = reopened.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'session_quarters'").all();
      reopened.close();
      expect(tables).toEqual([]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe("zone offsets", () => {
  it("keep a change of clocks before 1970 apart from the days after it", () => {
    const hour = 3_600_000;
    // New York went back to standard time at 06:00 UTC that day; its quarter hours are looked up one by one.
    expect(offsetAt("America/New_York", at("1969-10-26T05:30:00Z"))).toBe(-4 * hour);
    expect(offsetAt("America/New_York", at("1969-10-26T06:30:00Z"))).toBe(-5 * hour);
    // A summer day whose number the quarter hour above once shared in the cache.
    expect(offsetAt("America/New_York", at("1987-07-16T12:00:00Z"))).toBe(-4 * hour);
  });
});

describe("bad input", () => {
  it.each([
    ["an unknown zone", "/api/me/stats?from=2026-03-01&to=2026-03-31&tz=Mars%2FBase", 422, "tz"],
    ["a malformed date", "/api/me/stats?from=2026-3-1&to=2026-03-31", 422, "from"],
    ["an impossible date", "/api/me/stats?from=2026-02-30&to=2026-03-31", 422, "from"],
    ["reversed dates", "/api/me/stats?from=2026-03-31&to=2026-03-01", 422, "to"],
    ["a span over 400 days", "/api/me/stats?from=2025-01-01&to=2026-02-05", 422, "to"],
    ["an unknown space", "/api/me/stats?from=2026-03-01&to=2026-03-31&space=team", 422, "space"],
    ["a space the caller is not in", "/api/me/week?space=999", 404, null],
    ["a malformed week start", "/api/me/week?start=soon", 422, "start"],
  ])("%s", async (_n, path, status, field) => {
    const answer = await call("GET", path);
    expect(answer.status).toBe(status);
    if (field) expect(answer.body.errors[field]).toBeDefined();
  });
});

describe("dashboards", () => {
  it("are saved in normal form, renamed, refiltered and deleted", async () => {
    const made = await call("POST", "/api/dashboards", {
      name: " Tiling ",
      filter: { preset_ids: [3, 1], tags: [], boards: [{ connection_id: Number(native), board_id: board }] },
    });
    expect(made.status).toBe(201);
    expect(made.body.data).toMatchObject({
      name: "Tiling",
      filter: { range: "this_month", preset_ids: [1, 3], boards: [{ connection_id: String(native), board_id: board }] },
    });
    expect(made.body.data.filter.tags).toBeUndefined();
    const id = made.body.data.id;
    expect((await call("PATCH", `/api/dashboards/${id}`, { name: "Tiles" })).body.data.name).toBe("Tiles");
    expect((await call("PATCH", `/api/dashboards/${id}`, { filter: { range: "all" } })).body.data).toMatchObject({ name: "Tiles", filter: { range: "all" } });
    expect((await call("GET", "/api/dashboards")).body.data).toHaveLength(1);
    expect((await call("DELETE", `/api/dashboards/${id}`)).status).toBe(204);
    expect((await call("GET", "/api/dashboards")).body.data).toEqual([]);
    expect((await call("DELETE", `/api/dashboards/${id}`)).status).toBe(404);
  });

  it("are each user's own", async () => {
    const id = (await call("POST", "/api/dashboards", { name: "Mine", filter: {} })).body.data.id;
    const stranger = (await hub.register("bo@example.com")).token;
    expect((await hub.call("PATCH", `/api/dashboards/${id}`, { token: stranger, body: { name: "Theirs" } })).status).toBe(404);
    expect((await hub.call("GET", "/api/dashboards", { token: stranger })).body.data).toEqual([]);
  });

  it.each([
    ["an empty name", { name: "  ", filter: {} }, "name"],
    ["a name over 80", { name: "x".repeat(81), filter: {} }, "name"],
    ["an unknown range", { name: "A", filter: { range: "forever" } }, "filter.range"],
    ["a malformed board", { name: "A", filter: { boards: [{ connection_id: "x" }] } }, "filter.boards"],
    ["a filter that is no object", { name: "A", filter: "all" }, "filter"],
  ])("refuses %s", async (_n, body, field) => {
    const answer = await call("POST", "/api/dashboards", body);
    expect(answer.status).toBe(422);
    expect(answer.body.errors[field]).toBeDefined();
  });
});
