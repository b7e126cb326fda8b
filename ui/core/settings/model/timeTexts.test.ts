// Time, scope and webhook texts at their edges.
import { describe, expect, it } from "vitest";
import { quietChoice, quietOptions, testToast } from "../../../frame/settings/integrationTexts.ts";
import { agoText, connectorAddress, lastUsedText, scopeText, sinceText, webhookState } from "./timeTexts.ts";

const now = new Date(2026, 2, 10, 12, 0, 0).getTime();
const ago = (ms: number) => now - ms;
const min = 60_000;

describe("sinceText (rounded down)", () => {
  it.each([
    [59_999, "just now"],
    [min, "1 min ago"],
    [59 * min + 59_999, "59 min ago"],
    [60 * min, "1 h ago"],
    [1439 * min + 59_999, "23 h ago"],
  ])("%s ms ago reads %s", (ms, expected) => {
    expect(sinceText(ago(ms), now)).toBe(expected);
  });
  it("names the day and short month from a day on", () => {
    expect(sinceText(new Date(2026, 2, 9, 11, 0).getTime(), now)).toBe(new Date(2026, 2, 9).toLocaleDateString(undefined, { day: "numeric", month: "short" }));
  });
});

describe("agoText (rounded)", () => {
  it.each([
    [29_999, "just now"],
    [30_000, "1 min ago"],
    [59 * min + 29_999, "59 min ago"],
    [59 * min + 30_000, "1 h ago"],
    [90 * min, "2 h ago"],
    [1439 * min + 29_999, "24 h ago"],
  ])("%s ms ago reads %s", (ms, expected) => {
    expect(agoText(ago(ms), now)).toBe(expected);
  });
  it.each([[null], [undefined], [""]])("is empty without a time (%s)", (time) => {
    expect(agoText(time, now)).toBe("");
  });
  it("reads ISO texts", () => {
    expect(agoText(new Date(ago(5 * min)).toISOString(), now)).toBe("5 min ago");
  });
});

it.each([
  [null, "never"],
  [new Date(2026, 0, 5, 9, 7).toISOString(), `${new Date(2026, 0, 5).toLocaleDateString(undefined, { day: "numeric", month: "short" })}, 09:07`],
])("lastUsedText of %s", (time, expected) => {
  expect(lastUsedText(time)).toBe(expected);
});

it.each([
  [[], "tasks"],
  [["time"], "tasks and time"],
  [["time", "presets"], "tasks, time and presets"],
])("a board token with scopes %j may do %s", (scopes, expected) => {
  expect(scopeText(scopes)).toBe(expected);
});

it.each([
  [
    { disabled_at: "2026-03-01T00:00:00Z", last_error: "The receiver answered 500.", last_delivered_at: null },
    " · switched off after failing (The receiver answered 500.)",
    true,
  ],
  [{ disabled_at: "2026-03-01T00:00:00Z", last_error: null, last_delivered_at: null }, " · switched off after failing (no answer)", true],
  [{ disabled_at: null, last_error: null, last_delivered_at: null }, " · nothing sent yet", false],
])("a webhook %j reads %s", (hook, text, danger) => {
  expect(webhookState(hook)).toEqual({ text, danger });
});

it.each([
  ["https://hub.example.com/", "https://hub.example.com/api/mcp"],
  ["https://hub.example.com", "https://hub.example.com/api/mcp"],
  ["http://127.0.0.1:8000//", "http://127.0.0.1:8000/api/mcp"],
])("the connector address of %s", (hub, expected) => {
  expect(connectorAddress(hub)).toBe(expected);
});

describe("notification choices", () => {
  it.each([
    [null, "off"],
    [undefined, "off"],
    [{ from: "22:00", to: "07:00" }, "22-07"],
    [{ from: "21:00", to: "08:00" }, "21-08"],
    [{ from: "23:00", to: "06:00" }, "stored"],
    [{ from: "07:00", to: "22:00" }, "stored"],
  ])("quiet hours %j show %s", (quiet, expected) => {
    expect(quietChoice(quiet)).toBe(expected);
  });

  it("offers a pair stored elsewhere as it is, beside the usual three", () => {
    expect(quietOptions({ from: "23:00", to: "06:00" }).map((o) => o.label)).toEqual(["Off", "22:00–07:00", "21:00–08:00", "23:00–06:00"]);
    expect(quietOptions({ from: "22:00", to: "07:00" }).map((o) => o.label)).toEqual(["Off", "22:00–07:00", "21:00–08:00"]);
    expect(quietOptions(null)).toHaveLength(3);
  });

  it.each([
    [0, "Sent here. No phone is registered yet: open Vantle on the phone and allow notifications."],
    [1, "Sent to your phone and here."],
    [2, "Sent to 2 phones and here."],
    [3, "Sent to 3 phones and here."],
  ])("the test toast for %s phones", (devices, expected) => {
    expect(testToast(devices)).toBe(expected);
  });
});
