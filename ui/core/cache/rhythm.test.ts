import { hasAnyValue, rhythmOf } from "./rhythm";

describe("rhythm lengths", () => {
  it("takes each rhythm length from the rhythm when set, else from the settings", () => {
    const settings = { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4 };
    expect(rhythmOf({ work_minutes: 50, short_break_minutes: null, long_break_every: 0 }, settings)).toEqual({
      work_minutes: 50,
      short_break_minutes: 5,
      long_break_minutes: 15,
      long_break_every: 0,
    });
    expect([hasAnyValue({ a: null, b: undefined }), hasAnyValue({ a: 0 }), hasAnyValue(null)]).toEqual([false, true, false]);
  });
});
