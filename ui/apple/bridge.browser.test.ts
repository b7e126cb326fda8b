// The Apple wrappers in a plain browser: the status says unavailable, every call is refused.
import { describe, expect, it } from "vitest";
import * as apple from "./bridge.ts";

describe("outside the desktop shell", () => {
  it("answers the status as unavailable", async () => {
    await expect(apple.appleStatus()).resolves.toEqual({ available: false, reminders: "undetermined", calendar: "undetermined" });
  });

  it.each<[string, () => Promise<unknown>]>([
    ["calendars", () => apple.appleCalendars()],
    ["events", () => apple.appleEvents(0, 1)],
    ["create", () => apple.createAppleEvent({})],
    ["access", () => apple.requestAppleAccess("reminders")],
    ["notes", () => apple.appleNotes()],
  ])("refuses %s", async (_what, call) => {
    await expect(call()).rejects.toMatchObject({ name: "AppleError", code: "unavailable", message: "This needs the Vantle desktop app." });
  });
});
