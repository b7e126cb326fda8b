import { describe, expect, it } from "vitest";
import type { Board } from "../../../core/hub/records.ts";
import { taskDatesFromParse } from "./fields.ts";
import { parseQuickAdd } from "./parse.ts";
import { quickAddSuggestions } from "./suggest.ts";

const names = ["Home", "Home Office", "Work", "Client Work", "Garden", "Gym", "Groceries", "Gifts", "Games", "Golf"].map((name) => ({ name }));
const suggest = (text: string, caret = text.length) => {
  const s = quickAddSuggestions(text, caret, names);
  return s && { query: s.query, from: s.from, matches: s.matches.map((b) => b.name) };
};

describe("quickAddSuggestions", () => {
  it.each<[string, ReturnType<typeof suggest>]>([
    ["Fix @ho", { query: "ho", from: 5, matches: ["Home", "Home Office"] }],
    ["Fix @work", { query: "work", from: 5, matches: ["Work", "Client Work"] }],
    ["Fix on wo", { query: "wo", from: 7, matches: ["Work", "Client Work"] }],
    ["Fix @g", { query: "g", from: 5, matches: ["Garden", "Gym", "Groceries", "Gifts", "Games", "Golf"] }],
    ["Fix @", { query: "", from: 5, matches: names.slice(0, 6).map((b) => b.name) }],
    ["Fix @zzz", { query: "zzz", from: 5, matches: [] }],
    ["Fix @3pm", null],
    ["Fix on friday", null],
    ["Fix on ", null],
    ["Fix @home, then", null],
    ["Fix @ho #x", null],
    ["Fix it", null],
    ["Fix on ho @3pm", null],
  ])("%j", (text, expected) => {
    expect(suggest(text)).toEqual(expected);
  });

  it("reads only the text before the caret", () => {
    expect(suggest("Fix @wo and more", 7)).toEqual({ query: "wo", from: 5, matches: ["Work", "Client Work"] });
  });

  it("goes back to an earlier sign when the last one is an empty on", () => {
    expect(suggest("Fix @gar on ")).toEqual(null);
    expect(suggest("Fix @gar and on ")?.matches ?? null).toEqual(null);
  });
});

const NOW = Date.UTC(2026, 11, 16, 10);
const ZONE = "Europe/London";
const line = parseQuickAdd("Call Sam tomorrow 2pm due friday 45 min #home", { now: NOW, timezone: ZONE, dayFirst: true });
const board = (provider: string, dates?: Board["dates"]) => ({ provider, dates }) as Pick<Board, "provider" | "dates">;

describe("taskDatesFromParse", () => {
  it.each<[string, Pick<Board, "provider" | "dates"> | null, boolean, ReturnType<typeof taskDatesFromParse>]>([
    ["no board", null, false, { fields: {}, unsupported: ["start", "due", "label", "duration"] }],
    ["no board, for a timer", null, true, { fields: {}, unsupported: ["start", "due", "label"] }],
    [
      "native with start, due and times",
      board("native", { start: true, due: true, time: true }),
      false,
      {
        fields: {
          start_at: "2026-12-17T14:00:00.000Z",
          start_has_time: true,
          due_at: "2026-12-18T00:00:00.000Z",
          due_has_time: false,
          labels: ["home"],
          allotted_minutes: 45,
        },
        unsupported: [],
      },
    ],
    [
      "native without word on dates keeps due only",
      board("native"),
      false,
      { fields: { due_at: "2026-12-18T00:00:00.000Z", due_has_time: false, labels: ["home"], allotted_minutes: 45 }, unsupported: ["start"] },
    ],
    [
      "trello keeps the start's day only",
      board("trello", { start: true, due: true, time: true }),
      false,
      {
        fields: { start_at: "2026-12-17T00:00:00.000Z", start_has_time: false, due_at: "2026-12-18T00:00:00.000Z", due_has_time: false },
        unsupported: ["label", "duration"],
      },
    ],
    [
      "github without times",
      board("github", { start: true, due: false, time: false }),
      true,
      { fields: { start_at: "2026-12-17T00:00:00.000Z", start_has_time: false }, unsupported: ["due", "label"] },
    ],
  ])("%s", (_name, b, forTimer, expected) => {
    expect(taskDatesFromParse(line, b, ZONE, forTimer)).toEqual(expected);
  });

  it("keeps a start's time of day on a board that keeps times, and its day in the user's zone on one that does not", () => {
    const ny = parseQuickAdd("Call tomorrow 11pm", { now: NOW, timezone: "America/New_York", dayFirst: true });
    const kept = taskDatesFromParse(ny, board("clickup", { start: true, due: true, time: false }), "America/New_York");
    expect(kept.fields).toEqual({ start_at: "2026-12-17T05:00:00.000Z", start_has_time: false });
  });

  it("does not store an until length", () => {
    const until = parseQuickAdd("Focus next 2 hours", { now: NOW, timezone: ZONE, dayFirst: true });
    expect(taskDatesFromParse(until, board("native"), ZONE).fields.allotted_minutes).toBeUndefined();
  });
});
