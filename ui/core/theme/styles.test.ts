// The page's utility classes: every one a screen may put on an element has a rule of its own, and the
// queue card's picked and tray rings come after its resting glow so that they win.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

const css = readFileSync(new URL("../../frame/styles.css", import.meta.url), "utf8");
const utilities = css.slice(css.indexOf("@layer utilities"));

/** Where the first rule whose selector list names `.name` (or one of its pseudo-elements) starts, or -1. */
function ruleAt(name: string): number {
  const rule = new RegExp(`(^|[\\s,}])\\.${name}(::?[\\w-]+)?\\s*[,{]`, "m");
  return utilities.search(rule);
}

describe("utility classes", () => {
  it.each([
    "tnum",
    "hairline",
    "scroll",
    "skeleton",
    "saving",
    "saving-label",
    "torn",
    "lift-sheet",
    "notch-pulse",
    "paused-long",
    "sprint-card",
    "sprint-card-on",
    "sprint-card-done",
    "queue-card",
    "queue-card-on",
    "queue-card-picked",
    "queue-card-tray",
    "md",
  ])(".%s has a rule", (name) => {
    expect(ruleAt(name)).toBeGreaterThanOrEqual(0);
  });

  it("puts the picked and tray rings after the queue card's resting glow", () => {
    const base = ruleAt("queue-card");
    expect(base).toBeGreaterThanOrEqual(0);
    expect(ruleAt("queue-card-picked")).toBeGreaterThan(base);
    expect(ruleAt("queue-card-tray")).toBeGreaterThan(base);
  });
});
