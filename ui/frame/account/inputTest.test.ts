// @vitest-environment jsdom
// The input test's labels, sequence and recording lines.
import { describe, expect, it } from "vitest";
import { describeTarget, eventLabel, pushLabel, record, recordedLine, type Recorded } from "./inputTest.ts";

describe("eventLabel", () => {
  it.each([
    [{ type: "pointerdown", pointerType: "touch" }, "pointerdown[touch]"],
    [{ type: "pointermove", pointerType: "" }, "pointermove[?]"],
    [{ type: "touchstart", touches: { length: 2 } }, "touchstart[2 touching]"],
    [{ type: "mousedown", button: 2 }, "mousedown[button 2]"],
    [{ type: "click", button: 0 }, "click[button 0]"],
    [{ type: "wheel", button: 0 }, "wheel"],
    [{ type: "dragstart" }, "dragstart"],
  ])("%j reads %j", (event, label) => expect(eventLabel(event)).toBe(label));
});

describe("the sequence", () => {
  it("skips a repeat of the last label and keeps the last 40", () => {
    let sequence: string[] = [];
    for (const label of ["a", "a", "b", "a"]) sequence = pushLabel(sequence, label);
    expect(sequence).toEqual(["a", "b", "a"]);
    for (let i = 0; i < 50; i++) sequence = pushLabel(sequence, `x${i}`);
    expect(sequence).toHaveLength(40);
    expect(sequence[39]).toBe("x49");
  });
});

describe("the recording", () => {
  it("merges repeats of the same event, buttons and target into one line", () => {
    let lines: Recorded[] = [];
    const at = (x: number) => ({ x, y: 5 });
    lines = record(lines, { ms: 10, event: "pointermove", buttons: 1, target: "window strip", at: at(1) });
    lines = record(lines, { ms: 20, event: "pointermove", buttons: 1, target: "window strip", at: at(2) });
    lines = record(lines, { ms: 30, event: "pointermove", buttons: 1, target: "window strip", at: at(9) });
    lines = record(lines, { ms: 40, event: "pointerup", buttons: 0, target: "window strip", at: at(9) });
    expect(lines.map(recordedLine)).toEqual(["+10ms pointermove on window strip at 1,5 ×3, ending at 9,5", "+40ms pointerup on window strip at 9,5"]);
  });

  it("names drag regions, buttons and cards", () => {
    document.body.innerHTML =
      '<header data-vantle-drag-region><span id="a">x</span></header><div data-card><button id="b">Start the timer for this card now</button></div>';
    expect(describeTarget(document.getElementById("a"))).toBe("span in window strip");
    expect(describeTarget(document.getElementById("b"))).toBe('button "Start the timer for this" in card');
  });
});
