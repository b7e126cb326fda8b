// @vitest-environment jsdom
// The calendar settings of this Mac and the Apple Calendar card's states, with a stand-in helper.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppleCalendarCard } from "./AppleCalendarCard.tsx";
import { AppleError, type AppleCalendar, type AppleStatus } from "./bridge.ts";
import { calendarDefaults, calendarSettingsStore, clearMirroredEvents, migrateCalendarSettings, type MirrorRecord } from "./calendarSettings.ts";
import { appleDeps } from "./deps.ts";
import { resetAll } from "../core/links/index.ts";

beforeEach(() => {
  localStorage.clear();
  calendarSettingsStore.setState({ ...calendarDefaults });
});
afterEach(() => {
  cleanup();
  resetAll();
});

describe("calendar settings", () => {
  it("hides and shows calendars, never listing one twice", () => {
    const s = calendarSettingsStore.getState();
    s.setShown("a", false);
    s.setShown("b", false);
    s.setShown("a", false);
    expect(calendarSettingsStore.getState().hidden).toEqual(["b", "a"]);
    s.setShown("b", true);
    expect(calendarSettingsStore.getState().hidden).toEqual(["a"]);
    expect(JSON.parse(localStorage.getItem("vantle.appleCalendar")!)).toMatchObject({ version: 1, state: { hidden: ["a"] } });
  });

  it("keeps the 500 newest event cards, a noted one moving to the end", () => {
    calendarSettingsStore.setState({ eventCards: Array.from({ length: 500 }, (_, i) => `k${i}`) });
    calendarSettingsStore.getState().noteEventCard("k3");
    calendarSettingsStore.getState().noteEventCard("new");
    const cards = calendarSettingsStore.getState().eventCards;
    expect(cards).toHaveLength(500);
    expect(cards.slice(-2)).toEqual(["k3", "new"]);
    expect(cards).not.toContain("k0");
  });

  it.each([
    [
      "drops 'none' and gives mirrored boards 'default' from version 0",
      0,
      { mirrorBoards: { "1:a": "none", "1:b": "cal" }, mirrored: { "1:a:t": {} as MirrorRecord, "1:c:t": {} as MirrorRecord } },
      { "1:b": "cal", "1:a": "default", "1:c": "default" },
    ],
    ["leaves version 1 alone", 1, { mirrorBoards: { "1:a": "none" } }, { "1:a": "none" }],
  ])("migration %s", (_name, version, state, expected) => {
    expect(migrateCalendarSettings(state, version).mirrorBoards).toEqual(expected);
  });

  it("switching the mirror off deletes today's and later events, keeps past ones, and forgets every record", async () => {
    const now = new Date(2026, 2, 10, 15, 0).getTime();
    const record = (event_id: string, start: Date): MirrorRecord => ({
      calendar_id: "c",
      title: "t",
      notes: "",
      start_at: start.getTime(),
      end_at: start.getTime() + 1800_000,
      event_id,
    });
    calendarSettingsStore.setState({
      mirrored: {
        "1:b:past": record("e-past", new Date(2026, 2, 9, 10)),
        "1:b:early": record("e-early", new Date(2026, 2, 10, 0, 0)),
        "1:b:later": record("e-later", new Date(2026, 2, 12, 9)),
        "1:b:gone": record("e-gone", new Date(2026, 2, 11, 9)),
      },
    });
    const deleted: string[] = [];
    await clearMirroredEvents(async (id) => {
      deleted.push(id);
      if (id === "e-gone") throw new AppleError("not_found", "No such event.");
    }, now);
    expect(deleted).toEqual(["e-early", "e-later", "e-gone"]);
    expect(calendarSettingsStore.getState().mirrored).toEqual({});
  });
});

describe("the Apple Calendar card", () => {
  const calendars: AppleCalendar[] = [
    { id: "work", title: "Work", account: "iCloud", colour: "#3366FF", writable: true },
    { id: "holidays", title: "Holidays", account: "Subscribed", colour: "#33AA55", writable: false },
  ];
  const show = (status: AppleStatus, extra: Parameters<typeof appleDeps.set>[0] = {}) => {
    appleDeps.set({ status: async () => status, calendars: async () => calendars, privacyHere: () => true, ...extra });
    const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    return render(
      <QueryClientProvider client={qc}>
        <AppleCalendarCard />
      </QueryClientProvider>,
    );
  };

  it("shows nothing where the helper is not available", async () => {
    const { container } = show({ available: false, reminders: "undetermined", calendar: "undetermined" });
    await new Promise((r) => setTimeout(r, 20));
    expect(container).toBeEmptyDOMElement();
  });

  it("offers to connect, asks for access and switches the feature on when granted", async () => {
    const requestAccess = vi.fn(async () => "granted" as const);
    show({ available: true, reminders: "undetermined", calendar: "undetermined" }, { requestAccess });
    expect(await screen.findByText(/Connecting allows it here; the choice is kept in a file on this computer\./)).toBeInTheDocument();
    expect(screen.queryByText(/will ask/)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Connect" }));
    await waitFor(() => expect(calendarSettingsStore.getState().enabled).toBe(true));
    expect(requestAccess).toHaveBeenCalledWith("calendar");
  });

  it("when denied, says how to allow it and checks again", async () => {
    const openPrivacy = vi.fn(async () => {});
    show({ available: true, reminders: "granted", calendar: "denied" }, { openPrivacy });
    expect(await screen.findByText("Vantle isn’t allowed to use Calendar")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Open System Settings" }));
    expect(openPrivacy).toHaveBeenCalledWith("calendar");
    expect(screen.getByRole("button", { name: "Check again" })).toBeInTheDocument();
  });

  it("when denied where the choice is kept in a file, says where, shows it, and asking again only forgets the refusal until the user connects", async () => {
    const file = "/home/ada/.local/share/com.vantle.desktop/event-store/access.json";
    const answers: Array<"granted" | "denied" | "undetermined"> = ["denied", "undetermined", "granted"];
    // The helper as the file has it: each answer is also what the status says next.
    const now: AppleStatus = { available: true, reminders: "granted", calendar: "denied", access_file: file };
    const requestAccess = vi.fn(async () => (now.calendar = answers.shift()!));
    const showAccessFile = vi.fn(async () => {});
    show(now, { requestAccess, showAccessFile, status: async () => ({ ...now }) });
    const way = await screen.findByTestId("access-file-way-out");
    expect(screen.getByText("Vantle isn’t allowed to use Calendar")).toBeInTheDocument();
    expect(way).toHaveTextContent(
      `On this computer the choice is kept in a file: ${file}. Ask again to be asked anew, or change “calendar” to “granted” in that file and check again.`,
    );
    expect(screen.queryByRole("button", { name: "Open System Settings" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Show the access file" }));
    expect(showAccessFile).toHaveBeenCalledWith(file);
    fireEvent.click(screen.getByRole("button", { name: "Ask again" }));
    await waitFor(() => expect(requestAccess).toHaveBeenCalledTimes(1));
    expect(calendarSettingsStore.getState().enabled).toBe(false);
    // The file still says no: nothing changes. The button is off while the first answer is still being
    // taken in; a click then would do nothing.
    await waitFor(() => expect(screen.getByRole("button", { name: "Ask again" })).toBeEnabled());
    fireEvent.click(screen.getByRole("button", { name: "Ask again" }));
    // Forgotten, not granted: the card offers to connect, and only the user's press asks.
    fireEvent.click(await screen.findByRole("button", { name: "Connect" }));
    await waitFor(() => expect(calendarSettingsStore.getState().enabled).toBe(true));
    expect(requestAccess.mock.calls).toEqual([["calendar", { again: true }], ["calendar", { again: true }], ["calendar"]]);
  });

  it("when on, ticks shown calendars, logs to the first writable calendar and mirrors to it by default", async () => {
    calendarSettingsStore.setState({ enabled: true, hidden: ["holidays"] });
    show({ available: true, reminders: "granted", calendar: "granted" });
    expect(await screen.findByRole("checkbox", { name: /Work/ })).toBeChecked();
    expect(screen.getByRole("checkbox", { name: /Holidays/ })).not.toBeChecked();
    fireEvent.click(screen.getByRole("switch", { name: "Add finished sessions to a calendar" }));
    expect(calendarSettingsStore.getState()).toMatchObject({ logSessions: true, logCalendarId: "work" });
    fireEvent.click(screen.getByRole("switch", { name: "Put cards with a time on a calendar" }));
    expect(calendarSettingsStore.getState()).toMatchObject({ mirror: true, mirrorCalendarId: "work" });
    fireEvent.click(screen.getByRole("button", { name: "Turn off" }));
    expect(calendarSettingsStore.getState().enabled).toBe(false);
  });

  it("with no calendars, says where this build keeps them and how one is added", async () => {
    calendarSettingsStore.setState({ enabled: true });
    show({ available: true, reminders: "granted", calendar: "granted", access_file: "/home/ada/store/access.json" }, { calendars: async () => [] });
    expect(
      await screen.findByText(
        "There are no calendars on this computer yet. Each calendar is an iCalendar file (.ics) in /home/ada/store/calendars: put one there, exported from any calendar app, and it shows here.",
      ),
    ).toBeInTheDocument();
  });

  it("says when the calendar chosen for the log is gone", async () => {
    calendarSettingsStore.setState({ enabled: true, logSessions: true, logCalendarId: "deleted" });
    show({ available: true, reminders: "granted", calendar: "granted" });
    expect(await screen.findByText("The calendar chosen before is gone. Choose another.")).toBeInTheDocument();
  });
});
