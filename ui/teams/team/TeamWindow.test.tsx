// @vitest-environment jsdom
// The team window's page: its states by sign-in and membership, its title shown as text, and the
// keep-on-top choice stored as "true" or "false".
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { TeamWindow } from "./TeamWindow.tsx";

const space = (id: number, name: string) => ({
  id,
  name,
  colour: null,
  icon: null,
  logo_url: null,
  role: "owner",
  can_make_boards: true,
  member_count: 1,
  blocks: null,
  rhythm: null,
  currency: null,
  timer_visibility: "everyone",
  board_makers: "members",
  member_requests: false,
  team_sees_prices: false,
  job_changes_notify: [],
  seats: { used: 1, limit: null },
});

beforeEach(() => {
  queryClient.clear();
  localStorage.clear();
  configureHub({ getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }), fetch: () => new Promise<Response>(() => {}) });
});

afterEach(() => {
  cleanup();
  resetHub();
  document.title = "";
});

const show = (id: number) =>
  render(
    <QueryClientProvider client={queryClient}>
      <TeamWindow workspaceId={id} />
    </QueryClientProvider>,
  );

describe("TeamWindow", () => {
  it("asks for a sign-in in the main window when signed out", () => {
    useAuthStore.setState({ hubUrl: "http://hub.test", token: null, user: null });
    show(12);
    expect(screen.getByText("Signed out")).toBeInTheDocument();
    expect(screen.getByText("Sign in to Vantle in the main window, and your team shows here.")).toBeInTheDocument();
    expect(screen.getByText("Team")).toBeInTheDocument();
  });

  it("says so when the user is no longer in the space", () => {
    useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user: { id: 1 } as never });
    queryClient.setQueryData(queryKeys.workspaces, [space(3, "Other")]);
    show(12);
    expect(screen.getByText("Not in this team any more")).toBeInTheDocument();
    expect(screen.getByText("You’re no longer in this space, so there’s no one to show. Close this window.")).toBeInTheDocument();
  });

  it("titles the window after the space, markup kept as text", () => {
    useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user: { id: 1 } as never });
    queryClient.setQueryData(queryKeys.workspaces, [space(12, "<b>Acme</b>")]);
    show(12);
    expect(document.title).toBe("<b>Acme</b> · Team");
    expect(screen.getByTestId("team-window-name").textContent).toBe("<b>Acme</b>");
    expect(screen.getByTestId("team-window-name").querySelector("b")).toBeNull();
  });

  it.each([
    [null, "true", "Stop keeping this window on top", "false"],
    ["false", "false", "Keep this window on top", "true"],
    ["junk", "true", "Stop keeping this window on top", "false"],
  ])("starts from a stored %j, stores %s, and the button flips it", async (stored, kept, button, after) => {
    if (stored !== null) localStorage.setItem("vantle.teamWindowOnTop", stored);
    useAuthStore.setState({ hubUrl: "http://hub.test", token: null, user: null });
    show(12);
    expect(localStorage.getItem("vantle.teamWindowOnTop")).toBe(kept);
    await userEvent.click(screen.getByRole("button", { name: button }));
    expect(localStorage.getItem("vantle.teamWindowOnTop")).toBe(after);
  });
});
