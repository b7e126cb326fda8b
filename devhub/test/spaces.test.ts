// Workspaces over real HTTP: making and joining, rights by role, invites and seats, the logo's
// limits, presence under each visibility rule, and boards shared into spaces.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { boardWithCards, testHub } from "./helpers.ts";

let hub: Awaited<ReturnType<typeof testHub>>;
let owner: string;
let member: string;
let manager: string;
let ids: Record<string, number>;

beforeAll(async () => {
  hub = await testHub();
});
afterAll(async () => {
  await hub.close();
});

async function seed() {
  await hub.call("POST", "/__test/reset");
  const seeded = await hub.call("POST", "/__test/seed", {
    body: {
      users: [
        { email: "owner@x.io", password: "pw-123456", name: "Olive Owner" },
        { email: "member@x.io", password: "pw-123456", name: "Mo Member" },
        { email: "manager@x.io", password: "pw-123456", name: "Max Manager" },
      ],
    },
  });
  const [o, m, g] = seeded.body.users;
  owner = o.token;
  member = m.token;
  manager = g.token;
  ids = { owner: o.id, member: m.id, manager: g.id };
}

async function makeSpace(name = "Studio") {
  const made = await hub.call("POST", "/api/workspaces", { token: owner, body: { name } });
  expect(made.status).toBe(201);
  return made.body.data as { id: number; join_code: string; role: string; seats: { used: number } };
}

async function join(token: string, code: string) {
  return hub.call("POST", "/api/workspaces/join", { token, body: { code } });
}

beforeEach(seed);

describe("making and joining", () => {
  it("makes the creator the owner and lets a teammate join with the code, typed loosely", async () => {
    const space = await makeSpace();
    expect(space.role).toBe("owner");
    expect(space.join_code).toMatch(/^[A-Z0-9]{20}$/);
    const loose = space.join_code.toLowerCase().replace(/(.{5})/g, "$1 ");
    const joined = await join(member, loose);
    expect(joined.status).toBe(200);
    expect(joined.body.data).toMatchObject({ id: space.id, role: "member", member_count: 2 });
    expect(joined.body.data.join_code).toBeUndefined();
    expect((await hub.call("GET", "/api/workspaces", { token: member })).body.data.map((w: { id: number }) => w.id)).toEqual([space.id]);
  });

  it("refuses a wrong code with a field message", async () => {
    await makeSpace();
    const refused = await join(member, "AAAAA-AAAAA-AAAAA-AAAAA");
    expect(refused.status).toBe(422);
    expect(refused.body.errors.code).toEqual(["That code isn’t valid."]);
  });

  it("hides a space from someone outside it", async () => {
    const space = await makeSpace();
    expect((await hub.call("GET", `/api/workspaces/${space.id}`, { token: member })).status).toBe(404);
    expect((await hub.call("GET", `/api/workspaces/${space.id}/presence`, { token: member })).status).toBe(404);
  });
});

describe("rights by role", () => {
  let space: { id: number; join_code: string };
  beforeEach(async () => {
    space = await makeSpace();
    await join(member, space.join_code);
    await join(manager, space.join_code);
    await hub.call("PATCH", `/api/workspaces/${space.id}/members/${ids.manager}`, { token: owner, body: { role: "manager" } });
  });

  it.each([
    ["a member renames the space", () => hub.call("PATCH", `/api/workspaces/${space.id}`, { token: member, body: { name: "Mine" } }), 403],
    [
      "a manager renames the space (the look is the owner's)",
      () => hub.call("PATCH", `/api/workspaces/${space.id}`, { token: manager, body: { name: "Ours" } }),
      403,
    ],
    ["a manager deletes the space", () => hub.call("DELETE", `/api/workspaces/${space.id}`, { token: manager }), 403],
    [
      "a manager changes a role",
      () => hub.call("PATCH", `/api/workspaces/${space.id}/members/${ids.member}`, { token: manager, body: { role: "manager" } }),
      403,
    ],
    ["a member removes someone", () => hub.call("DELETE", `/api/workspaces/${space.id}/members/${ids.manager}`, { token: member }), 403],
    ["a manager removes the owner", () => hub.call("DELETE", `/api/workspaces/${space.id}/members/${ids.owner}`, { token: manager }), 403],
    ["a manager removes a member", () => hub.call("DELETE", `/api/workspaces/${space.id}/members/${ids.member}`, { token: manager }), 204],
    ["a member leaves", () => hub.call("DELETE", `/api/workspaces/${space.id}/members/${ids.member}`, { token: member }), 204],
    ["the owner leaves", () => hub.call("DELETE", `/api/workspaces/${space.id}/members/${ids.owner}`, { token: owner }), 422],
    ["a member invites", () => hub.call("POST", `/api/workspaces/${space.id}/invites`, { token: member, body: { email: "z@x.io", role: "member" } }), 403],
    [
      "a manager invites a manager",
      () => hub.call("POST", `/api/workspaces/${space.id}/invites`, { token: manager, body: { email: "z@x.io", role: "manager" } }),
      403,
    ],
    [
      "a member sets their own colour",
      () => hub.call("PATCH", `/api/workspaces/${space.id}/members/${ids.member}`, { token: member, body: { colour: "#2BC48A" } }),
      200,
    ],
    [
      "a member sets another's colour",
      () => hub.call("PATCH", `/api/workspaces/${space.id}/members/${ids.manager}`, { token: member, body: { colour: "#2BC48A" } }),
      403,
    ],
  ])("%s: %i", async (_name, act, status) => {
    expect((await act()).status).toBe(status);
  });

  it("hands ownership over and keeps one owner", async () => {
    const answer = await hub.call("PATCH", `/api/workspaces/${space.id}/members/${ids.member}`, { token: owner, body: { role: "owner" } });
    const roles = Object.fromEntries(answer.body.data.members.map((m: { user_id: number; role: string }) => [m.user_id, m.role]));
    expect(roles).toEqual({ [ids.owner]: "manager", [ids.member]: "owner", [ids.manager]: "manager" });
  });
});

describe("invites and seats", () => {
  it("keeps one invite and one seat when the same address is invited again", async () => {
    const space = await makeSpace();
    const first = await hub.call("POST", `/api/workspaces/${space.id}/invites`, { token: owner, body: { email: "new@x.io", role: "member" } });
    const again = await hub.call("POST", `/api/workspaces/${space.id}/invites`, { token: owner, body: { email: "NEW@x.io", role: "manager" } });
    expect(first.status).toBe(201);
    expect(again.status).toBe(200);
    expect(again.body.data.id).toBe(first.body.data.id);
    const detail = (await hub.call("GET", `/api/workspaces/${space.id}`, { token: owner })).body.data;
    expect(detail.invites).toHaveLength(1);
    expect(detail.invites[0]).toMatchObject({ id: first.body.data.id, email: "new@x.io", role: "manager" });
    expect(detail.seats.used).toBe(2);
  });

  it("refuses a new invite or a join when every seat is taken, but lets an invited person in on their invite's seat", async () => {
    const space = await makeSpace();
    hub.hub.db.prepare("UPDATE workspaces SET settings = json_set(settings, '$.seat_limit', 2) WHERE id = ?").run(space.id);
    const invited = await hub.call("POST", `/api/workspaces/${space.id}/invites`, { token: owner, body: { email: "member@x.io", role: "manager" } });
    expect(invited.status).toBe(201);
    const full = await hub.call("POST", `/api/workspaces/${space.id}/invites`, { token: owner, body: { email: "z@x.io", role: "member" } });
    expect(full.body.errors.email).toEqual(["This space has no free seats."]);
    expect((await join(manager, space.join_code)).body.errors.code).toEqual(["This space has no free seats."]);
    // The space's own code lets them in on the seat their invite held, with the space's default role.
    const joined = await join(member, space.join_code);
    expect(joined.body.data).toMatchObject({ role: "member", seats: { used: 2, limit: 2 } });
  });
});

describe("what an invite grants", () => {
  const day = 86_400_000;
  // Each case: the invite's fate before the join, and which code is typed.
  it.each([
    ["an expired manager invite, joining with the space's code", "expired", "space", 200, "member"],
    ["a revoked manager invite, joining with the space's code", "revoked", "space", 200, "member"],
    ["a live manager invite, joining with the space's code", "live", "space", 200, "member"],
    ["a live manager invite, joining with its own code", "live", "invite", 200, "manager"],
    ["an expired manager invite, joining with its own code", "expired", "invite", 422, null],
    ["a revoked manager invite, joining with its own code", "revoked", "invite", 422, null],
  ])("%s", async (_name, fate, typed, status, role) => {
    const space = await makeSpace();
    const invite = (await hub.call("POST", `/api/workspaces/${space.id}/invites`, { token: owner, body: { email: "member@x.io", role: "manager" } })).body.data;
    expect(invite.role).toBe("manager");
    if (fate === "expired") await hub.call("PUT", "/__test/clock", { body: { now: Date.now() + 8 * day } });
    if (fate === "revoked") expect((await hub.call("DELETE", `/api/workspaces/${space.id}/invites/${invite.id}`, { token: owner })).status).toBe(204);
    try {
      const answer = await join(member, typed === "space" ? space.join_code : invite.code);
      expect(answer.status).toBe(status);
      const detail = (await hub.call("GET", `/api/workspaces/${space.id}`, { token: owner })).body.data;
      const roles = Object.fromEntries(detail.members.map((m: { user_id: number; role: string }) => [m.user_id, m.role]));
      expect(roles[ids.member] ?? null).toBe(role);
      // A join uses the address's invite up; a refused one leaves what there was.
      expect(detail.invites.map((i: { id: number }) => i.id)).toEqual(status === 200 || fate === "revoked" ? [] : [invite.id]);
    } finally {
      await hub.call("PUT", "/__test/clock", { body: { now: null } });
    }
  });
});

describe("logo", () => {
  async function upload(type: string, bytes: number) {
    const space = await makeSpace();
    const form = new FormData();
    form.append("logo", new Blob([new Uint8Array(bytes)], { type }), "logo");
    const response = await fetch(`${hub.url}/api/workspaces/${space.id}/logo`, {
      method: "POST",
      headers: { Authorization: `Bearer ${owner}` },
      body: form,
    });
    return { status: response.status, body: await response.json() };
  }

  it.each([
    ["image/png", 1024, 200, null],
    ["image/webp", 512 * 1024, 200, null],
    ["image/png", 600 * 1024, 422, "That image is larger than 512 KB. Choose a smaller one."],
    ["image/gif", 1024, 422, "A logo needs to be a PNG, JPG or WebP image."],
  ])("%s of %i bytes answers %i", async (type, bytes, status, message) => {
    const answer = await upload(type, bytes);
    expect(answer.status).toBe(status);
    if (message) expect(answer.body.errors.logo).toEqual([message]);
    else expect(answer.body.data.logo_url).toMatch(new RegExp(`^data:${type};base64,`));
  });
});

describe("presence", () => {
  async function spaceWithSessions(visibility: string) {
    const space = await makeSpace();
    await join(member, space.join_code);
    await join(manager, space.join_code);
    await hub.call("PATCH", `/api/workspaces/${space.id}/members/${ids.manager}`, { token: owner, body: { role: "manager" } });
    await hub.call("PATCH", `/api/workspaces/${space.id}`, { token: owner, body: { timer_visibility: visibility } });
    const native = await boardWithCards(hub, ids.owner, "b", ["t"]);
    expect((await hub.call("PUT", `/api/connections/${native}/boards/b/share`, { token: owner, body: { workspace_id: space.id } })).status).toBe(200);
    const task = { connection_id: native, board_id: "b", task_id: "t", task_title: "Secret launch", mode: "open" };
    await hub.call("POST", "/api/sessions", { token: owner, body: { ...task, at: Date.now() } });
    await hub.call("POST", "/api/sessions", { token: member, body: { ...task, private: true, at: Date.now() } });
    await hub.call("POST", "/api/sessions", { token: manager, body: { ...task, at: Date.now() } });
    return space;
  }

  const seen = async (token: string, spaceId: number) => {
    const rows = (await hub.call("GET", `/api/workspaces/${spaceId}/presence`, { token })).body.data as {
      user_id: number;
      session: { task_title: string | null } | null;
    }[];
    // A member whose timer the viewer may not see is left out of the rows.
    const byId = new Map(rows.map((r) => [r.user_id, r.session ? (r.session.task_title ?? "private") : "none"]));
    return Object.fromEntries(Object.values(ids).map((id) => [id, byId.get(id) ?? "hidden"]));
  };

  it.each([
    ["everyone", "member", { owner: "Secret launch", member: "Secret launch", manager: "Secret launch" }],
    ["members_see_members", "member", { owner: "hidden", member: "Secret launch", manager: "hidden" }],
    ["managers_only", "member", { owner: "hidden", member: "Secret launch", manager: "hidden" }],
    ["managers_only", "manager", { owner: "Secret launch", member: "private", manager: "Secret launch" }],
    ["everyone", "owner", { owner: "Secret launch", member: "private", manager: "Secret launch" }],
  ])("under %s a %s sees", async (visibility, viewer, expected) => {
    const space = await spaceWithSessions(visibility);
    const token = { owner, member, manager }[viewer]!;
    const answer = await seen(token, space.id);
    expect(answer).toEqual({ [ids.owner]: expected.owner, [ids.member]: expected.member, [ids.manager]: expected.manager });
  });
});

describe("boards in spaces", () => {
  const share = (token: string, connection: number, body: Record<string, unknown>) =>
    hub.call("PUT", `/api/connections/${connection}/boards/b1/share`, { token, body });
  const connectionOf = async (token: string) => Number((await hub.call("GET", "/api/connections", { token })).body.data[0].id);

  it("shares a board by its owner's rule, and only the sharer takes it back out", async () => {
    const space = await makeSpace();
    await join(member, space.join_code);
    const mine = await connectionOf(member);
    await hub.call("PATCH", `/api/workspaces/${space.id}`, { token: owner, body: { board_makers: "managers" } });
    expect((await share(member, mine, { workspace_id: space.id })).status).toBe(403);
    await hub.call("PATCH", `/api/workspaces/${space.id}`, { token: owner, body: { board_makers: "members" } });
    const shared = await share(member, mine, { workspace_id: space.id });
    expect(shared.body.data.shared).toMatchObject({
      workspace_id: space.id,
      workspace_name: "Studio",
      owner_name: "Mo Member",
      mine: true,
      space_owned: false,
    });
    expect((await share(owner, mine, { workspace_id: null })).status).toBe(403);
    expect((await share(member, mine, { workspace_id: null })).body.data.shared).toBeNull();
  });

  it("lets the owner take a native board the space owns back out", async () => {
    const space = await makeSpace();
    await join(member, space.join_code);
    const mine = await connectionOf(member);
    expect((await share(member, mine, { workspace_id: space.id, move: true })).body.data.shared.space_owned).toBe(true);
    expect((await share(owner, mine, { workspace_id: null })).status).toBe(200);
  });

  it("does not share someone else's board", async () => {
    const space = await makeSpace();
    await join(member, space.join_code);
    const theirs = await connectionOf(member);
    expect((await share(owner, theirs, { workspace_id: space.id })).status).toBe(404);
  });
});
