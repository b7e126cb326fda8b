// @vitest-environment jsdom
// What's new (first run, forward only) and "How do you work?" (saving, failures, stale me data).
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { resetToasts, useToastStore } from "../../core/toast/store.ts";
import { HowDoYouWorkDialog } from "./HowDoYouWorkDialog.tsx";
import { noteDate, notesSince } from "./model/notes.ts";
import { releaseNotes, type ReleaseNote } from "./releaseNotes.ts";
import { WhatsNewDialog } from "./WhatsNewDialog.tsx";
import { reloadWhatsNew, useWhatsNewStore, WHATS_NEW_RECORD } from "./whatsNewStore.ts";
import { useFirstRun } from "./store.ts";

const notes: ReleaseNote[] = [
  { id: "2026-10-12", date: "2026-10-12", mac: ["Newest mac item."] },
  { id: "2026-10-11", date: "2026-10-11", mac: [], phone: ["Only on the phone."] },
  { id: "2026-10-10b", date: "2026-10-10", mac: ["Second of the day."], phone: ["Phone too."] },
  { id: "2026-10-10a", date: "2026-10-10", mac: ["First of the day."] },
  { id: "2026-10-09", date: "2026-10-09", mac: ["Old item."] },
];

describe("notesSince", () => {
  it.each([
    ["mac", null, ["2026-10-12", "2026-10-10b", "2026-10-10a", "2026-10-09"]],
    ["mac", "2026-10-10", ["2026-10-12", "2026-10-10b", "2026-10-10a"]],
    ["mac", "2026-10-10a", ["2026-10-12", "2026-10-10b"]],
    ["mac", "2026-10-10b", ["2026-10-12"]],
    ["mac", "2026-10-12", []],
    ["mac", "2027-01-01", []],
    ["phone", null, ["2026-10-11", "2026-10-10b"]],
    ["phone", "2026-10-10b", ["2026-10-11"]],
  ] as const)("%s since %s", (platform, seen, ids) => {
    expect(notesSince(platform, seen, notes).map((n) => n.id)).toEqual(ids);
  });

  it("keeps the compiled list in the shape the dialog relies on", () => {
    const ids = releaseNotes.map((n) => n.id);
    expect([...ids].sort().reverse()).toEqual(ids);
    expect(new Set(ids).size).toBe(ids.length);
    for (const n of releaseNotes) {
      expect(n.id.startsWith(n.date)).toBe(true);
      expect(n.id).toMatch(/^\d{4}-\d{2}-\d{2}[a-z]?$/);
      expect(n.mac.length + (n.phone?.length ?? 0)).toBeGreaterThan(0);
    }
  });
});

describe("noteDate", () => {
  it.each([
    ["2026-10-08", "en-GB", "8 October"],
    ["2026-11-01", "en-US", "November 1"],
    ["2026-03-29", "de-DE", "29. März"],
  ])("%s in %s reads %s", (date, locale, text) => {
    expect(noteDate(date, locale)).toBe(text);
  });
});

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  const storage = {
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  } as Storage;
  return { storage, data };
}
const record = (seen: unknown) => JSON.stringify({ state: { seen }, version: 0 });

describe("WhatsNewDialog", () => {
  afterEach(cleanup);

  it.each([
    ["no record", undefined],
    ["a broken record", "{not json"],
    ["a record without a seen text", record(7)],
  ])("on the first run (%s) marks the newest note seen and shows nothing", (_name, stored) => {
    const { storage, data } = memoryStorage(stored === undefined ? {} : { [WHATS_NEW_RECORD]: stored });
    reloadWhatsNew(() => storage);
    render(<WhatsNewDialog notes={notes} />);
    expect(screen.queryByText("What’s new")).toBeNull();
    expect(JSON.parse(data.get(WHATS_NEW_RECORD)!)).toEqual({ state: { seen: "2026-10-12" }, version: 0 });
  });

  it("after an update shows the mac notes since the last seen one, and closing moves the marker forward", async () => {
    const { storage, data } = memoryStorage({ [WHATS_NEW_RECORD]: record("2026-10-10a") });
    reloadWhatsNew(() => storage);
    render(<WhatsNewDialog notes={notes} />);
    expect(await screen.findByText("What’s new")).toBeTruthy();
    expect(screen.getByText("Since you last opened Vantle.")).toBeTruthy();
    expect(screen.getByText("Newest mac item.")).toBeTruthy();
    expect(screen.getByText("Second of the day.")).toBeTruthy();
    expect(screen.queryByText("First of the day.")).toBeNull();
    expect(screen.queryByText("Only on the phone.")).toBeNull();
    const gotIt = screen.getByRole("button", { name: "Got it" });
    expect(document.activeElement).toBe(gotIt);
    fireEvent.click(gotIt);
    await waitFor(() => expect(screen.queryByText("Newest mac item.")).toBeNull());
    expect(useWhatsNewStore.getState().seen).toBe("2026-10-12");
    expect(JSON.parse(data.get(WHATS_NEW_RECORD)!).state.seen).toBe("2026-10-12");
  });

  it("never moves the marker back when an older build runs", async () => {
    const { storage, data } = memoryStorage({ [WHATS_NEW_RECORD]: record("2026-12-01") });
    reloadWhatsNew(() => storage);
    render(<WhatsNewDialog notes={notes} />);
    await act(async () => {});
    expect(screen.queryByText("What’s new")).toBeNull();
    useWhatsNewStore.getState().markSeen("2026-10-12");
    expect(useWhatsNewStore.getState().seen).toBe("2026-12-01");
    expect(JSON.parse(data.get(WHATS_NEW_RECORD)!).state.seen).toBe("2026-12-01");
  });

  it("waits while the first-run question is open", async () => {
    const { storage } = memoryStorage({ [WHATS_NEW_RECORD]: record("2026-10-09") });
    reloadWhatsNew(() => storage);
    useFirstRun.setState({ state: "asking" });
    render(<WhatsNewDialog notes={notes} />);
    await act(async () => {});
    expect(screen.queryByText("What’s new")).toBeNull();
    act(() => useFirstRun.setState({ state: "unknown" }));
    await act(async () => {});
    expect(screen.queryByText("What’s new")).toBeNull();
    act(() => useFirstRun.setState({ state: "settled" }));
    expect(await screen.findByText("What’s new")).toBeTruthy();
  });

  it("closing with Escape counts as seen too", async () => {
    const { storage } = memoryStorage({ [WHATS_NEW_RECORD]: record("2026-10-09") });
    reloadWhatsNew(() => storage);
    render(<WhatsNewDialog notes={notes} />);
    await screen.findByText("What’s new");
    fireEvent.keyDown(window, { key: "Escape" });
    await waitFor(() => expect(useWhatsNewStore.getState().seen).toBe("2026-10-12"));
  });
});

describe("HowDoYouWorkDialog", () => {
  const user = (blocks: boolean | null | undefined) => ({
    id: 1,
    name: "Ada",
    email: "ada@example.com",
    email_verified_at: "2026-01-01",
    settings: blocks === undefined ? {} : { blocks },
  });
  let meBlocks: boolean | null | undefined;
  let saves: unknown[];
  let saveStatus: number;

  beforeEach(() => {
    meBlocks = null;
    saves = [];
    saveStatus = 200;
    queryClient.clear();
    resetToasts();
    useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user: null });
    configureHub({
      getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
      fetch: async (input, init) => {
        const path = `${init.method} ${new URL(String(input)).pathname}`;
        if (path === "GET /api/me") return Response.json({ user: user(meBlocks) });
        if (path === "PUT /api/me/settings") {
          const body = JSON.parse(String(init.body));
          saves.push(body);
          if (saveStatus !== 200) return Response.json({ message: "The hub is resting." }, { status: saveStatus });
          return Response.json({ settings: { ...body, timezone: "UTC" } });
        }
        return Response.json({ message: "Not found." }, { status: 404 });
      },
    });
  });
  afterEach(() => {
    cleanup();
    resetHub();
  });

  const mount = () =>
    render(
      <QueryClientProvider client={queryClient}>
        <HowDoYouWorkDialog />
      </QueryClientProvider>,
    );

  it.each([
    ["Continue with focus blocks", "blocks", "continue", { blocks: true }],
    ["Continue with the first choice", null, "continue", { blocks: false, default_mode: "open" }],
    ["Escape", null, "escape", { blocks: false, default_mode: "open" }],
    ["the close button after picking blocks", "blocks", "close", { blocks: true }],
  ] as const)("%s saves %o and closes for good", async (_name, pick, how, saved) => {
    mount();
    expect(await screen.findByText("How do you work?")).toBeTruthy();
    expect(useFirstRun.getState().state).toBe("asking");
    expect(screen.getByRole("radio", { name: /Just track my time/ }).getAttribute("aria-checked")).toBe("true");
    if (pick) fireEvent.click(screen.getByRole("radio", { name: /Try focus blocks/ }));
    if (how === "continue") fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    if (how === "escape") fireEvent.keyDown(window, { key: "Escape" });
    if (how === "close") fireEvent.click(screen.getByRole("button", { name: "Close" }));
    await waitFor(() => expect(screen.queryByText("How do you work?")).toBeNull());
    expect(useFirstRun.getState().state).toBe("settled");
    expect(saves).toEqual([saved]);
    const me = queryClient.getQueryData<{ settings: Record<string, unknown> }>(queryKeys.me);
    expect(me?.settings).toEqual({ ...saved, timezone: "UTC" });
    // A later read of me does not bring it back in this window.
    await act(async () => {
      await queryClient.refetchQueries({ queryKey: queryKeys.me });
    });
    expect(screen.queryByText("How do you work?")).toBeNull();
  });

  it("stays open with the error toasted when the save fails", async () => {
    saveStatus = 503;
    mount();
    await screen.findByText("How do you work?");
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    await waitFor(() => expect(useToastStore.getState().toasts.map((t) => t.message)).toContain("The hub is resting."));
    expect(screen.getByText("How do you work?")).toBeTruthy();
    saveStatus = 200;
    fireEvent.keyDown(window, { key: "Escape" });
    await waitFor(() => expect(screen.queryByText("How do you work?")).toBeNull());
    expect(saves).toHaveLength(2);
  });

  it.each([
    ["answered already", false],
    ["focus blocks on", true],
    ["a hub that sends no blocks", undefined],
  ])("does not ask when %s", async (_name, blocks) => {
    meBlocks = blocks;
    mount();
    expect(useFirstRun.getState().state).toBe("unknown");
    await waitFor(() => expect(queryClient.getQueryState(queryKeys.me)?.status).toBe("success"));
    await act(async () => {});
    expect(screen.queryByText("How do you work?")).toBeNull();
    expect(useFirstRun.getState().state).toBe("settled");
  });

  it("signed out asks nothing and keeps nothing from What’s new; a sign-in then asks", async () => {
    useAuthStore.setState({ token: null, user: null });
    const { storage } = memoryStorage({ [WHATS_NEW_RECORD]: record("2026-10-11") });
    reloadWhatsNew(() => storage);
    render(
      <QueryClientProvider client={queryClient}>
        <WhatsNewDialog notes={notes} />
        <HowDoYouWorkDialog />
      </QueryClientProvider>,
    );
    expect(await screen.findByText("What’s new")).toBeTruthy();
    expect(screen.queryByText("How do you work?")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Got it" }));
    await waitFor(() => expect(screen.queryByText("What’s new")).toBeNull());
    act(() => useAuthStore.setState({ token: "t", user: user(null) as never }));
    expect(await screen.findByText("How do you work?")).toBeTruthy();
  });

  it("waits while the e-mail's code is typed, and asks once it is confirmed", async () => {
    useAuthStore.setState({ mustVerify: true });
    mount();
    await waitFor(() => expect(queryClient.getQueryState(queryKeys.me)?.status).toBe("success"));
    await act(async () => {});
    expect(screen.queryByText("How do you work?")).toBeNull();
    expect(useFirstRun.getState().state).toBe("unknown");
    act(() => useAuthStore.setState({ mustVerify: false }));
    expect(await screen.findByText("How do you work?")).toBeTruthy();
  });

  it("asks each account that signs in here, not only the first", async () => {
    mount();
    await screen.findByText("How do you work?");
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    await waitFor(() => expect(screen.queryByText("How do you work?")).toBeNull());
    act(() => {
      useAuthStore.setState({ token: null, user: null });
      queryClient.clear();
    });
    act(() => useAuthStore.setState({ token: "t2", user: { ...user(null), id: 2 } as never }));
    expect(await screen.findByText("How do you work?")).toBeTruthy();
  });

  it("ignores me data fetched before it was mounted", async () => {
    queryClient.setQueryData(queryKeys.me, user(null), { updatedAt: Date.now() - 1000 });
    queryClient.setQueryDefaults(queryKeys.me, { staleTime: Infinity });
    meBlocks = false;
    mount();
    await act(async () => {});
    expect(screen.queryByText("How do you work?")).toBeNull();
    // A fetch after the mount that still says null asks.
    meBlocks = null;
    await act(async () => {
      await queryClient.refetchQueries({ queryKey: queryKeys.me });
    });
    expect(await screen.findByText("How do you work?")).toBeTruthy();
    queryClient.setQueryDefaults(queryKeys.me, {});
  });
});
