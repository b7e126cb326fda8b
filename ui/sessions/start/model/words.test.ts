import { describe, expect, it } from "vitest";
import type { TimerState } from "../../../core/hub/sessionTypes.ts";
import { restWords, timerWords, travelWords, type TravelBoard } from "./words.ts";

const ZONE = "Europe/London";
const at = (h: number, mi = 0) => Date.UTC(2026, 11, 16, h, mi);
const rhythm = {
  work_minutes: 25,
  short_break_minutes: 5,
  long_break_minutes: 15,
  long_break_every: 4,
  flow_break_ratio: 5,
  changeover: "smart",
} as TimerState["rhythm"];
const state = (phase: TimerState["phase"], withRhythm = true, overtimeChosen = false) => ({ phase, rhythm: withRhythm ? rhythm : null, overtimeChosen });

describe("rest words", () => {
  it.each<[string, number, string | null, ({ minutes: number } | { until: number }) | null]>([
    ["lunch", at(12), "Lunch for 45 min · teammates see it", { minutes: 45 }],
    ["lu", at(12), "Lunch for 45 min · teammates see it", { minutes: 45 }],
    ["l", at(12), null, null],
    ["lunch 20", at(12), "Lunch for 20 min · teammates see it", { minutes: 20 }],
    ["lu 20", at(12), null, null],
    ["  Lunch   for 20 mins ", at(12), "Lunch for 20 min · teammates see it", { minutes: 20 }],
    ["break", at(12), "Take a break for 5 min · teammates see it", { minutes: 5 }],
    ["br", at(12), "Take a break for 5 min · teammates see it", { minutes: 5 }],
    ["brb", at(12), "Take a break for 5 min · teammates see it", { minutes: 5 }],
    ["coffee", at(12), "Coffee for 15 min · teammates see it", { minutes: 15 }],
    ["tea", at(12), "Tea for 15 min · teammates see it", { minutes: 15 }],
    ["di", at(12), "Dinner for 45 min · teammates see it", { minutes: 45 }],
    ["break for an hour and a half", at(12), "Take a break for 90 min · teammates see it", { minutes: 90 }],
    ["coffee for 2.5 hours", at(12), "Coffee for 150 min · teammates see it", { minutes: 150 }],
    ["rest 1,5 h", at(12), "Take a break for 90 min · teammates see it", { minutes: 90 }],
    ["away half an hour", at(12), "Take a break for 30 min · teammates see it", { minutes: 30 }],
    ["break 2 hours 10", at(12), "Take a break for 130 min · teammates see it", { minutes: 130 }],
    ["break 480", at(12), "Take a break for 480 min · teammates see it", { minutes: 480 }],
    ["break 481", at(12), null, null],
    ["break 0", at(12), null, null],
    ["break until 5", at(16), "Break until 17:00 · teammates see it", { until: at(17) }],
    ["break until 4:30am", at(16), null, null],
    ["break until 9pm", at(14), "Break until 21:00 · teammates see it", { until: at(21) }],
    ["break until 11pm", at(14), null, null],
    ["lunch till 14:30", at(14), "Lunch until 14:30 · teammates see it", { until: at(14, 30) }],
    ["break until 14:01", at(14), null, null],
    ["break until 25", at(14), null, null],
    ["breakfast", at(12), null, null],
  ])("%j at %s", (text, now, label, body) => {
    const row = restWords(text, 5, now, ZONE);
    expect(row && row.label).toBe(label);
    expect(row && row.body).toEqual(body);
  });

  it("gives a break until 9pm 420 minutes at 14:00", () => {
    const row = restWords("break until 9pm", 5, at(14), ZONE)!;
    expect((row.body as { until: number }).until - at(14)).toBe(420 * 60_000);
  });
});

describe("timer words", () => {
  it.each<[string, ReturnType<typeof state> | null, string[]]>([
    ["pa", state("focus"), ["Interruption (pause the timer)"]],
    ["st", state("focus"), ["End the session and tear off the receipt"]],
    ["st", state("focus", false), ["Stop and tear off the receipt"]],
    ["st", null, []],
    ["st", state("stopped"), []],
    ["re", state("paused"), ["Resume"]],
    ["re", state("focus"), []],
    ["p", state("focus"), []],
    ["take a", state("bell"), ["Take your break"]],
    ["br", state("overtime", false), []],
    ["ri", state("bell"), ["Ride the wave"]],
    ["ri", state("focus"), ["Ride the wave"]],
    ["ri", state("focus", true, true), []],
    ["wave", state("focus", false), []],
    ["e", state("focus"), []],
    ["en", state("break"), ["End the session and tear off the receipt"]],
    ["  INTER ", state("overtime"), ["Interruption (pause the timer)"]],
  ])("%j %j", (text, s, labels) => {
    expect(timerWords(text, s).map((r) => r.label)).toEqual(labels);
  });

  it("keeps the order resume, pause, break, wave, stop", () => {
    const manualRhythm = { ...rhythm!, changeover: "manual" as const };
    expect(timerWords("ri", { phase: "focus", rhythm: manualRhythm, overtimeChosen: false })).toEqual([]);
    expect(timerWords("t", state("bell"))).toEqual([]);
  });
});

describe("travel words", () => {
  const b = (name: string, over: Partial<TravelBoard> = {}): TravelBoard => ({ key: name, name, hasJob: false, jobDone: false, inSpace: true, ...over });
  const boards = [
    b("Smith kitchen", { hasJob: true }),
    b("Smithers bathroom"),
    b("Jones roof", { hasJob: true, inSpace: false }),
    b("Old job", { hasJob: true, jobDone: true }),
    b("Admin"),
    b("Brown fence", { hasJob: true }),
  ];
  it.each<[string, string[] | null]>([
    ["driving to Smith", ["Smith kitchen", "Smithers bathroom"]],
    ["I'm heading over to the smith kit", ["Smith kitchen"]],
    ["on my way to jones", ["Jones roof"]],
    ["driving", ["Smith kitchen", "Brown fence", "Jones roof"]],
    ["going to ab", ["Smith kitchen", "Brown fence", "Jones roof"]],
    ["drive to old", []],
    ["drive to nowhere", []],
    ["pay smith", null],
  ])("%j", (text, names) => {
    const rows = travelWords(text, boards);
    expect(rows && rows.map((r) => r.name)).toEqual(names);
  });
});
