// @vitest-environment jsdom
// Integrations against the stand-in hub over HTTP: keys and tokens shown once and kept nowhere,
// their rows, webhooks, and notifications.
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { User } from "../../core/hub/records.ts";
import { configureHub, getHub, resetHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../../core/toast/store.ts";
import "../../sessions/start/register.tsx";
import { SettingsScreen } from "./SettingsScreen.tsx";
import { registerUser, startStandInHub, type StandInHub } from "./test/standInHub.ts";

let running: StandInHub;
let token: string;

beforeAll(async () => {
  running = await startStandInHub();
}, 30_000);
afterAll(() => running.close());

beforeEach(async () => {
  await fetch(`${running.url}/__test/reset`, { method: "POST" });
  const answer = await registerUser(running.url);
  token = answer.token;
  queryClient.clear();
  resetToasts();
  keepToastsUntilDismissed();
  localStorage.clear();
  useAuthStore.setState({ hubUrl: `${running.url}/`, token, user: answer.user as unknown as User });
  useUiStore.setState({ settingsSection: "integrations", settingsConnection: null, spaceId: null });
  configureHub({ getAuth: () => ({ hubUrl: running.url, token }), fetch: (input, init) => fetch(input, init) });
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
const toasts = () => useToastStore.getState().toasts.map((t) => [t.kind, t.message]);
/** Everything the page keeps: local storage and every cache entry, as one text. */
const kept = () =>
  JSON.stringify({
    storage: { ...localStorage },
    cache: queryClient
      .getQueryCache()
      .getAll()
      .map((q) => q.state.data),
  });

describe("Integrations", () => {
  it("shows the connector address without a double slash", () => {
    renderScreen();
    expect(screen.getByText(`${running.url}/api/mcp`)).toBeInTheDocument();
  });

  it("a personal key is shown once, kept nowhere, and gone after Done; made with the switch off it reads", async () => {
    renderScreen();
    const block = within(screen.getByRole("region", { name: "Your personal key" }));
    fireEvent.change(block.getByRole("textbox", { name: "Name" }), { target: { value: "  Claude Code  " } });
    fireEvent.click(block.getByRole("button", { name: "Make key" }));
    // The key's row shows the key's first characters too, and may come first when the list loads slowly:
    // the secret is read from the box that shows it once.
    const once = within(await block.findByRole("status"));
    expect(once.getByText("Your new key")).toBeInTheDocument();
    const secret = once.getByText(/^vt_/).textContent!;
    await waitFor(() => expect(block.getByText("Claude Code")).toBeInTheDocument());
    expect(block.getByText(/reads as you/)).toBeInTheDocument();
    expect(kept()).not.toContain(secret);
    fireEvent.click(block.getByRole("button", { name: "Done" }));
    expect(screen.queryByText(secret)).toBeNull();
    expect(kept()).not.toContain(secret);
    expect(block.getByRole("textbox", { name: "Name" })).toHaveValue("");
    const stored = await getHub().apiTokens();
    expect(stored).toEqual([expect.objectContaining({ name: "Claude Code", kind: "personal", scopes: ["read"] })]);
  });

  it("a board token with both switches on asks for time and presets, and its card lists them; a webhook's secret shows once", async () => {
    const native = (await getHub().connections()).find((c) => c.provider === "native")!;
    await getHub().createBoard(native.id, "Shop orders");
    renderScreen();
    const block = within(screen.getByRole("region", { name: "Integrations" }));
    expect(await block.findByText("No tokens yet.")).toBeInTheDocument();
    fireEvent.change(block.getByRole("textbox", { name: "Name" }), { target: { value: "Shopify" } });
    await waitFor(() => expect(block.getByRole("option", { name: "Shop orders" })).toBeInTheDocument());
    fireEvent.change(block.getByRole("combobox", { name: "Board" }), {
      target: { value: block.getByRole("option", { name: "Shop orders" }).getAttribute("value") },
    });
    fireEvent.click(block.getByRole("switch", { name: "Can also read the time logged on the board" }));
    fireEvent.click(block.getByRole("switch", { name: "Can also read your presets" }));
    fireEvent.click(block.getByRole("button", { name: "Make token" }));
    await block.findByText("Your new token");
    expect(await block.findByText(/Shop orders · tasks, time and presets/)).toBeInTheDocument();

    fireEvent.change(block.getByRole("textbox", { name: "Webhook address" }), { target: { value: "http://127.0.0.1:9/hook" } });
    fireEvent.click(block.getByRole("checkbox", { name: "Time logged" }));
    fireEvent.click(block.getByRole("button", { name: "Add webhook" }));
    const secret = (await block.findByText(/^whsec_/)).textContent!;
    expect(block.getByText("The webhook’s signing secret")).toBeInTheDocument();
    expect(await block.findByText(/task\.completed, time\.logged/)).toBeInTheDocument();
    expect(block.getByText("· nothing sent yet", { exact: false })).toBeInTheDocument();
    expect(kept()).not.toContain(secret);
  });

  it("shows the hub's refusal of a webhook address under its form", async () => {
    const native = (await getHub().connections()).find((c) => c.provider === "native")!;
    const board = await getHub().createBoard(native.id, "Shop orders");
    await getHub().createApiToken({ name: "Shopify", board_id: board.id, scopes: [] });
    renderScreen();
    const block = within(screen.getByRole("region", { name: "Integrations" }));
    fireEvent.change(await block.findByRole("textbox", { name: "Webhook address" }), { target: { value: "ftp://example.com/x" } });
    fireEvent.click(block.getByRole("button", { name: "Add webhook" }));
    expect(await block.findByText("Give an http(s) address.")).toBeInTheDocument();
  });

  it("revokes a key after asking", async () => {
    await getHub().createApiToken({ name: "Old script", kind: "personal", access: "write" });
    renderScreen();
    const block = within(screen.getByRole("region", { name: "Your personal key" }));
    expect(await block.findByText(/reads and changes cards as you/)).toBeInTheDocument();
    fireEvent.click(block.getByRole("button", { name: "Revoke" }));
    const confirm = useUiStore.getState().confirm ?? useToastStore.getState().confirm;
    expect(confirm?.title).toBe("Revoke Old script?");
    await confirm!.onConfirm();
    await waitFor(() => expect(toasts()).toContainEqual(["info", "Old script revoked."]));
    expect(await getHub().apiTokens()).toEqual([]);
  });
});

describe("Notifications", () => {
  it("switches a kind off, picks quiet hours, and names three phones in the test toast", async () => {
    for (const phone of ["a", "b", "c"]) await getHub().registerPushToken(`phone-${phone}`);
    useUiStore.setState({ settingsSection: "notifications" });
    renderScreen();
    expect(await screen.findByText("Nothing yet.")).toBeInTheDocument();
    fireEvent.click(await screen.findByRole("switch", { name: "Comments" }));
    await waitFor(async () => expect((await getHub().notificationPrefs()).kinds.comment).toBe(false));
    expect(screen.getByRole("radio", { name: "Off" })).toHaveAttribute("aria-checked", "true");
    fireEvent.click(screen.getByRole("radio", { name: "22:00–07:00" }));
    await waitFor(async () => expect((await getHub().notificationPrefs()).quiet).toEqual({ from: "22:00", to: "07:00" }));
    await waitFor(() => expect(screen.getByRole("radio", { name: "22:00–07:00" })).toHaveAttribute("aria-checked", "true"));
    fireEvent.click(screen.getByRole("button", { name: "Send me a test notification" }));
    await waitFor(() => expect(toasts()).toContainEqual(["info", "Sent to 3 phones and here."]));
    expect(await screen.findByText("Test notification")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Mark all read" }));
    await waitFor(() => expect(screen.queryByRole("button", { name: "Mark all read" })).toBeNull());
  });

  it("the start-prompts switch is kept on this Mac only", async () => {
    useUiStore.setState({ settingsSection: "notifications" });
    renderScreen();
    const toggle = await screen.findByRole("switch", { name: "Tell me when a task is due to start" });
    const before = toggle.getAttribute("aria-checked") === "true";
    fireEvent.click(toggle);
    await waitFor(() => expect(toggle).toHaveAttribute("aria-checked", String(!before)));
    expect(JSON.parse(localStorage.getItem("vantle.startPrompts")!).state.enabled).toBe(!before);
  });
});

describe("a space's Missive link", () => {
  it("links to the owner's organisation, makes a team from a Missive team and adds its people", async () => {
    const ws = await getHub().createWorkspace("Studio");
    await getHub().createConnection({ provider: "missive", name: "Missive", credentials: { token: "missive-token-1" } });
    queryClient.setQueryData(queryKeys.workspaces, await getHub().workspaces());
    useUiStore.setState({ settingsSection: "space.missive", spaceId: ws.id, workspaceId: ws.id });
    renderScreen();
    const block = within(await screen.findByRole("region", { name: "Missive" }));
    fireEvent.click(await block.findByRole("button", { name: "Ada’s organisation" }));
    expect(await block.findByText("Linked to Ada’s organisation · through Ada’s Missive · its All tasks is a board of Studio")).toBeInTheDocument();
    expect(block.getByText("3 in Missive · 1 in Studio")).toBeInTheDocument();
    fireEvent.click(block.getAllByRole("button", { name: "Make a team from it" })[0]!);
    fireEvent.click(await block.findByRole("button", { name: "Add the people in Support (1)" }));
    const confirm = useToastStore.getState().confirm!;
    expect(confirm.title).toBe("Add Ada to Support?");
    expect(confirm.body).toBe("From Missive’s Support: Ada. Not in Studio, so not added: Bo Lindqvist, Cy Okafor (invite them from Members first).");
    await confirm.onConfirm();
    await waitFor(async () => expect((await getHub().teams(ws.id)).find((t) => t.name === "Support")?.member_ids).toHaveLength(1));
    await waitFor(() => expect(block.queryByRole("button", { name: /Add the people in Support/ })).toBeNull());
  });
});
