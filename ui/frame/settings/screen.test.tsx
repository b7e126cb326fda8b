// @vitest-environment jsdom
// The settings screen against the stand-in hub over HTTP: sections, saving, refusals, board rows.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board, User } from "../../core/hub/records.ts";
import { configureHub, getHub, resetHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useLedgerStore } from "../../ledger/index.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../../core/toast/store.ts";
import "../../sessions/start/register.tsx";
import { settingsPieces } from "../../core/settings/registry.tsx";
import { SettingsScreen } from "./SettingsScreen.tsx";
import { registerUser, startStandInHub, type StandInHub } from "./test/standInHub.ts";

let running: StandInHub;
let token: string;
let user: User;
/** Makes the hub refuse the next request to a path with a status. */
let refuseNext: { method: string; path: string; status: number } | null = null;
/** Holds the next request to a path until the test lets it go on. */
let held: { method: string; path: string; go: Promise<void> } | null = null;
function holdNext(method: string, path: string): () => void {
  let release = () => {};
  held = { method, path, go: new Promise<void>((r) => (release = r)) };
  return () => release();
}

beforeAll(async () => {
  running = await startStandInHub();
}, 30_000);
afterAll(() => running.close());

beforeEach(async () => {
  await fetch(`${running.url}/__test/reset`, { method: "POST" });
  const answer = await registerUser(running.url);
  token = answer.token;
  user = answer.user as unknown as User;
  refuseNext = null;
  held = null;
  queryClient.clear();
  resetToasts();
  keepToastsUntilDismissed();
  useAuthStore.setState({ hubUrl: running.url, token, user });
  useUiStore.setState({ settingsSection: "general", settingsConnection: null, spaceId: null });
  configureHub({
    getAuth: () => ({ hubUrl: running.url, token }),
    fetch: async (input, init) => {
      const url = new URL(String(input));
      if (held && held.method === init.method && held.path === url.pathname) {
        const { go } = held;
        held = null;
        await go;
      }
      if (refuseNext && refuseNext.method === init.method && refuseNext.path === url.pathname) {
        const status = refuseNext.status;
        refuseNext = null;
        return Response.json({ message: "The hub said no." }, { status });
      }
      return fetch(input, init);
    },
  });
  queryClient.setQueryData(queryKeys.me, await getHub().me());
});

afterEach(() => {
  cleanup();
  resetHub();
});

const renderScreen = () =>
  render(
    <QueryClientProvider client={queryClient}>
      <SettingsScreen />
    </QueryClientProvider>,
  );
const storedSettings = async () => (await getHub().me()).settings;
const toasts = () => useToastStore.getState().toasts.map((t) => [t.kind, t.message]);
const nav = () => within(screen.getByRole("navigation", { name: "Settings" }));

describe("the shell", () => {
  it("falls back to General for a calendar section where the Apple helper is unavailable", async () => {
    useUiStore.setState({ settingsSection: "calendar" });
    renderScreen();
    expect(nav().getByRole("button", { name: "General" })).toHaveAttribute("aria-current", "page");
    expect(nav().queryByRole("button", { name: "Calendar & reminders" })).toBeNull();
    expect(screen.getByText("Default timer mode")).toBeInTheDocument();
  });

  it("opens a section from the navigation and keeps it in the UI store", async () => {
    renderScreen();
    fireEvent.click(nav().getByRole("button", { name: "Appearance" }));
    expect(useUiStore.getState().settingsSection).toBe("appearance");
    expect(await screen.findByText("Vantle is designed dark-first.")).toBeInTheDocument();
    expect(nav().getByRole("button", { name: "Boards" })).toBeInTheDocument();
    expect(nav().getByText("Personal")).toBeInTheDocument();
  });
});

describe("general", () => {
  it("the mode picker saves the default mode and the card of the chosen mode is marked", async () => {
    renderScreen();
    fireEvent.click(screen.getByRole("radio", { name: "Allotted" }));
    await waitFor(async () => expect((await storedSettings()).default_mode).toBe("allotted"));
    await waitFor(() => expect(screen.getByText("Allotted", { selector: "li div" }).closest("li")).toHaveAttribute("aria-current", "true"));
  });

  it("the Doing switch saves move_to_doing", async () => {
    renderScreen();
    const toggle = screen.getByRole("switch", { name: "Move a task to Doing when its timer starts" });
    expect(toggle).toHaveAttribute("aria-checked", "true");
    fireEvent.click(toggle);
    await waitFor(async () => expect((await storedSettings()).move_to_doing).toBe(false));
  });
});

describe("focus blocks", () => {
  it("turning blocks off while the default is pomodoro saves both keys in one request", async () => {
    await getHub().updateSettings({ blocks: true });
    queryClient.setQueryData(queryKeys.me, await getHub().me());
    useUiStore.setState({ settingsSection: "focus" });
    renderScreen();
    fireEvent.click(screen.getByRole("radio", { name: "Off" }));
    await waitFor(async () => expect(await storedSettings()).toMatchObject({ blocks: false, default_mode: "open" }));
    expect(screen.getByText(/^Off: pomodoro is out of the pickers/)).toBeInTheDocument();
    fireEvent.click(nav().getByRole("button", { name: "General" }));
    expect(await screen.findByText(/Blocks are off \(You → Focus blocks\)/)).toBeInTheDocument();
    expect(screen.getByText("Open", { selector: "li div" }).closest("li")).toHaveAttribute("aria-current", "true");
    expect(screen.getByRole("radio", { name: "Open" })).toHaveAttribute("aria-checked", "true");
    expect(screen.queryByText("Pomodoro")).toBeNull();
  });

  it.each([
    ["200", 180],
    ["25.6", 26],
  ])("typing %s into Focus saves %s", async (typed, saved) => {
    useUiStore.setState({ settingsSection: "focus" });
    renderScreen();
    const focus = screen.getByLabelText("Focus");
    fireEvent.change(focus, { target: { value: typed } });
    fireEvent.blur(focus);
    expect(focus).toHaveValue(String(saved));
    await waitFor(async () => expect((await storedSettings()).work_minutes).toBe(saved));
  });

  it("typing letters puts the old value back without saving", async () => {
    useUiStore.setState({ settingsSection: "focus" });
    renderScreen();
    const focus = screen.getByLabelText("Focus");
    fireEvent.change(focus, { target: { value: "soon" } });
    fireEvent.keyDown(focus, { key: "Enter" });
    fireEvent.blur(focus);
    expect(focus).toHaveValue("25");
    expect((await storedSettings()).work_minutes).toBe(25);
  });

  it("a refused change returns the control to the old value with an error toast", async () => {
    useUiStore.setState({ settingsSection: "focus" });
    renderScreen();
    refuseNext = { method: "PUT", path: "/api/me/settings", status: 500 };
    const release = holdNext("PUT", "/api/me/settings");
    fireEvent.click(screen.getByRole("radio", { name: /^Fully manual/ }));
    await waitFor(() => expect(screen.getByRole("radio", { name: /^Fully manual/ })).toHaveAttribute("aria-checked", "true"));
    release();
    await waitFor(() => expect(screen.getByRole("radio", { name: /^Recommended/ })).toHaveAttribute("aria-checked", "true"));
    expect(toasts()[0]?.[0]).toBe("error");
    expect((await storedSettings()).changeover).toBe("smart");
  });

  it("a preset chip saves all three lengths", async () => {
    useUiStore.setState({ settingsSection: "focus" });
    renderScreen();
    expect(screen.getByRole("button", { name: "25 / 5" })).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(screen.getByRole("button", { name: "50 / 10" }));
    await waitFor(async () => expect(await storedSettings()).toMatchObject({ work_minutes: 50, short_break_minutes: 10, long_break_minutes: 30 }));
  });
});

describe("interruption reasons", () => {
  const addReason = (text: string) => {
    fireEvent.change(screen.getByRole("textbox", { name: "Add a reason" }), { target: { value: text } });
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
  };

  it("adds a reason cut to 24 characters, ignores one already there and removes one", async () => {
    renderScreen();
    // The field itself stops at 24, and the rule cuts anything longer that arrives another way.
    addReason("Waiting on the client's reply");
    await waitFor(async () => expect((await storedSettings()).interruption_reasons).toEqual(["Call", "Slack", "Client", "Coffee", "Waiting on the client's "]));
    addReason("Call");
    expect(screen.getByRole("textbox", { name: "Add a reason" })).toHaveValue("Call");
    fireEvent.click(screen.getByRole("button", { name: "Remove Slack" }));
    await waitFor(async () => expect((await storedSettings()).interruption_reasons).toEqual(["Call", "Client", "Coffee", "Waiting on the client's "]));
  });

  it("stops taking reasons at 12", async () => {
    await getHub().updateSettings({ interruption_reasons: Array.from({ length: 12 }, (_, i) => `R${i}`) });
    queryClient.setQueryData(queryKeys.me, await getHub().me());
    renderScreen();
    expect(screen.getByRole("textbox", { name: "Add a reason" })).toBeDisabled();
    expect(screen.getByRole("textbox", { name: "Add a reason" })).toHaveAttribute("placeholder", "Up to 12 reasons");
    expect(screen.getByRole("button", { name: "Add" })).toBeDisabled();
  });
});

describe("track time only", () => {
  async function boardOnNative(): Promise<Board> {
    const connections = await getHub().connections();
    const native = connections.find((c) => c.provider === "native")!;
    return getHub().createBoard(native.id, "Site");
  }

  it("flips at once, is kept by the hub, and a second flip while one is in flight is ignored", async () => {
    const board = await boardOnNative();
    useUiStore.setState({ settingsSection: "space.boards" });
    renderScreen();
    await screen.findByText("Site");
    const release = holdNext("PUT", `/api/connections/${board.connection_id}/boards/${board.id}/tracking`);
    fireEvent.click(screen.getByRole("button", { name: "More for Site" }));
    fireEvent.click(screen.getByRole("menuitemcheckbox", { name: "Track time only" }));
    expect(await screen.findByText("Recorded for your own figures, never sent to billing")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "More for Site" }));
    fireEvent.click(screen.getByRole("menuitemcheckbox", { name: "Track time only" }));
    release();
    await waitFor(() => expect(toasts()).toEqual([["info", "“Site” now tracks time only. Nothing from it goes to billing."]]));
    const boards = await getHub().boards();
    expect(boards.find((b) => b.id === board.id)?.time_only).toBe(true);
    expect(screen.getByText("Recorded for your own figures, never sent to billing")).toBeInTheDocument();
  });

  it("puts the old value back when the hub refuses", async () => {
    const board = await boardOnNative();
    useUiStore.setState({ settingsSection: "space.boards" });
    renderScreen();
    await screen.findByText("Site");
    refuseNext = { method: "PUT", path: `/api/connections/${board.connection_id}/boards/${board.id}/tracking`, status: 500 };
    fireEvent.click(screen.getByRole("button", { name: "More for Site" }));
    fireEvent.click(screen.getByRole("menuitemcheckbox", { name: "Track time only" }));
    await waitFor(() => expect(toasts()[0]?.[0]).toBe("error"));
    // The account's own first board is listed too: the line read is Site's.
    const row = document.querySelector<HTMLElement>(`li[data-board="${board.id}"]`)!;
    expect(within(row).getByText("Not linked to a client")).toBeInTheDocument();
    await act(async () => {
      await queryClient.refetchQueries({ queryKey: queryKeys.boards });
    });
    expect((await getHub().boards()).find((b) => b.id === board.id)?.time_only).toBe(false);
  });
});

describe("a connection's page", () => {
  async function clickUp() {
    return getHub().createConnection({ provider: "clickup", name: "Agency", credentials: { token: "pk_12345678" } });
  }

  it("counts its lists, a test shows the service's error, and it is removed after asking", async () => {
    const made = await clickUp();
    const all = await getHub().boards({ includeHidden: true });
    const marketing = all.find((b) => b.name === "Marketing")!;
    await getHub().setBoardHidden(made.id, marketing.id, true);
    useUiStore.setState({ settingsSection: "connections", settingsConnection: null });
    renderScreen();
    expect(await screen.findByText("2 of 3 lists shown")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: /Agency/ }));
    expect(await screen.findByText("2 of 3 shown")).toBeInTheDocument();

    await fetch(`${running.url}/__test/connections/${made.id}/service`, {
      method: "PUT",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ down: "Token revoked in ClickUp." }),
    });
    fireEvent.click(screen.getByRole("button", { name: "Test" }));
    await waitFor(() => expect(toasts()).toContainEqual(["error", "Token revoked in ClickUp."]));
    expect(await screen.findAllByText("Token revoked in ClickUp.")).not.toHaveLength(0);

    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    const confirm = useToastStore.getState().confirm!;
    expect([confirm.title, confirm.confirmLabel, confirm.danger]).toEqual(["Remove Agency?", "Remove connection", true]);
    await confirm.onConfirm();
    await waitFor(() => expect(toasts()).toContainEqual(["info", "Agency removed."]));
    expect(useUiStore.getState().settingsConnection).toBeNull();
    expect((await getHub().connections()).map((c) => c.provider)).toEqual(["native"]);
  });

  it("a board's timer lengths refuse 13 blocks to a long break and save a block length", async () => {
    const native = (await getHub().connections()).find((c) => c.provider === "native")!;
    const board = await getHub().createBoard(native.id, "Site");
    useUiStore.setState({ settingsSection: "space.boards" });
    renderScreen();
    await screen.findByText("Site");
    fireEvent.click(screen.getByRole("button", { name: "More for Site" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Timer lengths" }));
    const dialog = within(await screen.findByRole("dialog"));
    expect(dialog.getByText("Timer lengths for this board")).toBeInTheDocument();
    fireEvent.change(dialog.getByLabelText("Long break every (blocks)"), { target: { value: "13" } });
    fireEvent.click(dialog.getByRole("button", { name: "Save" }));
    expect(await dialog.findByText("0–12 blocks, or empty for your default.")).toBeInTheDocument();
    expect((await getHub().boards()).find((b) => b.id === board.id)?.rhythm ?? null).toBeNull();
    fireEvent.change(dialog.getByLabelText("Long break every (blocks)"), { target: { value: "" } });
    fireEvent.change(dialog.getByLabelText("Block (min)"), { target: { value: "50" } });
    fireEvent.click(dialog.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(toasts()).toContainEqual(["success", "Timer lengths saved for “Site”."]));
    expect((await getHub().boards()).find((b) => b.id === board.id)?.rhythm).toMatchObject({ work_minutes: 50, long_break_every: null });
    expect(await screen.findByText(/ · 50m blocks, 5m breaks/)).toBeInTheDocument();
  });
});

describe("a billing-link request from another screen", () => {
  it("opens the board's billing link on its settings page and clears the request", async () => {
    settingsPieces.fill("billingLinkEditor", ({ board, onClose }) => (
      <div role="dialog" aria-label="Billing link">
        Billing link of {board.name}
        <button type="button" onClick={onClose}>
          Close
        </button>
      </div>
    ));
    const native = (await getHub().connections()).find((c) => c.provider === "native")!;
    const board = await getHub().createBoard(native.id, "Acme site");
    useUiStore.setState({ settingsSection: "general" });
    useLedgerStore.setState({ linkTarget: `${board.connection_id}:${board.id}` });
    renderScreen();
    expect(await screen.findByText("Billing link of Acme site")).toBeInTheDocument();
    expect(useLedgerStore.getState().linkTarget).toBeNull();
    expect(useUiStore.getState().settingsSection).toBe("space.boards");
  });

  it("clears a request for a board that isn't there", async () => {
    useUiStore.setState({ settingsSection: "general" });
    useLedgerStore.setState({ linkTarget: "999:nope" });
    renderScreen();
    await waitFor(() => expect(useLedgerStore.getState().linkTarget).toBeNull());
    expect(useUiStore.getState().settingsSection).toBe("general");
  });
});

describe("appearance", () => {
  it("applies and saves the theme; the size and touch mode stay on this Mac", async () => {
    useUiStore.setState({ settingsSection: "appearance", appSize: "default" });
    renderScreen();
    fireEvent.click(screen.getByRole("radio", { name: "Light" }));
    expect(localStorage.getItem("vantle.theme")).toBe("light");
    await waitFor(async () => expect((await storedSettings()).theme).toBe("light"));
    fireEvent.click(screen.getByRole("radio", { name: "Large" }));
    expect(useUiStore.getState().appSize).toBe("large");
    fireEvent.click(screen.getByRole("radio", { name: "On" }));
    expect(localStorage.getItem("vantle.touch")).toBe("on");
    expect(Object.keys(await storedSettings())).not.toContain("appSize");
  });
});
