// Whom "Add the people" adds from a Missive team, and what the confirmation says.
import { expect, it } from "vitest";
import { missiveAddition, type MissiveTeam } from "./missive.ts";

const support: MissiveTeam = {
  id: "mt-1",
  name: "Support",
  vantle_team_id: 4,
  people: [
    { user_id: 1, name: "Ada" },
    { user_id: 2, name: "Bo" },
    { user_id: null, name: "Cy" },
    { user_id: 3, name: "Dee" },
  ],
};

it.each([
  ["everyone already in the team", [1, 2, 3], null],
  [
    "one person missing",
    [1, 3],
    { ids: [2], title: "Add Bo to Helpdesk?", body: "From Missive’s Support: Bo. Not in Studio, so not added: Cy (invite them from Members first)." },
  ],
  [
    "several people missing",
    [],
    {
      ids: [1, 2, 3],
      title: "Add 3 people to Helpdesk?",
      body: "From Missive’s Support: Ada, Bo, Dee. Not in Studio, so not added: Cy (invite them from Members first).",
    },
  ],
])("with %s", (_name, memberIds, expected) => {
  expect(missiveAddition(support, { name: "Helpdesk", member_ids: memberIds }, "Studio")).toEqual(expected);
});

it("says nothing about people outside the space when all are in it", () => {
  const inside = { ...support, people: support.people.filter((p) => p.user_id !== null) };
  expect(missiveAddition(inside, { name: "Helpdesk", member_ids: [1] }, "Studio")?.body).toBe("From Missive’s Support: Bo, Dee.");
});
