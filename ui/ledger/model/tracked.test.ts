import { describe, expect, it } from "vitest";
import { buildTrackedTree, mergeRollups, pathKeys, type TreeNode } from "./tracked.ts";

const shape = (nodes: TreeNode[]): unknown =>
  nodes.map((n) => [n.key, n.label, n.from, n.to, n.worked, n.entries, n.unbilled, [...n.boards], shape(n.children)]);

describe("mergeRollups", () => {
  it("joins tracked and unbilled time by date, newest first", () => {
    const days = mergeRollups(
      {
        buckets: [
          { key: "2025-05-01", worked_seconds: 600, entries: 2, boards: [{ connection_id: 1, board_id: "a" }] },
          { key: "2025-04-29", worked_seconds: 60, entries: 1, boards: [{ connection_id: 1, board_id: "b" }] },
        ],
      },
      {
        buckets: [
          { key: "2025-05-02", worked_seconds: 1200, entries: 1 },
          { key: "2025-05-01", worked_seconds: 30, entries: 1 },
        ],
      },
    );
    expect(days).toEqual([
      { date: "2025-05-02", worked: 0, entries: 0, unbilled: 1200, boards: [] },
      { date: "2025-05-01", worked: 600, entries: 2, unbilled: 30, boards: ["1:a"] },
      { date: "2025-04-29", worked: 60, entries: 1, unbilled: 0, boards: ["1:b"] },
    ]);
    expect(mergeRollups(undefined, null)).toEqual([]);
  });
});

describe("buildTrackedTree", () => {
  it("hangs a week from Monday 28 April to Sunday 4 May 2025 under April as 28–30 Apr and under May as 1–4 May", () => {
    const days = mergeRollups(
      {
        buckets: [
          { key: "2025-05-04", worked_seconds: 100, entries: 1, boards: [{ connection_id: 1, board_id: "a" }] },
          { key: "2025-05-01", worked_seconds: 200, entries: 2, boards: [{ connection_id: 1, board_id: "b" }] },
          { key: "2025-04-30", worked_seconds: 300, entries: 1, boards: [{ connection_id: 1, board_id: "a" }] },
          { key: "2025-04-28", worked_seconds: 400, entries: 3, boards: [{ connection_id: 2, board_id: "c" }] },
        ],
      },
      { buckets: [{ key: "2025-04-28", worked_seconds: 50, entries: 1 }] },
    );
    expect(shape(buildTrackedTree(days, "en-GB"))).toEqual([
      [
        "2025",
        "2025",
        "2025-01-01",
        "2025-12-31",
        1000,
        7,
        50,
        ["1:a", "1:b", "2:c"],
        [
          [
            "2025-05",
            "May",
            "2025-05-01",
            "2025-05-31",
            300,
            3,
            0,
            ["1:a", "1:b"],
            [
              [
                "2025-05:w:2025-04-28",
                "1–4 May",
                "2025-05-01",
                "2025-05-04",
                300,
                3,
                0,
                ["1:a", "1:b"],
                [
                  ["2025-05-04", "Sun 4 May", "2025-05-04", "2025-05-04", 100, 1, 0, ["1:a"], []],
                  ["2025-05-01", "Thu 1 May", "2025-05-01", "2025-05-01", 200, 2, 0, ["1:b"], []],
                ],
              ],
            ],
          ],
          [
            "2025-04",
            "April",
            "2025-04-01",
            "2025-04-30",
            700,
            4,
            50,
            ["1:a", "2:c"],
            [
              [
                "2025-04:w:2025-04-28",
                "28–30 Apr",
                "2025-04-28",
                "2025-04-30",
                700,
                4,
                50,
                ["1:a", "2:c"],
                [
                  ["2025-04-30", "Wed 30 Apr", "2025-04-30", "2025-04-30", 300, 1, 0, ["1:a"], []],
                  ["2025-04-28", "Mon 28 Apr", "2025-04-28", "2025-04-28", 400, 3, 50, ["2:c"], []],
                ],
              ],
            ],
          ],
        ],
      ],
    ]);
  });

  it.each([
    ["a week cut to one day", "2025-06-01", "2025-06:w:2025-05-26", "1 Jun", "2025-06-01", "2025-06-01"],
    ["a whole week", "2025-06-04", "2025-06:w:2025-06-02", "2–8 Jun", "2025-06-02", "2025-06-08"],
    ["a year's last week", "2024-12-31", "2024-12:w:2024-12-30", "30–31 Dec", "2024-12-30", "2024-12-31"],
  ])("labels %s", (_name, date, key, label, from, to) => {
    const [year] = buildTrackedTree([{ date, worked: 60, entries: 1, unbilled: 0, boards: [] }], "en-GB");
    const week = year!.children[0]!.children[0]!;
    expect([week.key, week.label, week.from, week.to]).toEqual([key, label, from, to]);
  });

  it("keeps a day with only converted time: no worked time and no entries, its unbilled time added up", () => {
    const [year] = buildTrackedTree(mergeRollups({ buckets: [] }, { buckets: [{ key: "2025-03-03", worked_seconds: 900, entries: 2 }] }), "en-GB");
    expect(shape([year!])).toEqual([
      [
        "2025",
        "2025",
        "2025-01-01",
        "2025-12-31",
        0,
        0,
        900,
        [],
        [
          [
            "2025-03",
            "March",
            "2025-03-01",
            "2025-03-31",
            0,
            0,
            900,
            [],
            [
              [
                "2025-03:w:2025-03-03",
                "3–9 Mar",
                "2025-03-03",
                "2025-03-09",
                0,
                0,
                900,
                [],
                [["2025-03-03", "Mon 3 Mar", "2025-03-03", "2025-03-03", 0, 0, 900, [], []]],
              ],
            ],
          ],
        ],
      ],
    ]);
  });

  // Days five apart over a year, so that every weekday falls in every month.
  const spread = Array.from({ length: 73 }, (_, i) => new Date(Date.UTC(2024, 11, 1) + i * 5 * 86_400_000).toISOString().slice(0, 10)).reverse();

  it.each(["en-GB", "en-US", "de-DE", "ar-EG", "ja-JP", "th-TH", "fa-IR", "ar-SA-u-ca-islamic-umalqura"])(
    "names each day and month as Intl writes them in %s, in its own calendar",
    (locale) => {
      const years = buildTrackedTree(
        spread.map((date) => ({ date, worked: 60, entries: 1, unbilled: 0, boards: [] })),
        locale,
      );
      const noon = (date: string) => new Date(`${date}T12:00:00Z`);
      const dayWords = new Intl.DateTimeFormat(locale, { weekday: "short", day: "numeric", month: "short", timeZone: "UTC" });
      const monthWords = new Intl.DateTimeFormat(locale, { month: "long", timeZone: "UTC" });
      const months = years.flatMap((y) => y.children);
      const days = months.flatMap((m) => m.children.flatMap((w) => w.children));
      expect(days.map((d) => d.label)).toEqual(spread.map((date) => dayWords.format(noon(date))));
      // A month row is named from the newest day under it.
      expect(months.map((m) => m.label)).toEqual(months.map((m) => monthWords.format(noon(m.children[0]!.children[0]!.key))));
    },
  );

  it("gives the keys on the way to a date, as the tree names its rows", () => {
    expect(pathKeys("2025-05-02")).toEqual(["2025", "2025-05", "2025-05:w:2025-04-28", "2025-05-02"]);
    expect(pathKeys("nonsense")).toEqual([]);
  });
});
