// A team space's link to a Missive organisation, through the owner's Missive connection. The
// simulated Missive account of a connection offers one organisation with two Missive teams; their
// people are matched to the space's members by name.
import type { Hub } from "../core/hub.ts";
import { forbidden, invalid } from "../core/http.ts";
import { members, roleIn, settingsOf, writeSettings } from "../spaces/spaces.ts";

type Link = { connection_id: string; organization_id: string; organization_name: string; by: number };
type Organization = { id: string; name: string; teams: { id: string; name: string; people: string[] }[] };

/** What the simulated Missive account of a connection holds. */
function organizationsOf(hub: Hub, connectionId: number): Organization[] {
  const owner = hub.db.prepare("SELECT u.name FROM connections c JOIN users u ON u.id = c.user_id WHERE c.id = ?").get(connectionId) as
    { name: string } | undefined;
  if (!owner) return [];
  return [
    {
      id: `org-${connectionId}`,
      name: `${owner.name}’s organisation`,
      teams: [
        { id: `mt-${connectionId}-support`, name: "Support", people: [owner.name, "Bo Lindqvist", "Cy Okafor"] },
        { id: `mt-${connectionId}-sales`, name: "Sales", people: [owner.name, "Dee Ramos"] },
      ],
    },
  ];
}

function ownMissiveConnection(hub: Hub, userId: number): number | null {
  const row = hub.db.prepare("SELECT id FROM connections WHERE user_id = ? AND provider = 'missive' ORDER BY id LIMIT 1").get(userId) as
    { id: number } | undefined;
  return row?.id ?? null;
}

const linkOf = (hub: Hub, workspaceId: number) => (settingsOf(hub, workspaceId) as { missive?: Link | null }).missive ?? null;

export function spaceMissive(hub: Hub, workspaceId: number, userId: number) {
  const role = roleIn(hub, workspaceId, userId);
  const link = linkOf(hub, workspaceId);
  const offered = role === "owner" ? ownMissiveConnection(hub, userId) : null;
  const people = members(hub, workspaceId);
  const byName = new Map(people.map((m) => [m.name.trim().toLowerCase(), m.user_id]));
  const teams = hub.db.prepare("SELECT id, missive_team_id FROM teams WHERE workspace_id = ?").all(workspaceId) as {
    id: number;
    missive_team_id: string | null;
  }[];
  const org = link ? organizationsOf(hub, Number(link.connection_id)).find((o) => o.id === link.organization_id) : undefined;
  return {
    linked: link ? { organization_name: link.organization_name, by: link.by } : null,
    organizations: offered !== null ? organizationsOf(hub, offered).map(({ id, name }) => ({ id, name })) : [],
    connection_id: offered !== null ? String(offered) : null,
    teams: (org?.teams ?? []).map((t) => ({
      id: t.id,
      name: t.name,
      vantle_team_id: teams.find((x) => x.missive_team_id === t.id)?.id ?? null,
      people: t.people.map((name) => ({ user_id: byName.get(name.trim().toLowerCase()) ?? null, name })),
    })),
  };
}

/** Links the space to one of the owner's Missive organisations, or to nothing (both ids null). */
export function linkSpaceMissive(hub: Hub, workspaceId: number, userId: number, f: Record<string, unknown>) {
  if (roleIn(hub, workspaceId, userId) !== "owner") throw forbidden("Only the owner links the space to Missive.");
  if (f.connection_id === null && f.organization_id === null) {
    writeSettings(hub, workspaceId, { missive: null } as never);
    return spaceMissive(hub, workspaceId, userId);
  }
  const own = ownMissiveConnection(hub, userId);
  if (own === null || String(f.connection_id) !== String(own)) throw invalid({ connection_id: "Connect Missive first." });
  const org = organizationsOf(hub, own).find((o) => o.id === f.organization_id);
  if (!org) throw invalid({ organization_id: "Choose one of your Missive organisations." });
  writeSettings(hub, workspaceId, { missive: { connection_id: String(own), organization_id: org.id, organization_name: org.name, by: userId } } as never);
  return spaceMissive(hub, workspaceId, userId);
}

export const missiveTeamIdOf = (value: unknown): string | null => {
  if (value === null) return null;
  if (typeof value !== "string" || value === "" || value.length > 120) throw invalid({ missive_team_id: "Give a Missive team, or none." });
  return value;
};
