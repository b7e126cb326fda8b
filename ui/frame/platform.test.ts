// The texts that name the machine, its system or its keys: on macOS they read as they always did; on
// any other platform they say the same in that platform's words. Each case loads the texts afresh
// with the platform name a browser there reports.
import { afterEach, describe, expect, it, vi } from "vitest";

type Read = () => Promise<string>;

const platforms = { mac: "MacIntel", linux: "Linux x86_64" } as const;

/** Each text that names the machine: where it lives, and its words on macOS and on Linux. */
const cases: Array<[string, Read, string, string]> = [
  [
    "the app size hint",
    async () => (await import("./settings/texts.ts")).settingsTexts.sizeHint,
    "How big everything draws, in every Vantle window. Just for this Mac.",
    "How big everything draws, in every Vantle window. Just for this computer.",
  ],
  [
    "the touch mode hint",
    async () => (await import("./settings/texts.ts")).settingsTexts.touchHint,
    "Larger buttons and navigation along the bottom, for an iPad in Sidecar. Automatic turns it on while this window is on the iPad.",
    "Larger buttons and navigation along the bottom, for a tablet used as a screen. Automatic turns it on while this window is on the tablet.",
  ],
  [
    "the window on a touch screen",
    async () => (await import("./settings/texts.ts")).settingsTexts.onIpad,
    " This window is on the iPad now.",
    " This window is on the tablet now.",
  ],
  [
    "the window off a touch screen",
    async () => (await import("./settings/texts.ts")).settingsTexts.notOnIpad,
    " This window is not on an iPad now.",
    " This window is not on a tablet now.",
  ],
  [
    "the start prompts switch",
    async () => (await import("./settings/integrationTexts.ts")).integrationTexts.startPromptsHint,
    "A notification, and a card on Focus, when a task’s start time arrives. Vantle only offers: it never starts or switches a timer by itself. On this Mac only.",
    "A notification, and a card on Focus, when a task’s start time arrives. Vantle only offers: it never starts or switches a timer by itself. On this computer only.",
  ],
  [
    "the input test",
    async () => (await import("./account/InputTest.tsx")).inputTestTexts.intro.split(".")[0],
    "For checking touch on an iPad in Sidecar",
    "For checking touch on a tablet used as a screen",
  ],
  [
    "no calendars",
    async () => (await import("../apple/texts.ts")).calendarTexts.noCalendars,
    "There are no calendars on this Mac yet.",
    "There are no calendars on this computer yet.",
  ],
  [
    "the session log",
    async () => (await import("../apple/texts.ts")).calendarTexts.logHint,
    "Each session stopped on this Mac becomes an event from its start to its end, with the board and the focused time in its notes.",
    "Each session stopped on this computer becomes an event from its start to its end, with the board and the focused time in its notes.",
  ],
  [
    "no writable calendar",
    async () => (await import("../apple/texts.ts")).calendarTexts.noWritable,
    "None of the calendars on this Mac can take new events.",
    "None of the calendars on this computer can take new events.",
  ],
  [
    "today's events",
    async () => (await import("../apple/texts.ts")).calendarTexts.todayBody,
    "See what is coming up today from the calendars on this Mac, and start a timer on an event or keep it as a task.",
    "See what is coming up today from the calendars on this computer, and start a timer on an event or keep it as a task.",
  ],
  [
    "who asks for calendar access",
    async () => (await import("../apple/texts.ts")).calendarTexts.willAsk,
    " macOS will ask whether Vantle may use Calendar.",
    " Connecting allows it here; the choice is kept in a file on this computer.",
  ],
  [
    "where calendars come from",
    async () => (await import("../apple/texts.ts")).storeTexts.calendars("/home/ada/.local/share/com.vantle.desktop/event-store/calendars"),
    "",
    " Each calendar is an iCalendar file (.ics) in /home/ada/.local/share/com.vantle.desktop/event-store/calendars: put one there, exported from any calendar app, and it shows here.",
  ],
  [
    "where calendars come from, the folder unknown",
    async () => (await import("../apple/texts.ts")).storeTexts.calendars(null),
    "",
    " Each calendar is an iCalendar file (.ics) in the calendars folder of Vantle’s event store (VANTLE_EVENT_STORE, by default ~/.local/share/com.vantle.desktop/event-store): put one there, exported from any calendar app, and it shows here.",
  ],
  [
    "where reminder lists come from",
    async () => (await import("../apple/texts.ts")).storeTexts.reminders("/s/reminders"),
    "",
    " Each list is an iCalendar file (.ics) of to-dos in /s/reminders: put one there and it shows here.",
  ],
  [
    "where notes come from",
    async () => (await import("../apple/texts.ts")).storeTexts.notes("/s/notes"),
    "",
    " Notes are read from /s/notes, or the folder VANTLE_NOTES_FOLDER names: each .html file is a note, titled by its name, and each folder in it a Notes folder.",
  ],
  [
    "a personal key's example name",
    async () => (await import("./settings/integrationTexts.ts")).integrationTexts.keyPlaceholder,
    "Name, e.g. Claude Code on my MacBook",
    "Name, e.g. Claude Code on my laptop",
  ],
  [
    "the calendar mirror",
    async () => (await import("../apple/texts.ts")).calendarTexts.mirrorHint.split(". ").at(-1)!,
    "On this Mac only, so the events aren’t made twice.",
    "On this computer only, so the events aren’t made twice.",
  ],
  [
    "a helper failure without words",
    async () => (await import("../apple/texts.ts")).bridgeTexts.fallback,
    "Something went wrong talking to this Mac.",
    "Something went wrong talking to this computer.",
  ],
  [
    "the helper outside the app",
    async () => (await import("../apple/texts.ts")).bridgeTexts.needsApp,
    "This needs the Vantle app on a Mac.",
    "This needs the Vantle desktop app.",
  ],
  ["the Reminders card", async () => (await import("../apple/reminders/texts.ts")).remindersTexts.onThisMac, "On this Mac", "On this computer"],
  [
    "the Reminders explainer",
    async () => (await import("../apple/reminders/texts.ts")).remindersTexts.explainer,
    "Each list you switch on becomes a Vantle board, and the two are kept in step both ways. It syncs while Vantle is open on this Mac, so set it up on one Mac only. Vantle never deletes a reminder.",
    "Each list you switch on becomes a Vantle board, and the two are kept in step both ways. It syncs while Vantle is open on this computer, so set it up on one computer only. Vantle never deletes a reminder.",
  ],
  [
    "lost Reminders access on a board",
    async () => (await import("../apple/reminders/texts.ts")).remindersTexts.bannerLostAccess,
    " Vantle no longer has access to Reminders on this Mac, so changes on either side are not being carried across. Nothing is lost: they sync once it is reconnected.",
    " Vantle no longer has access to Reminders on this computer, so changes on either side are not being carried across. Nothing is lost: they sync once it is reconnected.",
  ],
  [
    "lost access notice",
    async () => (await import("../apple/reminders/texts.ts")).remindersTexts.lostAccessTo(["Reminders", "Calendar"]),
    "Vantle has lost access to Reminders and Calendar on this Mac.",
    "Vantle has lost access to Reminders and Calendar on this computer.",
  ],
  [
    "Notes outside the app",
    async () => (await import("../apple/notes/texts.ts")).notesTexts.errors.unavailable.body,
    "This needs the Vantle app on a Mac.",
    "This needs the Vantle desktop app.",
  ],
  [
    "a Notes failure without words",
    async () => (await import("../apple/notes/texts.ts")).notesTexts.errors.fallback,
    "Something went wrong talking to this Mac.",
    "Something went wrong talking to this computer.",
  ],
  [
    "the receipt's idle rows",
    async () => (await import("../ledger/texts.ts")).idleTexts.idleFor(10, 25),
    "Mac idle for 10 of 25 min",
    "Computer idle for 10 of 25 min",
  ],
  [
    "the Ledger's idle mark",
    async () => (await import("../ledger/texts.ts")).ledgerTexts.idleReview(12),
    "Mac idle 12 min — review",
    "Computer idle 12 min — review",
  ],
  [
    "the Ledger's idle tooltip",
    async () => (await import("../ledger/texts.ts")).ledgerTexts.idleTooltip,
    "The Mac saw no keyboard or mouse for this long during the entry. Nothing was changed because of it.",
    "The computer saw no keyboard or mouse for this long during the entry. Nothing was changed because of it.",
  ],
  [
    "an entry's idle note",
    async () => (await import("../ledger/model/billing.ts")).idleNote({ status: "unbilled", idle_seconds: 600, idle_decision: "kept" })!,
    "Mac idle 10 min · kept",
    "Computer idle 10 min · kept",
  ],
  [
    "the tray's idle line",
    async () => (await import("../boards/model/tray.ts")).timeRowTexts.idle(7),
    "Mac idle for 7 min of this entry",
    "Computer idle for 7 min of this entry",
  ],
  [
    "a bar press with no timer",
    async () => (await import("../busybar/texts.ts")).outcomeTexts.noTimer,
    "ignored: no timer on this Mac",
    "ignored: no timer on this computer",
  ],
  ["the comment send key", async () => (await import("../boards/comments/texts.ts")).commentTexts.sendKey, "⌘↵", "Ctrl ↵"],
  [
    "a failed copy of a comment",
    async () => (await import("../boards/comments/texts.ts")).commentTexts.copyFailed,
    "Couldn’t copy. Select the text and press ⌘C.",
    "Couldn’t copy. Select the text and press Ctrl+C.",
  ],
  ["the add-and-start key", async () => (await import("../boards/page/texts.ts")).pageTexts.addStartKey, "⌘↩", "Ctrl ↩"],
];

async function onPlatform(name: string): Promise<void> {
  vi.resetModules();
  vi.stubGlobal("navigator", { platform: name, userAgent: "", language: "en-GB" });
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

describe("texts that name the machine", () => {
  it.each(cases)("%s reads as the Mac's own words on macOS", async (_what, read, mac) => {
    await onPlatform(platforms.mac);
    expect(await read()).toBe(mac);
  });

  it.each(cases)("%s says it in this platform's words on Linux", async (_what, read, _mac, linux) => {
    await onPlatform(platforms.linux);
    expect(await read()).toBe(linux);
  });
});

/**
 * Texts that are the Mac's own instructions (its settings app and where things are in it): there is
 * no such place elsewhere to name, so they stay as they are on every platform.
 */
const macInstructions = [/System Settings →/, /^macOS only asks once/];

/** Every string a texts module holds, and what its functions give for plain arguments. */
function stringsOf(value: unknown, seen = new Set<unknown>()): string[] {
  if (typeof value === "string") return [value];
  if (value === null || (typeof value !== "object" && typeof value !== "function")) return [];
  if (seen.has(value)) return [];
  seen.add(value);
  if (typeof value === "function") {
    const args = Array.from({ length: value.length }, (_, i) => (i % 2 === 0 ? "Acme" : 2));
    try {
      return stringsOf(value(...args), seen);
    } catch {
      return [];
    }
  }
  return Object.values(value as Record<string, unknown>).flatMap((v) => stringsOf(v, seen));
}

describe("on Linux, no text names the Mac as the machine", () => {
  const modules = import.meta.glob(["../**/texts.ts", "../**/*Texts.ts", "!../**/node_modules/**"]);

  it("reads every texts module", () => {
    expect(Object.keys(modules).length).toBeGreaterThan(30);
  });

  it.each(Object.keys(modules))("%s", async (path) => {
    await onPlatform(platforms.linux);
    const fresh = import.meta.glob(["../**/texts.ts", "../**/*Texts.ts", "!../**/node_modules/**"]);
    const texts = stringsOf(await fresh[path]()).filter((t) => !macInstructions.some((m) => m.test(t)));
    const naming = texts.filter((t) => /\bMac\b|MacBook|macOS|\biPad\b|Sidecar|⌘|⌥/.test(t));
    expect(naming).toEqual([]);
  });
});
