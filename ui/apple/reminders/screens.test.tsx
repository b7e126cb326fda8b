// @vitest-environment jsdom
// The Reminders card, the boards' mark, the stuck board's banner and the lost-access notice, drawn
// from the store and the Apple status as a user meets them.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queryClient, queryKeys } from "../../core/cache/index.ts";
import type { Board } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../../core/toast/store.ts";
import type { AppleStatus } from "../bridge.ts";
import { calendarSettingsStore } from "../calendarSettings.ts";
import { appleDeps } from "../deps.ts";
import { linkingDeps, type ReminderList } from "./linking.ts";
import type { RemindersLink } from "./model/sync.ts";
import { RemindersCard, syncDetails } from "./RemindersCard.tsx";
import { resetRemindersRunner } from "./runner.ts";
import { AppleAccessNotice, RemindersStuckMark, RemindersSyncProblemBanner, reopenAccessNotice } from "./StatusPieces.tsx";
import { remindersStore } from "./store.ts";
import { resetAll } from "../../core/links/index.ts";

const ACCOUNT = "http://hub#1";
const board = (id: string, name: string) => ({ connection_id: "7", id, name, provider: "native", columns: [] }) as unknown as Board;
const linkFor = (list: string, boardId: string, more: Partial<RemindersLink> = {}): RemindersLink => ({
  account: ACCOUNT,
  list_id: list,
  list_title: list === "L" ? "Errands" : "Gone list",
  connection_id: "7",
  board_id: boardId,
  on: true,
  pairs: [],
  ignored_reminders: [],
  ignored_tasks: [],
  last_synced_at: null,
  last_error: null,
  last_log: [],
  ...more,
});
const status = (reminders: AppleStatus["reminders"], calendar: AppleStatus["calendar"] = "granted"): AppleStatus => ({ available: true, reminders, calendar });

let lists: ReminderList[];
let requested: string[];
let answer: AppleStatus["reminders"];

function setStatus(s: AppleStatus) {
  appleDeps.set({ status: async () => s });
  queryClient.setQueryData(["apple", "status"], s);
}

beforeEach(() => {
  queryClient.clear();
  resetToasts();
  keepToastsUntilDismissed();
  resetRemindersRunner();
  remindersStore.setState({ links: [], syncing: false, denied: false });
  calendarSettingsStore.setState({ enabled: false });
  useAuthStore.setState({ hubUrl: "http://hub", token: "secret", user: { id: 1 } as never });
  queryClient.setQueryData(queryKeys.allBoards, [board("b1", "Errands board")]);
  lists = [{ id: "L", title: "Errands", account: "iCloud", colour: "#FF0000" }];
  requested = [];
  answer = "granted";
  linkingDeps.set({
    lists: async () => lists,
    requestAccess: async (kind) => {
      requested.push(kind);
      // The system remembers the answer, as the status read afterwards tells.
      appleDeps.set({ status: async () => ({ available: true, reminders: answer, calendar: "granted" }) });
      return answer;
    },
    appleLinksHere: () => false,
  });
  reopenAccessNotice();
});

afterEach(() => {
  cleanup();
  resetAll();
});

const wrap = (node: ReactNode) => render(<QueryClientProvider client={queryClient}>{node}</QueryClientProvider>);
const toasts = () => useToastStore.getState().toasts.map((t) => [t.kind, t.message]);
const blockedText =
  "Vantle isn’t allowed to see your reminders. macOS only asks once: switch on “vantle-desktop” (that is Vantle) in System Settings → Privacy & Security → Reminders, then check again.";

describe("RemindersCard", () => {
  it.each([
    ["access denied", status("denied"), false],
    ["access granted but a run found it missing", status("granted"), true],
  ])("is blocked with %s, and Check again asks once more", async (_name, s, denied) => {
    setStatus(s);
    remindersStore.setState({ denied });
    wrap(<RemindersCard />);
    expect(await screen.findByText(blockedText, { exact: false })).toBeInTheDocument();
    expect(screen.queryByText("Connected")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Check again" }));
    await waitFor(() => expect(requested).toEqual(["reminders"]));
    await waitFor(() => expect(remindersStore.getState().denied).toBe(false));
  });

  it("not connected offers Connect; a refusal leaves it not connected", async () => {
    setStatus(status("undetermined"));
    answer = "denied";
    wrap(<RemindersCard />);
    expect(await screen.findByText("Not connected")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Connect" }));
    await waitFor(() => expect(requested).toEqual(["reminders"]));
    await waitFor(() => expect(queryClient.getQueryData<AppleStatus>(["apple", "status"])?.reminders).toBe("denied"));
    expect(screen.getByText(blockedText, { exact: false })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Check again" })).toBeInTheDocument();
  });

  it("connected: a row per list with its board, its error and its switch; a gone list's row turns its link off", async () => {
    setStatus(status("granted"));
    lists = [...lists, { id: "H", title: "Home", account: "", colour: null }];
    remindersStore.setState({
      links: [
        linkFor("L", "b1", { last_error: "The hub is down.", last_synced_at: Date.now() - 5 * 60_000 }),
        linkFor("G", "b9"),
        { ...linkFor("X", "b1"), account: "other#2" },
        linkFor("H", "b1", { on: false }),
      ],
    });
    wrap(<RemindersCard />);
    expect(await screen.findByText("Connected")).toBeInTheDocument();
    expect(await screen.findByText("iCloud · Board “Errands board”")).toBeInTheDocument();
    expect(screen.getByText("The hub is down.")).toBeInTheDocument();
    expect(screen.getByRole("switch", { name: "Sync Errands as a board" })).toHaveAttribute("aria-checked", "true");
    expect(screen.getByRole("switch", { name: "Sync Home as a board" })).toHaveAttribute("aria-checked", "false");
    // a list that is off shows its account alone (none here); one of no account that is on, its board alone
    fireEvent.click(screen.getByRole("switch", { name: "Sync Home as a board" }));
    expect(await screen.findByText("Board “Errands board”")).toBeInTheDocument();
    expect(screen.getByText("Last synced 5 min ago")).toBeInTheDocument();

    expect(screen.getByText("This list is no longer in Reminders")).toBeInTheDocument();
    await waitFor(() => expect(screen.getByRole("switch", { name: "Sync Gone list as a board" })).toBeEnabled());
    fireEvent.click(screen.getByRole("switch", { name: "Sync Gone list as a board" }));
    expect(remindersStore.getState().links.find((l) => l.list_id === "G")?.on).toBe(false);
    expect(toasts()).toEqual([
      ["info", "“Home” is syncing again."],
      ["info", "“Gone list” no longer syncs. Its board and its reminders stay as they are."],
    ]);
  });

  it.each<[string, () => Promise<ReminderList[]>, string | RegExp]>([
    ["reading", () => new Promise<ReminderList[]>(() => {}), "Reading your lists…"],
    // The helper's lists are files in its store: the empty card says which folder (the suites run as Linux).
    [
      "empty",
      async () => [],
      /^No lists in Reminders yet\. Each list is an iCalendar file \(\.ics\) of to-dos in \/home\/ada\/store\/reminders: put one there/,
    ],
    ["failed", async () => Promise.reject(new Error("Reminders did not answer.")), "Reminders did not answer."],
  ])("shows the lists %s", async (_name, read, text) => {
    setStatus({ ...status("granted"), access_file: "/home/ada/store/access.json" });
    linkingDeps.set({ lists: read, appleLinksHere: () => false });
    wrap(<RemindersCard />);
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it("footer: Syncing… while a run goes, Not synced yet before any", async () => {
    setStatus(status("granted"));
    remindersStore.setState({ links: [linkFor("L", "b1")] });
    wrap(<RemindersCard />);
    expect(await screen.findByText("Not synced yet")).toBeInTheDocument();
    act(() => remindersStore.setState({ syncing: true }));
    expect(screen.getByText("Syncing…")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Sync now" })).toBeDisabled();
  });

  it("copies the sync details through the clipboard, and says when it could not", async () => {
    setStatus(status("granted"));
    remindersStore.setState({ links: [linkFor("L", "b1", { last_log: ["(idle) 09:00:00: read 0; cols"] })] });
    const written: string[] = [];
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText: async (t: string) => void written.push(t) } });
    wrap(<RemindersCard />);
    fireEvent.click(await screen.findByRole("button", { name: "Copy sync details" }));
    await waitFor(() => expect(written).toEqual(["Errands (on), 0 pairs\n(idle) 09:00:00: read 0; cols"]));
    expect(toasts()).toEqual([["success", "Sync details copied"]]);
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText: async () => Promise.reject(new Error("no")) } });
    fireEvent.click(screen.getByRole("button", { name: "Copy sync details" }));
    await waitFor(() => expect(toasts().at(-1)).toEqual(["error", "Could not copy the sync details."]));
  });

  it("copies No lists linked. without links, and the others' records line by line", () => {
    expect(syncDetails([])).toBe("No lists linked.");
    expect(syncDetails([linkFor("L", "b1"), linkFor("G", "b2", { on: false, pairs: [{} as never, {} as never] })])).toBe(
      "Errands (on), 0 pairs\nno sync recorded yet\n\nGone list (off), 2 pairs\nno sync recorded yet",
    );
  });

  it("shows nothing without the helper or signed out", () => {
    setStatus({ available: false, reminders: "undetermined", calendar: "undetermined" });
    const { container } = wrap(<RemindersCard />);
    expect(container).toBeEmptyDOMElement();
  });
});

describe("RemindersStuckMark", () => {
  it.each([
    ["a stuck board", { all: ["7:b1"], stuck: ["7:b1"], lostAccess: false }, "Not syncing"],
    ["a linked board", { all: ["7:b1"], stuck: [], lostAccess: false }, "Reminders"],
    ["another board", { all: ["7:b2"], stuck: [], lostAccess: false }, ""],
  ])("marks %s", (_name, linked, text) => {
    const { container } = render(<RemindersStuckMark board={board("b1", "x")} linked={linked} />);
    expect(container.textContent).toBe(text);
    if (text === "Not syncing") expect(screen.getByTitle("This board has stopped syncing with Reminders")).toBeInTheDocument();
  });
});

describe("RemindersSyncProblemBanner", () => {
  it("on lost access says so and reconnects", async () => {
    setStatus(status("denied"));
    remindersStore.setState({ links: [linkFor("L", "b1")] });
    wrap(<RemindersSyncProblemBanner board={board("b1", "x")} />);
    const banner = await screen.findByRole("alert");
    expect(banner.textContent).toContain(
      "This board has stopped syncing with Reminders. Vantle no longer has access to Reminders on this computer, so changes on either side are not being carried across. Nothing is lost: they sync once it is reconnected.",
    );
    fireEvent.click(within(banner).getByRole("button", { name: "Reconnect Reminders" }));
    await waitFor(() => expect(toasts()).toEqual([["success", "Reminders is syncing again."]]));
  });

  it("after a failed sync names the list and its error, with Sync now; a board that is fine shows nothing", async () => {
    setStatus(status("granted"));
    remindersStore.setState({ links: [linkFor("L", "b1", { last_error: "The hub is down." }), linkFor("M", "b2")] });
    wrap(<RemindersSyncProblemBanner board={board("b1", "x")} />);
    expect((await screen.findByRole("alert")).textContent).toContain("The last sync with “Errands” had a problem. The hub is down.");
    expect(screen.getByRole("button", { name: "Sync now" })).toBeInTheDocument();
    cleanup();
    const { container } = wrap(<RemindersSyncProblemBanner board={board("b2", "y")} />);
    expect(container).toBeEmptyDOMElement();
  });
});

describe("AppleAccessNotice", () => {
  it.each([
    [
      "Reminders",
      status("denied", "granted"),
      false,
      "Vantle has lost access to Reminders on this computer. Reminders boards are not syncing.",
      ["Reconnect Reminders"],
    ],
    [
      "Calendar",
      status("granted", "denied"),
      true,
      "Vantle has lost access to Calendar on this computer. Today’s events are not showing.",
      ["Reconnect Calendar"],
    ],
    [
      "both",
      status("denied", "denied"),
      true,
      "Vantle has lost access to Reminders and Calendar on this computer. Reminders boards are not syncing and today’s events are not showing.",
      ["Reconnect Reminders", "Reconnect Calendar"],
    ],
  ])("tells of %s lost", async (_name, s, calendarOn, text, buttons) => {
    setStatus(s);
    calendarSettingsStore.setState({ enabled: calendarOn });
    remindersStore.setState({ links: [linkFor("L", "b1")] });
    wrap(<AppleAccessNotice />);
    const notice = await screen.findByRole("status");
    expect(notice.querySelector("span")!.textContent).toBe(text);
    expect(
      within(notice)
        .getAllByRole("button")
        .map((b) => b.getAttribute("aria-label") ?? b.textContent),
    ).toEqual([...buttons, "Hide until Vantle is next opened"]);
  });

  it("stays closed once hidden, while access stays lost, until the window opens again", async () => {
    setStatus(status("denied"));
    remindersStore.setState({ links: [linkFor("L", "b1")] });
    wrap(<AppleAccessNotice />);
    fireEvent.click(await screen.findByRole("button", { name: "Hide until Vantle is next opened" }));
    expect(screen.queryByRole("status")).toBeNull();
    cleanup();
    wrap(<AppleAccessNotice />);
    expect(screen.queryByRole("status")).toBeNull();
    cleanup();
    reopenAccessNotice();
    wrap(<AppleAccessNotice />);
    expect(await screen.findByRole("status")).toBeInTheDocument();
  });

  it("says nothing without a linked board or with access", () => {
    setStatus(status("denied"));
    const { container } = wrap(<AppleAccessNotice />);
    expect(container).toBeEmptyDOMElement();
  });
});

vi.setConfig({ testTimeout: 10_000 });
