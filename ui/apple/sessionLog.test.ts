// @vitest-environment jsdom
// The session log: which sessions become events, each at most once, and the toast a failure leaves.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Session } from "../core/hub/sessionTypes.ts";
import { AppleError, type AppleEventInput } from "./bridge.ts";
import { CALENDAR_KEY, calendarDefaults, calendarSettingsStore } from "./calendarSettings.ts";
import { forgetLoggedHere, LOGGED_KEY, logSessionsToCalendar, markLogged, sessionLogDeps } from "./sessionLog.ts";

const base = Date.UTC(2026, 2, 5, 9);
const session = (over: Partial<Session>): Session => ({
  id: 1,
  connection_id: "c",
  board_id: "b",
  board_name: "Client work",
  task_id: "t",
  task_title: "Write report",
  description: null,
  mode: "open",
  work_minutes: 25,
  rhythm: null,
  run_id: null,
  events: [],
  status: "unbilled",
  private: false,
  started_at: base,
  ended_at: base + 25 * 60_000,
  focus_seconds: 1500,
  overtime_seconds: 120,
  ...over,
});

let created: AppleEventInput[];
let toasts: string[];
let createEvent: (input: AppleEventInput) => Promise<{ event_id: string }>;
let runs: Record<string, Session[]>;

function storeSettings(over: Partial<typeof calendarDefaults>) {
  // Written as another window would: the log reads storage before it starts.
  localStorage.setItem(CALENDAR_KEY, JSON.stringify({ state: { ...calendarDefaults, ...over }, version: 1 }));
}

beforeEach(() => {
  localStorage.clear();
  forgetLoggedHere();
  calendarSettingsStore.setState({ ...calendarDefaults });
  created = [];
  toasts = [];
  runs = {};
  createEvent = async (input) => {
    created.push(input);
    return { event_id: `E${created.length}` };
  };
  sessionLogDeps.set({
    createEvent: (input) => createEvent(input),
    runSessions: async (id) => {
      if (!(String(id) in runs)) throw new Error("no such run");
      return runs[String(id)];
    },
    toast: (m) => toasts.push(m),
  });
  storeSettings({ enabled: true, logSessions: true, logCalendarId: "log" });
});

describe("logSessionsToCalendar", () => {
  it("writes a finished session as an event with the board and focused time", async () => {
    await logSessionsToCalendar([session({})]);
    expect(created).toEqual([
      { calendar_id: "log", title: "Write report", notes: "Board: Client work\nFocused: 27m", start_at: base, end_at: base + 25 * 60_000 },
    ]);
    expect(toasts).toEqual([]);
  });

  it("makes a 20-second session an event of one minute", async () => {
    await logSessionsToCalendar([session({ ended_at: base + 20_000, focus_seconds: 20, overtime_seconds: 0 })]);
    expect(created[0]).toMatchObject({ start_at: base, end_at: base + 60_000, notes: "Board: Client work\nFocused: 20s" });
  });

  it.each([
    ["calendar off", { enabled: false }],
    ["log off", { logSessions: false }],
    ["no calendar chosen", { logCalendarId: null }],
  ])("writes nothing with the %s", async (_what, over) => {
    storeSettings({ enabled: true, logSessions: true, logCalendarId: "log", ...over });
    await logSessionsToCalendar([session({})]);
    expect(created).toEqual([]);
  });

  it("skips running, discarded and missing sessions", async () => {
    await logSessionsToCalendar([session({ id: 1, ended_at: null }), session({ id: 2, status: "discarded" }), null, undefined]);
    expect(created).toEqual([]);
  });

  it("writes a session reported twice once", async () => {
    await logSessionsToCalendar([session({ id: 7 })]);
    await logSessionsToCalendar([session({ id: 7 }), session({ id: 7 })]);
    expect(created).toHaveLength(1);
  });

  it("leaves a session another window wrote to that window", async () => {
    await logSessionsToCalendar([session({ id: 8 })]);
    forgetLoggedHere(); // a second window: its own set is empty, the shared list is not
    await logSessionsToCalendar([session({ id: 8 })]);
    expect(created).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem(LOGGED_KEY)!)).toEqual(["8"]);
  });

  it("writes the run's earlier finished sessions too, and skips a run it cannot read", async () => {
    runs["r1"] = [
      session({ id: 1, run_id: "r1" }),
      session({ id: 2, run_id: "r1", started_at: base - 3_600_000, ended_at: base - 1_800_000 }),
      session({ id: 3, run_id: "r1", ended_at: null }),
    ];
    await logSessionsToCalendar([session({ id: 1, run_id: "r1" }), session({ id: 4, run_id: "gone" })]);
    expect(created.map((c) => c.start_at)).toEqual([base, base, base - 3_600_000]);
    expect(created).toHaveLength(3);
  });

  it.each([
    [
      "permission",
      "Couldn’t add the session to your calendar: Vantle isn’t allowed to use Calendar. Allow it in System Settings → Privacy & Security → Calendars.",
    ],
    ["not_found", "Couldn’t add the session to your calendar: that calendar is gone. Pick another in Settings."],
    ["failed", "Couldn’t add the session to your calendar. The session itself is saved."],
    ["unavailable", "Couldn’t add the session to your calendar. The session itself is saved."],
  ] as const)("tells of a %s failure once and does not try that session again", async (code, text) => {
    createEvent = async () => {
      throw new AppleError(code, "x");
    };
    await logSessionsToCalendar([session({ id: 1 }), session({ id: 2 })]);
    expect(toasts).toEqual([text]);
    createEvent = vi.fn(async () => ({ event_id: "E" }));
    await logSessionsToCalendar([session({ id: 1 })]);
    expect(createEvent).not.toHaveBeenCalled();
  });
});

describe("markLogged", () => {
  it("claims each id once and keeps the 200 newest before it", () => {
    localStorage.setItem(LOGGED_KEY, JSON.stringify(Array.from({ length: 250 }, (_, i) => String(i))));
    expect(markLogged(3)).toBe(false); // 3 is stored
    expect(markLogged(999)).toBe(true);
    expect(markLogged(999)).toBe(false);
    const stored = JSON.parse(localStorage.getItem(LOGGED_KEY)!) as string[];
    expect(stored).toHaveLength(201);
    expect(stored[0]).toBe("50");
    expect(stored.at(-1)).toBe("999");
  });

  it.each([
    ["not JSON", "{oops"],
    ["an object", '{"a":1}'],
    ["mixed", '[1,"2",null]'],
  ])("reads a stored list that is %s without throwing", (_what, raw) => {
    localStorage.setItem(LOGGED_KEY, raw);
    expect(markLogged("2")).toBe(raw !== '[1,"2",null]');
    expect(markLogged("5")).toBe(true);
  });
});
