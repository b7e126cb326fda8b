// A team space's Missive link over real HTTP: offered to the owner from their Missive connection,
// linked, its Missive teams matched to the space's people, linked to teams here, and unlinked.
import { describe, expect, it } from "vitest";
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();

async function space() {
  const seeded = (
    await hub.call("POST", "/__test/seed", {
      body: {
        users: [
          { name: "Ada", email: "ada@example.com", password: "pw-123456" },
          { name: "Bo Lindqvist", email: "bo@example.com", password: "pw-123456" },
        ],
      },
    })
  ).body.users;
  const [ada, bo] = seeded as { id: number; token: string }[];
  const ws = (await hub.call("POST", "/api/workspaces", { token: ada!.token, body: { name: "Studio" } })).body.data;
  hub.hub.db.prepare("INSERT INTO workspace_members (workspace_id, user_id, role) VALUES (?, ?, 'member')").run(ws.id, bo!.id);
  return { ada: ada!, bo: bo!, ws };
}
const missive = (token: string, id: number) => hub.call("GET", `/api/workspaces/${id}/missive`, { token });

describe("a space's Missive link", () => {
  it("offers the owner's organisations only once Missive is connected, and only to the owner", async () => {
    const { ada, bo, ws } = await space();
    expect((await missive(ada.token, ws.id)).body.data).toEqual({ linked: null, organizations: [], connection_id: null, teams: [] });
    const conn = (await hub.call("POST", "/api/connections", { token: ada.token, body: { provider: "missive", credentials: { token: "missive-token-1" } } }))
      .body.data;
    const offered = (await missive(ada.token, ws.id)).body.data;
    expect(offered.connection_id).toBe(conn.id);
    expect(offered.organizations).toEqual([{ id: `org-${conn.id}`, name: "Ada’s organisation" }]);
    expect((await missive(bo.token, ws.id)).body.data.organizations).toEqual([]);
  });

  it("links, lists its Missive teams with the space's people matched by name, links a team, and unlinks", async () => {
    const { ada, bo, ws } = await space();
    const conn = (await hub.call("POST", "/api/connections", { token: ada.token, body: { provider: "missive", credentials: { token: "missive-token-1" } } }))
      .body.data;
    expect(
      (await hub.call("PUT", `/api/workspaces/${ws.id}/missive`, { token: bo.token, body: { connection_id: conn.id, organization_id: `org-${conn.id}` } }))
        .status,
    ).toBe(403);
    expect(
      (await hub.call("PUT", `/api/workspaces/${ws.id}/missive`, { token: ada.token, body: { connection_id: conn.id, organization_id: "org-other" } })).status,
    ).toBe(422);
    const linked = (
      await hub.call("PUT", `/api/workspaces/${ws.id}/missive`, { token: ada.token, body: { connection_id: conn.id, organization_id: `org-${conn.id}` } })
    ).body.data;
    expect(linked.linked).toEqual({ organization_name: "Ada’s organisation", by: ada.id });
    const support = linked.teams.find((t: { name: string }) => t.name === "Support");
    expect(support.people).toEqual([
      { user_id: ada.id, name: "Ada" },
      { user_id: bo.id, name: "Bo Lindqvist" },
      { user_id: null, name: "Cy Okafor" },
    ]);
    expect(support.vantle_team_id).toBeNull();

    const team = (await hub.call("POST", `/api/workspaces/${ws.id}/teams`, { token: ada.token, body: { name: "Support", missive_team_id: support.id } })).body
      .data;
    expect(team.missive_team_id).toBe(support.id);
    expect((await missive(bo.token, ws.id)).body.data.teams.find((t: { id: string }) => t.id === support.id).vantle_team_id).toBe(team.id);
    await hub.call("PATCH", `/api/workspaces/${ws.id}/teams/${team.id}`, { token: ada.token, body: { missive_team_id: null } });
    expect((await missive(ada.token, ws.id)).body.data.teams.find((t: { id: string }) => t.id === support.id).vantle_team_id).toBeNull();

    const unlinked = (await hub.call("PUT", `/api/workspaces/${ws.id}/missive`, { token: ada.token, body: { connection_id: null, organization_id: null } }))
      .body.data;
    expect(unlinked).toMatchObject({ linked: null, teams: [] });
  });
});
