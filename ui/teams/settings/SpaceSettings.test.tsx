// @vitest-environment jsdom
// Space settings and the Teams section as a user meets them, on a recording hub: checks that refuse
// in place without a call, the bodies sent when they pass, and what each role may touch.
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import type { MemberRole, Team, Workspace } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useToastStore } from "../../core/toast/store.ts";
import { TeamsSection } from "../people/TeamsSection.tsx";
import { SpaceSettings, type SpaceSection } from "./index.ts";

const space = (role: MemberRole, over: Partial<Workspace> = {}): Workspace => ({
  id: 3,
  name: "Crew",
  colour: "#8B83F0",
  icon: null,
  logo_url: null,
  role,
  can_make_boards: true,
  member_count: 2,
  blocks: null,
  rhythm: { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, locked: false },
  currency: "GBP",
  timer_visibility: "everyone",
  board_makers: "members",
  member_requests: false,
  team_sees_prices: false,
  job_changes_notify: [],
  seats: { used: 2, limit: null },
  members: [
    { user_id: 1, name: "Ada", email: "ada@example.com", role: "owner", colour: null },
    { user_id: 2, name: "Bo", email: "bo@example.com", role: "member", colour: null },
  ],
  invites: [],
  ...over,
});

let workspace: Workspace;
let teams: Team[];
let sent: { method: string; path: string; body: unknown }[];

beforeEach(() => {
  sent = [];
  teams = [];
  workspace = space("owner");
  queryClient.clear();
  useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user: { id: 1 } as never });
  configureHub({
    getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
    fetch: async (url: RequestInfo | URL, init?: RequestInit) => {
      const method = init?.method ?? "GET";
      const path = new URL(String(url)).pathname;
      const body = init?.body ? JSON.parse(String(init.body)) : null;
      if (method !== "GET") sent.push({ method, path, body });
      let data: unknown = workspace;
      if (path === "/api/workspaces") data = [workspace];
      else if (path.endsWith("/teams") && method === "GET") data = teams;
      else if (path.endsWith("/teams")) data = { id: 9, name: body.name, colour: null, member_ids: [], boards: [], missive_team_id: null };
      else if (path.endsWith("/invites")) {
        // The hub keeps the invite: a re-read of the space still has it.
        data = { id: 5, email: body.email, role: body.role, code: "ABCDEFGHIJKLMNOPQRST", expires_at: null };
        workspace = { ...workspace, invites: [...(workspace.invites ?? []), data as never] };
      } else if (path === "/api/me")
        return new Response(JSON.stringify({ user: { id: 1, name: "Ada", settings: {} } }), { status: 200, headers: { "content-type": "application/json" } });
      else if (method === "PATCH") data = { ...workspace, ...body };
      return new Response(JSON.stringify({ data }), { status: 200, headers: { "content-type": "application/json" } });
    },
  });
});

afterEach(() => {
  cleanup();
  resetHub();
  useToastStore.setState({ toasts: [], confirm: null });
});

const show = (section: SpaceSection) =>
  render(
    <QueryClientProvider client={queryClient}>
      <SpaceSettings workspaceId={3} section={section} onGone={() => {}} />
    </QueryClientProvider>,
  );
const lastToast = () => useToastStore.getState().toasts.at(-1)?.message;

describe("Look", () => {
  it.each([
    ["Northwind Studio", "NS"],
    ["Crew", "C"],
  ])("shows %j by its initials as the sidebar does (%j)", async (name, initials) => {
    workspace = { ...workspace, name };
    show("space.look");
    expect(await screen.findByTestId("space-look-badge")).toHaveTextContent(new RegExp(`^${initials}$`));
  });

  it("writes a typed currency in capitals and saves it", async () => {
    show("space.look");
    const field = await screen.findByLabelText("Currency");
    await userEvent.clear(field);
    await userEvent.type(field, "eur");
    expect(field).toHaveValue("EUR");
    await userEvent.click(screen.getAllByRole("button", { name: "Save" }).at(-1)!);
    await waitFor(() => expect(sent).toEqual([{ method: "PATCH", path: "/api/workspaces/3", body: { currency: "EUR" } }]));
    await waitFor(() => expect(lastToast()).toBe("Money on Crew’s boards is in EUR now."));
  });

  it.each([
    ["Currency", "EU", "Three letters, like GBP, EUR or USD."],
    ["Team name", "   ", "A team needs a name."],
  ])("refuses %s %j in place", async (label, typed, message) => {
    show("space.look");
    const field = await screen.findByLabelText(label);
    await userEvent.clear(field);
    await userEvent.type(field, typed);
    const saves = screen.getAllByRole("button", { name: "Save" });
    await userEvent.click(label === "Currency" ? saves.at(-1)! : saves[0]!);
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(sent).toEqual([]);
  });
});

describe("Focus blocks", () => {
  it("refuses a 3-minute block without a call", async () => {
    show("space.focus");
    const block = await screen.findByLabelText("Block");
    await userEvent.clear(block);
    await userEvent.type(block, "3");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("5–180 min, or empty for each member’s own.")).toBeInTheDocument();
    expect(sent).toEqual([]);
  });

  it("saves every field emptied as each member's own", async () => {
    show("space.focus");
    for (const label of ["Block", "Short break", "Long break", "Long break every"]) await userEvent.clear(await screen.findByLabelText(label));
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]!.body).toMatchObject({ work_minutes: null, short_break_minutes: null, long_break_minutes: null, long_break_every: null });
    await waitFor(() => expect(lastToast()).toBe("Block lengths saved for Crew."));
  });

  it("shows a plain member the lengths and no fields", async () => {
    workspace = space("member");
    show("space.focus");
    expect(await screen.findByText("Only the owner and managers can change these.")).toBeInTheDocument();
    expect(screen.queryByLabelText("Block")).toBeNull();
    expect(screen.getByText("25 min")).toBeInTheDocument();
  });
});

describe("Inviting", () => {
  it.each([
    ["", "Enter their email address."],
    ["sam@studio", "That doesn’t look like an email address."],
  ])("refuses %j without a call", async (typed, message) => {
    show("space.members");
    const field = await screen.findByLabelText("Email address");
    if (typed) await userEvent.type(field, typed);
    await userEvent.click(screen.getByRole("button", { name: "Invite" }));
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(sent).toEqual([]);
  });

  it("lets a manager invite members only, with no role to choose", async () => {
    workspace = space("manager");
    show("space.members");
    await userEvent.type(await screen.findByLabelText("Email address"), "sam@studio.com");
    expect(screen.queryByRole("radio", { name: "Manager" })).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Invite" }));
    await waitFor(() => expect(sent).toEqual([{ method: "POST", path: "/api/workspaces/3/invites", body: { email: "sam@studio.com", role: "member" } }]));
    expect(await screen.findByText("Invite for sam@studio.com as member")).toBeInTheDocument();
    expect(screen.getByText("ABCDE-FGHIJ-KLMNO-PQRST")).toBeInTheDocument();
  });

  it("sends the address the field holds at the click, though its last keys are not drawn yet", async () => {
    workspace = space("manager");
    show("space.members");
    const field = (await screen.findByLabelText("Email address")) as HTMLInputElement;
    await userEvent.type(field, "sam@example.te");
    field.value = "sam@example.test";
    fireEvent.click(screen.getByRole("button", { name: "Invite" }));
    await waitFor(() => expect(sent).toEqual([{ method: "POST", path: "/api/workspaces/3/invites", body: { email: "sam@example.test", role: "member" } }]));
  });
});

describe("Rules", () => {
  it("keeps the rules to the owner", async () => {
    workspace = space("manager");
    show("space.rules");
    expect((await screen.findAllByText("Only the owner can change this.")).length).toBeGreaterThan(0);
    await userEvent.click(screen.getByText("Managers only"));
    expect(sent).toEqual([]);
  });

  it("sends the owner's choice of who sees timers", async () => {
    show("space.rules");
    await userEvent.click(await screen.findByText("Managers only"));
    await waitFor(() => expect(sent).toEqual([{ method: "PATCH", path: "/api/workspaces/3", body: { timer_visibility: "managers_only" } }]));
  });
});

describe("Teams", () => {
  const showTeams = () =>
    render(
      <QueryClientProvider client={queryClient}>
        <TeamsSection workspace={workspace} />
      </QueryClientProvider>,
    );

  it("lets a manager add a team by name", async () => {
    workspace = space("manager");
    showTeams();
    const add = await screen.findByRole("button", { name: "Add team" });
    expect(add).toBeDisabled();
    await userEvent.type(screen.getByLabelText("New team"), "  Support ");
    await userEvent.click(add);
    await waitFor(() => expect(sent).toEqual([{ method: "POST", path: "/api/workspaces/3/teams", body: { name: "Support" } }]));
  });

  it("shows a plain member no way to add, and says when there are none", async () => {
    workspace = space("member");
    showTeams();
    expect(await screen.findByText("No teams yet.")).toBeInTheDocument();
    expect(screen.queryByLabelText("New team")).toBeNull();
  });

  it("asks before deleting a team, naming where its boards go", async () => {
    teams = [{ id: 4, name: "Support", colour: null, member_ids: [2], boards: [{ provider: "native", board_id: "b1" }], missive_team_id: null }];
    showTeams();
    expect(await screen.findByText("1 person · 1 board")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: /Delete Support/ }));
    const asked = useToastStore.getState().confirm!;
    expect(asked.title).toBe("Delete Support?");
    expect(asked.body).toBe("Nobody leaves the space. Its board goes back to being for everyone in Crew, unless also for another team.");
    expect(sent).toEqual([]);
    asked.onConfirm();
    await waitFor(() => expect(sent).toEqual([{ method: "DELETE", path: "/api/workspaces/3/teams/4", body: null }]));
  });
});
