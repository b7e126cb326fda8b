// @vitest-environment jsdom
// The space switcher as a user meets it.
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { SpaceBadge, SpaceSwitcher } from "./SpaceSwitcher.tsx";

const ws = (id: number, name: string) => ({ id, name, colour: null, logo_url: null, role: "member", seats: { used: 1, limit: null } });

beforeEach(() => {
  queryClient.clear();
  useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user: { id: 1 } });
  configureHub({ getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }), fetch: () => new Promise<Response>(() => {}) });
  useUiStore.setState({ spaceId: null, workspaceId: null, boardKey: null });
});

afterEach(() => {
  cleanup();
  resetHub();
});

const renderSwitcher = (iconOnly = false) =>
  render(
    <QueryClientProvider client={queryClient}>
      <SpaceSwitcher iconOnly={iconOnly} />
    </QueryClientProvider>,
  );

describe("SpaceSwitcher", () => {
  it("shows the app's mark without team spaces, and nothing in its icon form", () => {
    queryClient.setQueryData(queryKeys.workspaces, []);
    const { unmount } = renderSwitcher();
    expect(screen.getByText("Vantle")).toBeInTheDocument();
    expect(screen.queryByRole("button")).toBeNull();
    unmount();
    const { container } = renderSwitcher(true);
    expect(container).toBeEmptyDOMElement();
  });

  it("switches space from the menu, and Escape closes it back onto its button", async () => {
    queryClient.setQueryData(queryKeys.workspaces, [ws(3, "Studio"), ws(4, "Stage")]);
    renderSwitcher();
    const button = screen.getByRole("button", { name: /Personal/ });
    expect(button).toHaveAttribute("title", "Switch space");
    await userEvent.click(button);
    expect(screen.getByRole("menuitemradio", { name: "Personal" })).toHaveAttribute("aria-checked", "true");
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(button).toHaveFocus();

    await userEvent.click(button);
    await userEvent.click(screen.getByRole("menuitemradio", { name: "Stage" }));
    expect(useUiStore.getState()).toMatchObject({ spaceId: 4, workspaceId: 4 });
    expect(screen.getByRole("button", { name: /Stage/ })).toBeInTheDocument();
  });

  it("names the space in its icon form", () => {
    queryClient.setQueryData(queryKeys.workspaces, [ws(3, "Studio")]);
    useUiStore.setState({ spaceId: 3 });
    renderSwitcher(true);
    expect(screen.getByRole("button", { name: "Space: Studio. Switch space" })).toBeInTheDocument();
  });
});

describe("SpaceBadge", () => {
  const team = (icon: string | null) => ({ ...ws(4, "Acme Studio"), icon, colour: "#2BC48A" }) as never;
  it.each([
    ["an icon name draws that icon", team("rocket"), (el: HTMLElement) => expect(el.querySelector("svg")).not.toBeNull()],
    ["any other text shows as a glyph", team("🦊"), (el: HTMLElement) => expect(el.textContent).toBe("🦊")],
    ["no icon shows the initials", team(null), (el: HTMLElement) => expect(el.textContent).toBe("AS")],
    ["the personal space is a ring", null, (el: HTMLElement) => expect(el.textContent).toBe("")],
  ])("%s", (_what, workspace, check) => {
    const { container } = render(<SpaceBadge workspace={workspace} />);
    check(container.firstElementChild as HTMLElement);
  });
});
