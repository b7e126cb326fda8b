import { describe, expect, it } from "vitest";
import type { Session } from "../hub/records.ts";
import { workedSeconds } from "./worked.ts";

type Figures = Partial<Pick<Session, "focus_seconds" | "overtime_seconds">>;
const record = (focus: unknown, overtime: unknown) => ({ focus_seconds: focus, overtime_seconds: overtime }) as Figures;

describe("workedSeconds", () => {
  it.each<[string, Figures, number]>([
    ["focus alone", record(1500, 0), 1500],
    ["focus and overtime", record(1500, 240), 1740],
    ["overtime alone (an allotment run past)", record(0, 90), 90],
    ["a running session without figures", {}, 0],
    ["figures stored as null", record(null, null), 0],
    ["figures read back as decimal text", record("1500", "60"), 1560],
    ["a figure that is no number", record("soon", 60), 60],
    ["an infinite figure", record(Number.POSITIVE_INFINITY, 60), 60],
    ["seconds and a half, rounded as a whole", record(10.5, 0.25), 11],
    ["a negative sum, never below nothing", record(-30, 10), 0],
  ])("%s", (_, figures, seconds) => {
    expect(workedSeconds(figures)).toBe(seconds);
  });
});
