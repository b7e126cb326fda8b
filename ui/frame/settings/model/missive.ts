// The Missive section's rules: what a Missive team's card says and whom "Add the people" adds.
export type MissivePerson = { user_id: number | null; name: string };
export type MissiveTeam = { id: string; name: string; vantle_team_id: number | null; people: MissivePerson[] };
export type SpaceMissive = {
  linked: { organization_name: string; by: number } | null;
  organizations: { id: string; name: string }[];
  connection_id: string | null;
  teams: MissiveTeam[];
};

export const missiveTexts = {
  intro: (space: string) =>
    `Link ${space} to its Missive organisation, then each Missive team to a team here: its Tasks and its Inbox become that team’s boards, for everyone in it who has connected their own Missive.`,
  connectFirst: "Connect Missive in Settings → Connections first; then its organisations are listed here.",
  whichOrg: "Link to which Missive organisation?",
  notLinked: (space: string) => `Not linked yet. The owner of ${space} links it to Missive.`,
  linked: (org: string, by: string, space: string) => `Linked to ${org} · through ${by}’s Missive · its All tasks is a board of ${space}`,
  someone: "someone",
  unlink: "Unlink",
  unlinkTitle: (space: string, org: string) => `Unlink ${space} from ${org}?`,
  unlinkBody: "Boards already in the space stay; teams keep their people. Missive teams can no longer be linked until it is linked again.",
  counts: (n: number, m: number, space: string) => `${n} in Missive · ${m} in ${space}`,
  linkedTo: (team: string) => `Linked to ${team}`,
  addPeople: (missiveTeam: string, k: number) => `Add the people in ${missiveTeam} (${k})`,
  addTitle: (who: string, team: string) => `Add ${who} to ${team}?`,
  addBody: (missiveTeam: string, names: string[]) => `From Missive’s ${missiveTeam}: ${names.join(", ")}.`,
  notInSpace: (space: string, names: string[]) => ` Not in ${space}, so not added: ${names.join(", ")} (invite them from Members first).`,
  people: (k: number) => `${k} people`,
  addThem: "Add them",
  makeTeam: "Make a team from it",
  linkTo: (team: string) => `Link to ${team}`,
} as const;

/** The people of a Missive team that "Add the people" would add to a team here, and the confirmation. */
export function missiveAddition(
  missiveTeam: MissiveTeam,
  team: { name: string; member_ids: number[] },
  space: string,
): { ids: number[]; title: string; body: string } | null {
  const inSpace = missiveTeam.people.filter((p) => p.user_id !== null);
  const toAdd = inSpace.filter((p) => !team.member_ids.includes(p.user_id!));
  if (toAdd.length === 0) return null;
  const outside = missiveTeam.people.filter((p) => p.user_id === null).map((p) => p.name);
  const who = toAdd.length === 1 ? toAdd[0]!.name : missiveTexts.people(toAdd.length);
  return {
    ids: toAdd.map((p) => p.user_id!),
    title: missiveTexts.addTitle(who, team.name),
    body:
      missiveTexts.addBody(
        missiveTeam.name,
        toAdd.map((p) => p.name),
      ) + (outside.length > 0 ? missiveTexts.notInSpace(space, outside) : ""),
  };
}
