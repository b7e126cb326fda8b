// Calendar in the real desktop shell: the page's Apple calls run the real vantle-apple on a store
// folder of the test's own (TZ fixed to UTC), and every event written is read back with Python's
// icalendar (Debian's, hence /usr/bin/python3) as another calendar program would.
//
// The Apple area's modules are bundled from ui/apple as they are and loaded into the main window's
// page; the hub's answer for the mirror is given by the test.

import { build } from "esbuild";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { VantleApp } from "./harness";

let app: VantleApp;
let store: string;

const day = new Date();
const ymd = (d: Date) => d.toISOString().slice(0, 10).replace(/-/g, "");
const tomorrow = new Date(Date.UTC(day.getUTCFullYear(), day.getUTCMonth(), day.getUTCDate() + 1));
const tomorrowAt = (h: number, m = 0) => Date.UTC(tomorrow.getUTCFullYear(), tomorrow.getUTCMonth(), tomorrow.getUTCDate(), h, m);

type IcsEvent = { uid: string; summary: string; description: string; dtstart: string; dtend: string };
function readCalendar(id: string): IcsEvent[] {
  const script = `
import json, sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
out = []
for e in cal.walk("VEVENT"):
    out.append({"uid": str(e.get("UID")), "summary": str(e.get("SUMMARY")), "description": str(e.get("DESCRIPTION", "")),
                "dtstart": e.decoded("DTSTART").isoformat(), "dtend": e.decoded("DTEND").isoformat()})
print(json.dumps(out))`;
  return JSON.parse(execFileSync("/usr/bin/python3", ["-c", script, join(store, "calendars", `${id}.ics`)]).toString()) as IcsEvent[];
}

beforeAll(async () => {
  store = mkdtempSync(join(process.env.VANTLE_E2E_WORK ?? tmpdir(), "event-store-"));
  mkdirSync(join(store, "calendars"));
  writeFileSync(join(store, "access.json"), JSON.stringify({ reminders: "denied", calendar: "granted" }));
  const head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vantle tests//EN\r\n";
  writeFileSync(
    join(store, "calendars", "work.ics"),
    `${head}X-WR-CALNAME:Work\r\nBEGIN:VEVENT\r\nUID:late-meeting\r\nSUMMARY:Late meeting\r\nDTSTART:${ymd(day)}T235000Z\r\nDTEND:${ymd(tomorrow)}T000000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n`,
  );
  writeFileSync(join(store, "calendars", "home.ics"), `${head}X-WR-CALNAME:Home\r\nEND:VCALENDAR\r\n`);

  const bundled = await build({
    stdin: {
      contents: `
        export * from "./bridge.ts";
        export { calendarSettingsStore, clearMirroredEvents } from "./calendarSettings.ts";
        export { mirrorDeps, runCalendarMirror } from "./mirror.ts";
        export { logSessionsToCalendar, sessionLogDeps } from "./sessionLog.ts";`,
      resolveDir: join(__dirname, "../../ui/apple"),
      loader: "ts",
    },
    bundle: true,
    format: "iife",
    globalName: "__apple",
    target: "es2022",
    write: false,
    logLevel: "silent",
  });
  app = await VantleApp.start({ env: { VANTLE_EVENT_STORE: store, TZ: "UTC" } });
  await app.window("main");
  await app.run(`${bundled.outputFiles[0].text}\nwindow.__apple = __apple; return true;`);
});

afterAll(async () => {
  await app?.stop();
});

describe("the Apple helper from the page", () => {
  it("answers permission for Calendar while access.json denies it", async () => {
    writeFileSync(join(store, "access.json"), JSON.stringify({ reminders: "denied", calendar: "denied" }));
    try {
      expect(await app.runAsync(`return await __apple.appleStatus();`)).toEqual({
        available: true,
        reminders: "denied",
        calendar: "denied",
        access_file: join(store, "access.json"),
      });
      expect(await app.runAsync(`return await __apple.appleCalendars().then(() => "resolved", (e) => e.code);`)).toBe("permission");
    } finally {
      writeFileSync(join(store, "access.json"), JSON.stringify({ reminders: "denied", calendar: "granted" }));
    }
  });

  it("reads access from the store, refuses what is denied, and lists today's events", async () => {
    expect(await app.runAsync(`return await __apple.appleStatus();`)).toEqual({
      available: true,
      reminders: "denied",
      calendar: "granted",
      access_file: join(store, "access.json"),
    });
    expect(await app.runAsync(`return await __apple.appleReminderLists().then(() => "resolved", (e) => [e.name, e.code]);`)).toEqual([
      "AppleError",
      "permission",
    ]);
    const events = await app.runAsync<{ title: string; calendar_id: string }[]>(`
      const now = Date.now(), midnight = new Date(now); midnight.setHours(24, 0, 0, 0);
      return await __apple.appleEvents(now, midnight.getTime());`);
    // Until 23:50 UTC the late meeting is still to come today.
    if (new Date().getUTCHours() * 60 + new Date().getUTCMinutes() < 23 * 60 + 50) {
      expect(events.map((e) => [e.title, e.calendar_id])).toEqual([["Late meeting", "work"]]);
    }
  });

  it("mirrors a card into the default calendar, follows its move, and deletes it when switched off", async () => {
    const task = (start: number) => ({
      id: "t1",
      connection_id: "c",
      board_id: "b",
      title: "Write report",
      board_name: "Studio",
      url: "https://hub.example/t/1",
      start_at: new Date(start).toISOString(),
      allotted_minutes: 45,
    });
    const mirror = (start: number) =>
      app.runAsync<Record<string, { event_id: string }>>(
        `
        __apple.calendarSettingsStore.setState({ enabled: true, mirror: true, mirrorCalendarId: "work", mirrorBoards: { "c:b": "default" } });
        __apple.mirrorDeps.set({ starting: async () => ({ data: [args[0]], boards: ["c:b"], complete: true }) });
        await __apple.runCalendarMirror();
        return __apple.calendarSettingsStore.getState().mirrored;`,
        task(start),
      );

    const first = await mirror(tomorrowAt(10));
    const uid = first["c:b:t1"].event_id;
    const made = readCalendar("work").find((e) => e.uid === uid);
    expect(made).toEqual({
      uid,
      summary: "Write report",
      description: "From Vantle · Studio\nhttps://hub.example/t/1",
      dtstart: new Date(tomorrowAt(10)).toISOString().replace(".000Z", "+00:00"),
      dtend: new Date(tomorrowAt(10, 45)).toISOString().replace(".000Z", "+00:00"),
    });

    const moved = await mirror(tomorrowAt(11));
    expect(moved["c:b:t1"].event_id).toBe(uid);
    expect(
      readCalendar("work")
        .filter((e) => e.summary === "Write report")
        .map((e) => [e.uid, e.dtstart]),
    ).toEqual([[uid, new Date(tomorrowAt(11)).toISOString().replace(".000Z", "+00:00")]]);

    await app.runAsync(`
      __apple.calendarSettingsStore.getState().setMirror(false);
      await __apple.clearMirroredEvents(__apple.deleteAppleEvent, Date.now());`);
    expect(readCalendar("work").filter((e) => e.summary === "Write report")).toEqual([]);
  });

  it("logs a stopped session to the chosen calendar once", async () => {
    const started = tomorrowAt(8);
    const session = {
      id: 501,
      run_id: null,
      status: "unbilled",
      task_title: "Draft contract",
      board_name: "Studio",
      started_at: started,
      ended_at: started + 25 * 60_000,
      focus_seconds: 1500,
      overtime_seconds: 0,
    };
    await app.runAsync(
      `
      __apple.calendarSettingsStore.setState({ enabled: true, logSessions: true, logCalendarId: "home" });
      __apple.sessionLogDeps.set({ toast: (m) => { window.__toasts = [...(window.__toasts ?? []), m]; } });
      await __apple.logSessionsToCalendar([args[0]]);
      await __apple.logSessionsToCalendar([args[0]]);`,
      session,
    );
    const logged = readCalendar("home");
    expect(logged.map(({ summary, description, dtstart, dtend }) => ({ summary, description, dtstart, dtend }))).toEqual([
      {
        summary: "Draft contract",
        description: "Board: Studio\nFocused: 25m",
        dtstart: new Date(started).toISOString().replace(".000Z", "+00:00"),
        dtend: new Date(started + 25 * 60_000).toISOString().replace(".000Z", "+00:00"),
      },
    ]);
    expect(await app.run("return window.__toasts ?? []")).toEqual([]);
  });
});
