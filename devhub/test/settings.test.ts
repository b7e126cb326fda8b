// User settings over real HTTP: every known key checked, 422 per field and nothing stored on a refusal.
import { describe, expect, it } from "vitest";
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();

const put = (token: string, body: unknown) => hub.call("PUT", "/api/me/settings", { token, body });
const stored = async (token: string) => (await hub.call("GET", "/api/me", { token })).body.user.settings;

describe("PUT /api/me/settings", () => {
  it("answers blocks as null until the user has answered it, then as given", async () => {
    const { token } = await hub.register();
    expect((await stored(token)).blocks).toBeNull();
    expect((await put(token, { blocks: false })).body.settings.blocks).toBe(false);
    expect((await stored(token)).blocks).toBe(false);
  });

  it.each([
    ["a focus of 26 minutes", { work_minutes: 26 }],
    ["the bounds of every length", { work_minutes: 5, short_break_minutes: 60, long_break_minutes: 1, long_break_every: 0, flow_break_ratio: 30 }],
    ["every enumerated key", { default_mode: "allotted", changeover: "manual", theme: "system", move_to_doing: false, blocks: true }],
    ["twelve distinct reasons of 24 characters", { interruption_reasons: Array.from({ length: 12 }, (_, i) => `${i}`.padEnd(24, "x")) }],
    ["billing keys within their limits", { rounding_minutes: 6, hourly_rate: 95.5, currency: "EUR" }],
    ["keys that other screens own", { timezone: "Europe/Paris", last_board: "1:b" }],
  ])("stores %s", async (_name, patch) => {
    const { token } = await hub.register();
    const answer = await put(token, patch);
    expect(answer.status).toBe(200);
    expect(answer.body.settings).toMatchObject(patch);
    expect(await stored(token)).toMatchObject(patch);
  });

  it.each([
    ["a focus of 181", { work_minutes: 181 }, "work_minutes"],
    ["a focus of 4", { work_minutes: 4 }, "work_minutes"],
    ["a fractional focus", { work_minutes: 25.5 }, "work_minutes"],
    ["a focus given as text", { work_minutes: "25" }, "work_minutes"],
    ["13 blocks to a long break", { long_break_every: 13 }, "long_break_every"],
    ["a flow ratio of 31", { flow_break_ratio: 31 }, "flow_break_ratio"],
    ["a short break of 0", { short_break_minutes: 0 }, "short_break_minutes"],
    ["an unknown mode", { default_mode: "sprint" }, "default_mode"],
    ["an unknown changeover", { changeover: "sometimes" }, "changeover"],
    ["an unknown theme", { theme: "blue" }, "theme"],
    ["blocks given as text", { blocks: "yes" }, "blocks"],
    ["move_to_doing given as a number", { move_to_doing: 1 }, "move_to_doing"],
    ["thirteen reasons", { interruption_reasons: Array.from({ length: 13 }, (_, i) => `R${i}`) }, "interruption_reasons"],
    ["a reason of 25 characters", { interruption_reasons: ["x".repeat(25)] }, "interruption_reasons"],
    ["two reasons alike", { interruption_reasons: ["Call", "Call"] }, "interruption_reasons"],
    ["a blank reason", { interruption_reasons: ["  "] }, "interruption_reasons"],
    ["reasons that are not a list", { interruption_reasons: "Call" }, "interruption_reasons"],
    ["a rounding unit not on offer", { rounding_minutes: 7 }, "rounding_minutes"],
    ["a negative rate", { hourly_rate: -1 }, "hourly_rate"],
    ["a currency of two letters", { currency: "EU" }, "currency"],
  ])("refuses %s with a 422 on that key and stores nothing of the patch", async (_name, patch, key) => {
    const { token } = await hub.register();
    const before = await stored(token);
    // A valid key beside the refused one is not stored either.
    const answer = await put(token, { changeover: "tap", ...patch });
    expect(answer.status).toBe(422);
    expect(Object.keys(answer.body.errors)).toContain(key);
    expect(answer.body.errors[key][0]).toEqual(expect.any(String));
    expect(await stored(token)).toEqual(before);
  });

  it("names every refused key of one patch", async () => {
    const { token } = await hub.register();
    const answer = await put(token, { work_minutes: 0, theme: "neon", changeover: "auto" });
    expect(answer.status).toBe(422);
    expect(Object.keys(answer.body.errors).sort()).toEqual(["theme", "work_minutes"]);
  });
});
