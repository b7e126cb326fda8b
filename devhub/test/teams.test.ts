// Teams over real HTTP: who manages them, boards limited to teams, the team's week in a time zone,
// per-invite codes, presence's extra fields, and the look and rules kept to the owner.
import { beforeEach, describe, expect, it } from "vitest";
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();
let owner: string;
let member: string;
let manager: string;
let outsider: string;
let ids: Record<string, number>;
let spaceId: number;

const call = (method: string, path: string, token: string, body?: unknown) => hub.call(method, path, { token, body });
const W = () => `/api/workspaces/${spaceId}`;

beforeEach(async () => {
  const seeded = await hub.call("POST", "/__test/seed", {
    body: {
      users: [
        { email: "owner@x.io", password: "pw-123456", name: "Olive Owner" },
        { email: "member@x.io", password: "pw-123456", name: "Mo Member" },
        { email: "manager@x.io", password: "pw-123456", name: "Max Manager" },
        { email: "out@x.io", password: "pw-123456", name: "Oscar Out" },
      ],
    },
  });
  const [o, m, g, x] = seeded.body.users;
  [owner, member, manager, outsider] = [o.token, m.token, g.token, x.token];
  ids = { owner: o.id, member: m.id, manager: g.id, outsider: x.id };
  const made = await call("POST", "/api/workspaces", owner, { name: "Studio" });
  spaceId = made.body.data.id;
  for (const token of [member, manager]) await call("POST", "/api/workspaces/join", token, { code: made.body.data.join_code });
  await call("PATCH", `${W()}/members/${ids.manager}`, owner, { role: "manager" });
});

describe("teams", () => {
  it("lets the owner and managers make, rename, recolour, staff and delete teams; members only read", async () => {
    const made = await call("POST", `${W()}/teams`, manager, { name: "  Support ", member_ids: [ids.member] });
    expect(made.status).toBe(201);
    expect(made.body.data).toMatchObject({ name: "Support", colour: null, member_ids: [ids.member], boards: [], missive_team_id: null });
    const teamId = made.body.data.id;
    const patched = await call("PATCH", `${W()}/teams/${teamId}`, owner, { name: "Help", colour: "#2bc48a", member_ids: [ids.member, ids.owner] });
    expect(patched.body.data).toMatchObject({ name: "Help", colour: "#2BC48A", member_ids: [ids.owner, ids.member].sort((a, b) => a - b) });
    expect((await call("GET", `${W()}/teams`, member)).body.data.map((t: { name: string }) => t.name)).toEqual(["Help"]);
    expect((await call("POST", `${W()}/teams`, member, { name: "Mine" })).status).toBe(403);
    expect((await call("PATCH", `${W()}/teams/${teamId}`, member, { name: "Mine" })).status).toBe(403);
    expect((await call("GET", `${W()}/teams`, outsider)).status).toBe(404);
    expect((await call("DELETE", `${W()}/teams/${teamId}`, manager)).status).toBe(204);
    expect((await call("GET", `${W()}/teams`, owner)).body.data).toEqual([]);
  });

  it.each([
    ["an empty name", { name: "   " }, "name", "Give the team a name."],
    ["an 81-character name", { name: "x".repeat(81) }, "name", "Team names are at most 80 characters."],
    ["someone outside the space", { name: "Ops", member_ids: [999] }, "member_ids", "Everyone in a team needs to be in this space."],
    ["an ill-formed colour", { name: "Ops", colour: "red" }, "colour", "Pick a colour like #8B83F0."],
  ])("refuses %s with its field's message", async (_what, body, field, message) => {
    const answer = await call("POST", `${W()}/teams`, owner, body);
    expect(answer.status).toBe(422);
    expect(answer.body.errors[field]).toEqual([message]);
  });

  it("keeps an 80-character name", async () => {
    expect((await call("POST", `${W()}/teams`, owner, { name: "x".repeat(80) })).status).toBe(201);
  });
});

describe("boards for chosen teams", () => {
  const boardIds = async (token: string) =>
    ((await call("GET", "/api/boards", token)).body.data as { id: string; shared: { workspace_id: number } | null }[])
      .filter((b) => b.shared?.workspace_id === spaceId)
      .map((b) => b.id);

  it("shows a team's board only to its members and the owner and managers, and to everyone again once no team holds it", async () => {
    const ownerConnection = Number((await call("GET", "/api/connections", owner)).body.data[0].id);
    const board = (await call("POST", `/api/connections/${ownerConnection}/boards`, owner, { name: "Launch" })).body.data;
    expect((await call("PUT", `/api/connections/${ownerConnection}/boards/${board.id}/share`, owner, { workspace_id: spaceId })).status).toBe(200);
    expect(await boardIds(member)).toEqual([board.id]);

    const team = (await call("POST", `${W()}/teams`, owner, { name: "Core", member_ids: [ids.owner] })).body.data;
    expect((await call("PUT", `${W()}/board-teams`, member, { provider: "native", board_id: board.id, team_ids: [team.id] })).status).toBe(403);
    expect((await call("PUT", `${W()}/board-teams`, owner, { provider: "native", board_id: board.id, team_ids: [team.id] })).body.data).toEqual({
      provider: "native",
      board_id: board.id,
      team_ids: [team.id],
    });
    expect(await boardIds(member)).toEqual([]);
    expect(await boardIds(manager)).toEqual([board.id]);
    expect((await call("GET", `${W()}/teams`, owner)).body.data[0].boards).toEqual([{ provider: "native", board_id: board.id }]);

    await call("PATCH", `${W()}/teams/${team.id}`, owner, { member_ids: [ids.owner, ids.member] });
    expect(await boardIds(member)).toEqual([board.id]);
    await call("PATCH", `${W()}/teams/${team.id}`, owner, { member_ids: [ids.owner] });
    expect(await boardIds(member)).toEqual([]);
    await call("DELETE", `${W()}/teams/${team.id}`, owner);
    expect(await boardIds(member)).toEqual([board.id]);
  });

  it("refuses a team of another space", async () => {
    const other = (await call("POST", "/api/workspaces", manager, { name: "Side" })).body.data.id;
    const foreign = (await call("POST", `/api/workspaces/${other}/teams`, manager, { name: "Theirs" })).body.data;
    const answer = await call("PUT", `${W()}/board-teams`, owner, { provider: "native", board_id: "b1", team_ids: [foreign.id] });
    expect(answer.status).toBe(422);
    expect(answer.body.errors.team_ids).toEqual(["That team isn’t in this space."]);
  });
});

describe("the team's week", () => {
  const hour = 3_600_000;
  async function sharedBoard() {
    const connection = Number((await call("GET", "/api/connections", owner)).body.data[0].id);
    const board = (await call("POST", `/api/connections/${connection}/boards`, owner, { name: "Launch" })).body.data;
    await call("PUT", `/api/connections/${connection}/boards/${board.id}/share`, owner, { workspace_id: spaceId });
    return { connection: String(connection), board: board.id as string };
  }

  it("sums each member's days Monday to Sunday in the asked zone, travel apart, private time without its board", async () => {
    const { connection, board } = await sharedBoard();
    // Monday 2 March 2026, 00:30 in Auckland is Sunday 1 March 11:30 UTC.
    const mondayAuckland = Date.UTC(2026, 2, 1, 11, 30);
    const on = { connection_id: connection, board_id: board, board_name: "Launch" };
    await call("POST", "/__test/sessions", owner, {
      sessions: [
        { ...on, started_at: mondayAuckland, focus_seconds: 3600 },
        { ...on, started_at: mondayAuckland + 24 * hour, focus_seconds: 1800, kind: "travel" },
        { ...on, started_at: mondayAuckland + 48 * hour, focus_seconds: 600, private: true },
        { connection_id: connection, board_id: "elsewhere", board_name: "Elsewhere", started_at: mondayAuckland, focus_seconds: 999 },
        { ...on, started_at: mondayAuckland + 7 * 24 * hour, focus_seconds: 500 },
      ],
    });
    const week = await call("GET", `${W()}/week?start=2026-03-02&tz=Pacific/Auckland`, manager);
    expect(week.status).toBe(200);
    expect(week.body.data).toMatchObject({ start: "2026-03-02", end: "2026-03-08", totals: { worked_seconds: 4200, travel_seconds: 1800 } });
    const mine = week.body.data.people.find((p: { user_id: number }) => p.user_id === ids.owner);
    expect(mine.days.map((d: { worked_seconds: number; travel_seconds: number }) => [d.worked_seconds, d.travel_seconds])).toEqual([
      [3600, 0],
      [0, 1800],
      [600, 0],
      [0, 0],
      [0, 0],
      [0, 0],
      [0, 0],
    ]);
    expect(mine.boards).toEqual([
      { board_id: board, board_name: "Launch", private: false, worked_seconds: 3600, travel_seconds: 1800 },
      { board_id: null, board_name: "Private", private: true, worked_seconds: 600, travel_seconds: 0 },
    ]);
    // The same instant is still Sunday in London: outside a London week starting that Monday.
    const london = await call("GET", `${W()}/week?start=2026-03-02&tz=Europe/London`, manager);
    expect(london.body.data.people.find((p: { user_id: number }) => p.user_id === ids.owner).days[0].worked_seconds).toBe(0);
  });

  it("names each board as the board is named, whatever name a session was started with", async () => {
    const { connection, board } = await sharedBoard();
    const card = (await call("POST", `/api/connections/${connection}/boards/${board}/tasks`, owner, { title: "Plan" })).body.data.id;
    const at = Date.UTC(2026, 2, 2, 9, 0);
    const started = await call("POST", "/api/sessions", member, {
      connection_id: connection,
      board_id: board,
      board_name: "Not this",
      task_id: card,
      task_title: "Plan",
      mode: "open",
      at,
    });
    expect(started.status).toBe(201);
    await call("POST", `/api/sessions/${started.body.data.id}/events`, member, { type: "stop", at: at + hour });
    const week = (await call("GET", `${W()}/week?start=2026-03-02&tz=UTC`, manager)).body.data;
    const theirs = week.people.find((p: { user_id: number }) => p.user_id === ids.member);
    expect(theirs.boards.map((b: { board_name: string }) => b.board_name)).toEqual(["Launch"]);
  });

  it.each([
    ["a member", () => member, "start=2026-03-02&tz=UTC", 403, null],
    ["a start that is no date", () => owner, "start=2026-02-30&tz=UTC", 422, "start"],
    ["an unknown zone", () => owner, "start=2026-03-02&tz=Mars/Olympus", 422, "tz"],
  ])("refuses %s", async (_what, token, query, status, field) => {
    const answer = await call("GET", `${W()}/week?${query}`, token());
    expect(answer.status).toBe(status);
    if (field) expect(Object.keys(answer.body.errors)).toEqual([field]);
  });
});

describe("invite codes", () => {
  const invite = async (email: string) => (await call("POST", `${W()}/invites`, owner, { email, role: "member" })).body.data;

  it("gives each invite its own 20-character code that expires in a week and works only for its address", async () => {
    const sent = await invite("out@x.io");
    expect(sent.code).toMatch(/^[A-Z0-9]{20}$/);
    expect(Date.parse(sent.expires_at) - Date.now()).toBeGreaterThan(6.9 * 86_400_000);
    const wrong = await call("POST", "/api/workspaces/join", member, { code: sent.code });
    expect(wrong.status).toBe(422);
    expect(wrong.body.errors.code).toEqual(["That code was sent to another email address. Sign in with that address to use it."]);
    const joined = await call("POST", "/api/workspaces/join", outsider, { code: sent.code.toLowerCase().replace(/(.{5})/g, "$1-") });
    expect(joined.body.data).toMatchObject({ id: spaceId, role: "member" });
  });

  it("refuses an expired code", async () => {
    const sent = await invite("out@x.io");
    await hub.call("PUT", "/__test/clock", { body: { now: Date.now() + 8 * 86_400_000 } });
    try {
      const answer = await call("POST", "/api/workspaces/join", outsider, { code: sent.code });
      expect(answer.status).toBe(422);
      expect(answer.body.errors.code).toEqual(["That invite has expired. Ask for a new one."]);
    } finally {
      await hub.call("PUT", "/__test/clock", { body: { now: null } });
    }
  });
});

describe("the owner's look and rules", () => {
  it.each([[{ name: "Ours" }], [{ currency: "EUR" }], [{ timer_visibility: "managers_only" }], [{ job_changes_notify: [] }]])(
    "refuses a manager changing %j",
    async (patch) => {
      const answer = await call("PATCH", W(), manager, patch);
      expect(answer.status).toBe(403);
      expect(answer.body.message).toBe("Only the owner can do that.");
    },
  );

  it("stores who hears about changes to jobs as user ids of the space", async () => {
    const saved = await call("PATCH", W(), owner, { job_changes_notify: [ids.manager, ids.manager] });
    expect(saved.body.data.job_changes_notify).toEqual([ids.manager]);
    expect((await call("PATCH", W(), owner, { job_changes_notify: [ids.outsider] })).status).toBe(422);
    expect((await call("PATCH", W(), owner, { job_changes_notify: true })).status).toBe(422);
  });
});

describe("presence rows", () => {
  it("carry role, today's focus and blocks, and a standalone break's length", async () => {
    const noon = Date.UTC(2026, 2, 4, 12);
    await call("POST", "/__test/sessions", member, {
      sessions: [
        { started_at: noon - 2 * 3_600_000, focus_seconds: 1500, mode: "pomodoro", work_minutes: 25 },
        { started_at: noon - 3 * 3_600_000, focus_seconds: 600, mode: "pomodoro", work_minutes: 25 },
        { started_at: noon - 13 * 3_600_000, focus_seconds: 900 },
      ],
    });
    await hub.call("PUT", "/__test/clock", { body: { now: noon } });
    try {
      const rows = (await call("GET", `${W()}/presence`, owner)).body.data as { user_id: number; role: string; today: unknown; break_minutes: unknown }[];
      const row = rows.find((r) => r.user_id === ids.member)!;
      // Yesterday's session is left out; only the full block counts as a block.
      expect(row).toMatchObject({ role: "member", break_minutes: null, today: { focus_seconds: 2100, blocks: 1 } });
      expect(rows.find((r) => r.user_id === ids.manager)!.role).toBe("manager");
    } finally {
      await hub.call("PUT", "/__test/clock", { body: { now: null } });
    }
  });
});
