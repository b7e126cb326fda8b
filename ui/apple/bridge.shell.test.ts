// @vitest-environment jsdom
// The Apple wrappers inside the desktop shell: what each sends the host and how every rejection
// becomes an AppleError.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeRuntime, type FakeRuntime } from "../core/bridge/test/fakeRuntime";

type Apple = typeof import("./bridge.ts");
let host: FakeRuntime;
let apple: Apple;

beforeEach(async () => {
  host = fakeRuntime();
  (window as unknown as { __VANTLE__?: unknown }).__VANTLE__ = host;
  vi.resetModules();
  apple = await import("./bridge.ts");
});
afterEach(() => {
  delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
});

const reject = (value: unknown) => () => {
  throw value;
};

describe("callApple rejections", () => {
  it.each([
    ["a known code", { code: "permission", message: "No access." }, "permission", "No access."],
    ["not_found", { code: "not_found", message: "Gone." }, "not_found", "Gone."],
    ["an unknown code", { code: "teapot", message: "Short." }, "failed", "Short."],
    ["no message", { code: "unavailable" }, "unavailable", "Something went wrong talking to this computer."],
    ["a null message", { code: "failed", message: null }, "failed", "Something went wrong talking to this computer."],
    ["an empty message", { code: "failed", message: "" }, "failed", ""],
    ["a text", "apple_calendars is not available in this build yet.", "failed", "apple_calendars is not available in this build yet."],
    ["a number", 42, "failed", "Something went wrong talking to this computer."],
    ["a code that is not a text", { code: 7, message: "x" }, "failed", "Something went wrong talking to this computer."],
  ])("%s", async (_what, thrown, code, message) => {
    host.answer("apple_calendars", reject(thrown));
    const failure = await apple.appleCalendars().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(apple.AppleError);
    expect(failure).toMatchObject({ name: "AppleError", code, message });
  });
});

describe("what each wrapper sends", () => {
  it.each<[string, (a: Apple) => Promise<unknown>, string, Record<string, unknown> | undefined]>([
    ["access", (a) => a.requestAppleAccess("calendar"), "apple_request_access", { kind: "calendar" }],
    ["lists", (a) => a.appleReminderLists(), "apple_reminder_lists", undefined],
    ["reminders without a time", (a) => a.appleReminders("L1"), "apple_reminders", { listId: "L1", completedSince: null }],
    ["reminders since", (a) => a.appleReminders("L1", 1.5), "apple_reminders", { listId: "L1", completedSince: 1.5 }],
    ["save a reminder", (a) => a.saveAppleReminder({ title: "Milk" }), "apple_reminder_save", { input: { title: "Milk" } }],
    ["events of every calendar", (a) => a.appleEvents(1, 2), "apple_events", { from: 1, to: 2, calendarIds: null }],
    ["create", (a) => a.createAppleEvent({ title: "x" }), "apple_event_create", { input: { title: "x" } }],
    ["update", (a) => a.updateAppleEvent({ event_id: "E" }), "apple_event_update", { input: { event_id: "E" } }],
    ["delete", (a) => a.deleteAppleEvent("E"), "apple_event_delete", { eventId: "E" }],
    ["notes, 60 by default", (a) => a.appleNotes(), "apple_notes", { query: null, limit: 60 }],
    ["notes searched", (a) => a.appleNotes("plan", 5), "apple_notes", { query: "plan", limit: 5 }],
    ["one note", (a) => a.appleNote("N1"), "apple_note", { id: "N1" }],
  ])("%s", async (_what, call, command, args) => {
    host.answer(command, () => ({ done: true }));
    await expect(call(apple)).resolves.toEqual({ done: true });
    expect(host.sent()).toEqual([[command, args]]);
  });

  it("answers the status as the host gives it, and unavailable when it fails", async () => {
    host.answer("apple_status", () => ({ available: true, reminders: "denied", calendar: "granted" }));
    await expect(apple.appleStatus()).resolves.toEqual({ available: true, reminders: "denied", calendar: "granted" });
    host.answer("apple_status", reject("boom"));
    await expect(apple.appleStatus()).resolves.toEqual({ available: false, reminders: "undetermined", calendar: "undetermined" });
  });
});

describe("privacy settings links", () => {
  it.each([
    ["reminders", "x-apple.systempreferences:com.apple.preference.security?Privacy_Reminders"],
    ["calendar", "x-apple.systempreferences:com.apple.preference.security?Privacy_Calendars"],
  ] as const)("opens the %s pane through the opener", async (kind, url) => {
    host.answer("plugin:opener|open_url", () => null);
    await apple.openPrivacySettings(kind);
    const opened = host.sent().find(([, args]) => JSON.stringify(args ?? {}).includes("x-apple"));
    expect(JSON.stringify(opened)).toContain(url);
  });
});
