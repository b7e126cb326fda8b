import { describe, expect, it } from "vitest";
import {
  comparison,
  countAgainstUsual,
  dismissedList,
  maxDismissed,
  dayColumns,
  filterSummary,
  heatCells,
  hotspotCells,
  isChanged,
  normalFilter,
  periodSpan,
  rangeBars,
  rankBars,
  sameFilter,
  spaceWording,
  stepPeriod,
  strength,
  timeAgainstUsual,
  toggleIn,
  usualDay,
  headlineFigures,
  reportLine,
  reportBarSpan,
  jobOverText,
} from "./stats.ts";
import type { ReportFilter } from "../../core/hub/records.ts";
import type { HotspotCell, Report, WeekDay } from "./types.ts";

const day = (key: string, over: Partial<WeekDay> = {}): WeekDay => ({
  key,
  worked_seconds: 0,
  travel_seconds: 0,
  interrupted_seconds: 0,
  break_seconds: 0,
  billed_seconds: 0,
  blocks_completed: 0,
  stopped_early: 0,
  interruptions: 0,
  entries: 0,
  ...over,
});

describe("comparison with the period before", () => {
  it.each([
    ["same", 3600, 3600, "week", false, "the same as the week before", "same"],
    ["more", 7200, 3600, "month", false, "1h more than the month before", "more"],
    ["less", 1800, 5400, "year", false, "1h less than the year before", "less"],
    ["nothing before, week wording", 3600, 0, "week", true, "nothing the week before", "none"],
    ["nothing before, month wording", 3600, 0, "month", true, "nothing the month before", "none"],
  ] as const)("%s", (_name, worked, previous, period, nothing, text, tone) => {
    expect(comparison(worked, previous, period, nothing)).toEqual({ text, tone });
  });
});

describe("space wording", () => {
  it.each([
    ["personal", "Focused", "focused", "Focus"],
    ["all", "Time tracked", "tracked", "Time"],
    ["work", "Worked", "worked", "Work"],
    ["12", "Worked", "worked", "Work"],
  ])("%s", (space, label, verb, noun) => expect(spaceWording(space)).toEqual({ label, verb, noun }));
});

describe("the usual day", () => {
  it("is none with only one worked day", () => {
    expect(
      usualDay([
        { worked_seconds: 3600, entries: 2 },
        { worked_seconds: 0, entries: 0 },
      ]),
    ).toBeNull();
  });
  it("averages each figure over worked days only, rounded", () => {
    const usual = usualDay([
      { worked_seconds: 100, entries: 1, interruptions: 1 },
      { worked_seconds: 0, entries: 5 },
      { worked_seconds: 201, entries: 2, interruptions: 2 },
    ]);
    expect(usual).toMatchObject({ worked_seconds: 151, entries: 2, interruptions: 2, billed_seconds: 0 });
  });
  it.each([
    [3600, 3641, "about a usual day"],
    [3600, 3541, "about a usual day"],
    [3600, 3540, "+1m on a usual day"],
    [3600, 7200, "\u22121h on a usual day"],
  ])("time %d against %d reads %s", (value, usual, text) => expect(timeAgainstUsual(value, usual)).toBe(text));
  it.each([
    [3, 3, "about a usual day"],
    [5, 3, "+2 on a usual day"],
    [1, 3, "\u22122 on a usual day"],
  ])("count %d against %d reads %s", (value, usual, text) => expect(countAgainstUsual(value, usual)).toBe(text));
});

describe("heat strength", () => {
  it.each([
    ["no work is an empty cell", 0, 36000, 1800, 0],
    ["any work is at least 0.12", 1, 36000, 1800, 0.12 + 0.88 / 36000],
    ["the largest day is full", 36000, 36000, 1800, 1],
    ["a lone 900 s day against the 1800 s floor", 900, 900, 1800, 0.56],
    ["hotspot floor of 900 s", 450, 450, 900, 0.56],
  ])("%s", (_n, value, largest, floor, expected) => expect(strength(value, largest, floor)).toBeCloseTo(expected, 9));
});

describe("week columns", () => {
  const days = ["2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08"];
  it("scale to at least an hour", () => {
    const cols = dayColumns(
      days.map((k, i) => day(k, i === 0 ? { worked_seconds: 1800, billed_seconds: 900 } : {})),
      "2026-03-04",
      "tracked",
    );
    expect(cols[0].billed + cols[0].unbilled).toBe(80);
    expect(cols[0].billed).toBe(40);
    expect(cols.map((c) => c.weekday)).toEqual(["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]);
    expect(cols.map((c) => c.isToday)).toEqual([false, false, true, false, false, false, false]);
  });
  it("scale to the largest day total and say the extras in the tooltip", () => {
    const cols = dayColumns(
      [day(days[0], { worked_seconds: 3600, travel_seconds: 1800, interrupted_seconds: 1200, break_seconds: 600 }), day(days[1], { worked_seconds: 3600 })],
      "2026-03-09",
      "worked",
    );
    const c = cols[0];
    expect(c.unbilled + c.travel + c.interrupted + c.breaks).toBeCloseTo(160, 9);
    expect(cols[1].unbilled).toBeCloseTo(80, 9);
    expect(c.tooltip).toBe("Mon 2 Mar: 1h worked, 20m interrupted, 10m on breaks, 30m travelling");
    expect(cols[1].tooltip).toBe("Tue 3 Mar: 1h worked");
  });
});

describe("heat map", () => {
  it("a month has Monday columns, invisible days outside, today and one head", () => {
    const map = heatCells("2026-03-01", "2026-03-31", { "2026-03-10": { worked_seconds: 3600, billed_seconds: 600 } }, "2026-03-15");
    // 1 March 2026 is a Sunday: the map starts Monday 23 February.
    expect(map.cells[0].key).toBe("2026-02-23");
    expect(map.columns).toBe(6);
    expect(map.small).toBe(false);
    expect(map.cells.filter((c) => c.inSpan)).toHaveLength(31);
    expect(map.cells.find((c) => c.key === "2026-03-15")!.isToday).toBe(true);
    expect(map.monthHeads).toEqual([{ column: 0, label: "Mar" }]);
    const tenth = map.cells.find((c) => c.key === "2026-03-10")!;
    expect(tenth).toMatchObject({ column: 2, row: 1, strength: 1 });
    expect(tenth.tooltip).toBe("Tue, 10 Mar: 1h, 10m billed");
    expect(map.cells.find((c) => c.key === "2026-03-11")!.tooltip).toBe("Wed, 11 Mar: nothing");
  });
  it("a year has more than 10 columns, small cells and a head per month", () => {
    const map = heatCells("2026-01-01", "2026-12-31", {}, "2026-06-01");
    expect(map.columns).toBe(53);
    expect(map).toMatchObject({ small: true, cellSize: 11, gap: 3 });
    expect(map.monthHeads.map((h) => h.label)).toEqual(["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]);
    expect(map.monthHeads[1]).toEqual({ column: 4, label: "Feb" });
  });
});

describe("hotspots", () => {
  const grid: HotspotCell[][] = Array.from({ length: 7 }, () => Array.from({ length: 24 }, () => ({ focus_seconds: 0, interrupted_seconds: 0 })));
  grid[0][9] = { focus_seconds: 600, interrupted_seconds: 0 };
  grid[6][23] = { focus_seconds: 0, interrupted_seconds: 120 };
  it("draws focus against the 900 s floor with the verb", () => {
    const g = hotspotCells(grid, "focus", "focused");
    expect(g.empty).toBe(false);
    expect(g.rows[0].cells[9].strength).toBeCloseTo(0.12 + 0.88 * (600 / 900), 9);
    expect(g.rows[0].cells[9].tooltip).toBe("Mon 09:00 to 10:00: 10m focused");
    expect(g.rows[0].cells[8].tooltip).toBe("Mon 08:00 to 09:00: nothing focused");
  });
  it("draws interruptions with the last hour ending at 24:00", () => {
    const g = hotspotCells(grid, "interruptions", "focused");
    expect(g.rows[6].cells[23].tooltip).toBe("Sun 23:00 to 24:00: 2m interrupted");
    expect(hotspotCells([], "interruptions", "x").empty).toBe(true);
  });
});

describe("report bars", () => {
  it("62 days draw one bar per day", () => {
    const r = rangeBars(
      [
        { key: "2026-01-05", worked_seconds: 7200 },
        { key: "2026-01-06", worked_seconds: 3600 },
      ],
      "2026-01-01",
      "2026-03-03",
    );
    expect(r.title).toBe("Hours a day");
    expect(r.bars).toHaveLength(62);
    expect(r.bars[4]).toMatchObject({ label: "5 Jan", share: 1, tooltip: "5 Jan: 2h" });
    expect(r.bars[5].share).toBe(0.5);
  });
  it("90 days draw one bar per week from its Monday", () => {
    const r = rangeBars(
      [
        { key: "2026-01-01", worked_seconds: 3600 },
        { key: "2026-01-04", worked_seconds: 3600 },
        { key: "2026-01-05", worked_seconds: 60 },
      ],
      "2026-01-01",
      "2026-03-31",
    );
    expect(r.title).toBe("Hours a week");
    expect(r.bars[0]).toMatchObject({ key: "2025-12-29", label: "w/c 29 Dec", seconds: 7200, share: 1 });
    expect(r.bars[1]).toMatchObject({ label: "w/c 5 Jan", seconds: 60 });
    expect(r.bars.at(-1)!.label).toBe("w/c 30 Mar");
  });
  it("ranking keeps the first rows and counts the rest", () => {
    const rows = Array.from({ length: 45 }, (_, i) => 100 - i);
    const r = rankBars(rows, (x) => x, 40);
    expect(r.rows).toHaveLength(40);
    expect(r.more).toBe(5);
    expect(r.rows[0].share).toBe(1);
    expect(r.rows[39].share).toBeCloseTo(61 / 100, 9);
  });
});

describe("report filters", () => {
  const saved = {
    range: "this_month" as const,
    preset_ids: [3, 1],
    boards: [
      { connection_id: 2, board_id: "b" },
      { connection_id: 1, board_id: "z" },
    ],
  };
  it("normal form sorts lists, drops empty ones and defaults the range", () => {
    expect(normalFilter({ preset_ids: [3, 1], tags: [], boards: saved.boards })).toEqual({
      range: "this_month",
      preset_ids: [1, 3],
      boards: [
        { connection_id: 1, board_id: "z" },
        { connection_id: 2, board_id: "b" },
      ],
    });
  });
  it("a filter toggled and back equals the dashboard again, so Update goes", () => {
    let filter: ReportFilter = { ...saved };
    filter = { ...filter, tags: toggleIn(filter.tags, "Scope") };
    expect(isChanged(filter, saved)).toBe(true);
    filter = { ...filter, tags: toggleIn(filter.tags, "Scope") };
    expect(sameFilter(filter, saved)).toBe(true);
    expect(isChanged(filter, saved)).toBe(false);
  });
  it.each([
    ["only a range with nothing open", { range: "all" as const }, null, false],
    ["a list with nothing open", { tags: ["Call"] }, null, true],
    ["another range than the open one", { range: "all" as const }, { range: "this_week" as const }, true],
    ["the open one's lists in another order", { preset_ids: [1, 3] }, { preset_ids: [3, 1] }, false],
  ])("changed: %s", (_n, filter, open, changed) => expect(isChanged(filter, open)).toBe(changed));
  it.each([
    [{}, "everything"],
    [{ preset_ids: [1] }, "1 preset"],
    [
      { preset_ids: [1, 2], bundle_ids: [4], boards: [{ connection_id: 1, board_id: "a" }], tags: ["scope", "call"], status: ["billed"] },
      "2 presets · 1 bundle · 1 board · Call, Scope · billed",
    ],
  ])("summary of %j", (filter, text) => expect(filterSummary(filter, (t) => t[0].toUpperCase() + t.slice(1))).toBe(text));
});

describe("periods", () => {
  it.each([
    ["month", "2026-02", { from: "2026-02-01", to: "2026-02-28" }],
    ["month", "2024-02", { from: "2024-02-01", to: "2024-02-29" }],
    ["month", "2026-12", { from: "2026-12-01", to: "2026-12-31" }],
    ["year", "2026", { from: "2026-01-01", to: "2026-12-31" }],
  ] as const)("%s %s", (grain, period, span) => expect(periodSpan(grain, period)).toEqual(span));
  it("steps across a year end", () => {
    expect(stepPeriod("month", "2026-01", -1)).toBe("2025-12");
    expect(stepPeriod("month", "2025-12", 1)).toBe("2026-01");
    expect(stepPeriod("year", "2026", -1)).toBe("2025");
  });
});

describe("the dismissed list sent", () => {
  it.each([
    ["the cached list plus every key waved away here", ["a"], ["b", "c"], ["a", "b", "c"]],
    ["no repeats", ["a", "b"], ["b"], ["a", "b"]],
    ["nothing cached yet", undefined, ["x"], ["x"]],
  ])("%s", (_n, cached, here, sent) => expect(dismissedList(cached, here)).toEqual(sent));
  it("drops the oldest keys past the hub's limit", () => {
    const cached = Array.from({ length: maxDismissed }, (_, i) => `k${i}`);
    const sent = dismissedList(cached, ["new"]);
    expect(sent).toHaveLength(maxDismissed);
    expect(sent[0]).toBe("k1");
    expect(sent.at(-1)).toBe("new");
  });
});

describe("the report's figures", () => {
  const base: Report = {
    from: "2026-03-01",
    to: "2026-03-31",
    totals: {
      worked_seconds: 7200,
      travel_seconds: 59,
      entries: 1,
      jobs: 0,
      usual_seconds: null,
      allotted_minutes: 0,
      over_seconds: 0,
      quote_total: null,
      actual_value: null,
      effective_hourly_rate: null,
      currency: "GBP",
    },
    jobs: [],
    days: [],
    boards: [],
    presets: [],
    bundles: [],
  };
  const money = (n: number) => `£${n.toFixed(2)}`;
  const job = (actual: number, allotted: number, over: number) => ({
    connection_id: "1",
    board_id: "j",
    name: "J",
    preset_name: null,
    created_at: 0,
    completed_at: null,
    note: null,
    quote: null,
    totals: { actual_seconds: actual, allotted_minutes: allotted, over_seconds: over, value: null },
  });
  it.each([
    ["time alone, travel under a minute left out", {}, [], [["worked", "2h", "worked · 1 entry", null]]],
    [
      "travel from a minute, jobs with their usual",
      { travel_seconds: 60, entries: 2, jobs: 2, usual_seconds: 5400 },
      [],
      [
        ["worked", "2h", "worked, plus 1m travel · 2 entries", null],
        ["jobs", "2", "jobs · usually 1h 30m", null],
      ],
    ],
    [
      "value under the quotes is green",
      { jobs: 1, quote_total: 100, actual_value: 99.99, effective_hourly_rate: 50 },
      [],
      [
        ["value", "£99.99", "worked at the rate · £0.01 under the quotes", "green"],
        ["rate", "£50.00/h", "what the quotes work out to", "green"],
      ],
    ],
    [
      "value at the quotes is under them",
      { jobs: 1, quote_total: 0.3, actual_value: 0.3 },
      [],
      [["value", "£0.30", "worked at the rate · £0.00 under the quotes", "green"]],
    ],
    ["value without quotes has no difference", { jobs: 1, actual_value: 80 }, [], [["value", "£80.00", "worked at the rate", null]]],
    [
      "allowance across one job, overrun in amber",
      { jobs: 1, allotted_minutes: 90, over_seconds: 600 },
      [job(6000, 90, 600)],
      [
        ["allowance", "1h 40m of 1h 30m", "worked of the allowance, across the job", null],
        ["over", "10m", "past an allowance, added up", "amber"],
      ],
    ],
  ] as const)("%s", (_n, totals, jobs, expected) => {
    const figures = headlineFigures({ ...base, totals: { ...base.totals, ...totals }, jobs: [...jobs] }, money);
    const keys = expected.map((e) => e[0]);
    expect(figures.filter((f) => keys.includes(f.key as never)).map((f) => [f.key, f.value, f.caption, f.tint])).toEqual(expected);
    if (totals && !("jobs" in totals)) expect(figures.map((f) => f.key)).toEqual(["worked"]);
  });

  it("says the span and the filter, or waits for the first answer", () => {
    expect(reportLine(undefined, {})).toBe("…");
    expect(reportLine({ from: null, to: null }, { tags: ["scope"] }, () => "Scope changed")).toBe("All time · Scope changed");
    expect(reportLine({ from: "2026-03-01", to: "2026-03-31" }, { boards: [{ connection_id: 1, board_id: "a" }] })).toBe("1 Mar to 31 Mar · 1 board");
  });

  it("draws all time over the first and last worked days, and no bars for one day", () => {
    expect(
      reportBarSpan({
        from: null,
        to: null,
        days: [
          { key: "2025-01-02", worked_seconds: 1 },
          { key: "2026-03-01", worked_seconds: 1 },
        ],
      }),
    ).toEqual({ from: "2025-01-02", to: "2026-03-01" });
    expect(reportBarSpan({ from: null, to: null, days: [{ key: "2025-01-02", worked_seconds: 1 }] })).toBeNull();
    expect(reportBarSpan({ from: "2026-03-04", to: "2026-03-04", days: [] })).toBeNull();
  });

  it.each([
    [job(3600, 30, 1800), { text: "+30m", over: true }],
    [job(1200, 30, 0), { text: "in time", over: false }],
    [job(0, 30, 0), null],
    [job(1200, 0, 0), null],
  ])("the allowance cell of a job %#", (j, expected) => {
    expect(jobOverText(j)).toEqual(expected);
  });
});
