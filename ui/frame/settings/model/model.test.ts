// The settings screen's rules, as tables: which sections show for whom, the fallback, number
// commits, reasons, board counts, the 422 mapping, board timer lengths and the board row.
import { describe, expect, it } from "vitest";
import type { Board, Workspace } from "../../../core/hub/records.ts";
import {
  billingLine,
  boardNoun,
  connectErrors,
  connectionRowRight,
  countText,
  lengthsToSave,
  offersBilling,
  rowMenu,
  shownBoardCounts,
  type RowContext,
} from "./connections.ts";
import { movedReason, reasonsProblem, settingsProblems, withReason } from "./rules.ts";
import { activePreset, numberCommit, personalSections, shownSection, spaceSections } from "./sections.ts";

const rhythm = { work_minutes: null, short_break_minutes: null, long_break_minutes: null, long_break_every: null, locked: false };
const space = (over: Partial<Workspace> = {}): Workspace =>
  ({
    id: 7,
    name: "Studio",
    colour: null,
    icon: null,
    logo_url: null,
    role: "member",
    can_make_boards: true,
    member_count: 3,
    blocks: null,
    rhythm: null,
    currency: null,
    timer_visibility: "everyone",
    board_makers: "members",
    member_requests: false,
    team_sees_prices: false,
    job_changes_notify: false,
    seats: { used: 3, limit: null },
    ...over,
  }) as Workspace;
const ids = (list: { id: string }[]) => list.map((s) => s.id);
const labels = (list: { label: string }[]) => list.map((s) => s.label);

describe("section lists", () => {
  it.each([
    [true, ["general", "focus", "billing", "appearance", "keyboard", "calendar", "notifications", "connections", "integrations", "account"]],
    [false, ["general", "focus", "billing", "appearance", "keyboard", "notifications", "connections", "integrations", "account"]],
  ])("personal sections with the Apple helper available %s", (apple, expected) => {
    expect(ids(personalSections(apple))).toEqual(expected);
  });

  it("labels the calendar section", () => {
    expect(personalSections(true).find((s) => s.id === "calendar")?.label).toBe("Calendar & reminders");
  });

  it.each([
    ["the personal space", null, ["space.boards", "space.presets"], ["Boards", "Presets"]],
    [
      "a member without a rhythm",
      space({ role: "member" }),
      ["space.members", "space.teams", "space.boards", "space.presets", "space.rules", "space.leave"],
      ["Members", "Teams", "Boards", "Presets", "Rules", "Leave the team"],
    ],
    [
      "a manager with a rhythm",
      space({ role: "manager", rhythm }),
      ["space.members", "space.teams", "space.missive", "space.integrations", "space.boards", "space.presets", "space.rules", "space.focus", "space.leave"],
      ["Members", "Teams", "Missive", "Integrations", "Boards", "Presets", "Rules", "Focus blocks", "Leave the team"],
    ],
    [
      "the owner",
      space({ role: "owner" }),
      ["space.members", "space.teams", "space.missive", "space.integrations", "space.boards", "space.presets", "space.look", "space.rules", "space.leave"],
      ["Members", "Teams", "Missive", "Integrations", "Boards", "Presets", "Look", "Rules", "Delete the team"],
    ],
  ])("space sections for %s", (_name, ws, expectedIds, expectedLabels) => {
    expect(ids(spaceSections(ws))).toEqual(expectedIds);
    expect(labels(spaceSections(ws))).toEqual(expectedLabels);
  });

  it.each([
    ["an offered personal section", "billing", false, null, "billing"],
    ["calendar where the helper is unavailable", "calendar", false, null, "general"],
    ["calendar where it is available", "calendar", true, null, "calendar"],
    ["a team section in the personal space", "space.members", false, null, "space.boards"],
    ["a manager's section for a member", "space.missive", false, space({ role: "member" }), "space.boards"],
    ["an offered team section", "space.look", false, space({ role: "owner" }), "space.look"],
    ["an unknown id", "wat", false, null, "general"],
  ])("shows %s", (_name, stored, apple, ws, expected) => {
    expect(shownSection(stored, personalSections(apple), spaceSections(ws))).toBe(expected);
  });
});

describe("numberCommit", () => {
  const focus = { min: 5, max: 180 };
  it.each([
    ["200", 25, focus, { value: 180, changed: true }],
    ["25.6", 25, focus, { value: 26, changed: true }],
    ["25.4", 25, focus, { value: 25, changed: false }],
    ["1", 25, focus, { value: 5, changed: true }],
    [" 50 ", 25, focus, { value: 50, changed: true }],
    ["abc", 25, focus, null],
    ["", 25, focus, null],
    ["  ", 25, focus, null],
    ["Infinity", 25, focus, null],
    ["1.234", 1, { min: 0, max: 5, step: 0.5 }, { value: 1.23, changed: true }],
  ])("%s over a saved %s", (text, saved, bounds, expected) => {
    expect(numberCommit(text, saved, bounds)).toEqual(expected);
  });
});

describe("interruption reasons", () => {
  const twelve = Array.from({ length: 12 }, (_, i) => `R${i}`);
  it.each([
    ["appends a trimmed reason", ["Call"], "  Slack ", ["Call", "Slack"]],
    ["cuts a long reason to 24 characters", [], "x".repeat(30), ["x".repeat(24)]],
    ["ignores a blank reason", ["Call"], "   ", null],
    ["ignores a reason already listed", ["Call"], "Call", null],
    ["ignores a thirteenth reason", twelve, "More", null],
  ])("%s", (_name, reasons, typed, expected) => {
    expect(withReason(reasons, typed)).toEqual(expected);
  });

  it.each([
    [0, 2, ["B", "C", "A"]],
    [2, 0, ["C", "A", "B"]],
    [1, 1, ["A", "B", "C"]],
    [5, 0, ["A", "B", "C"]],
  ])("moves the reason at %s to %s", (from, to, expected) => {
    expect(movedReason(["A", "B", "C"], from, to)).toEqual(expected);
  });

  it.each([
    [["Call"], null],
    [twelve, null],
    [[...twelve, "X"], "At most 12 reasons."],
    [["x".repeat(25)], "Reasons are at most 24 characters."],
    [["A", "A"], "Each reason can be listed once."],
    [[""], "Every reason needs some text."],
    ["Call", "Give a list of reasons."],
  ])("checks %j", (value, expected) => {
    expect(reasonsProblem(value)).toBe(expected);
  });

  it("checks each known settings key and leaves others to their owners", () => {
    expect(settingsProblems({ work_minutes: 26, changeover: "tap", last_board: "x" })).toEqual({});
    expect(Object.keys(settingsProblems({ work_minutes: 4, theme: "neon", default_mode: "open" }))).toEqual(["work_minutes", "theme"]);
  });
});

it.each([
  [{ work_minutes: 25, short_break_minutes: 5 }, "25 / 5"],
  [{ work_minutes: 50, short_break_minutes: 10 }, "50 / 10"],
  [{ work_minutes: 90, short_break_minutes: 20 }, "90 / 20"],
  [{ work_minutes: 25, short_break_minutes: 10 }, null],
])("the active rhythm preset of %j is %s", (settings, expected) => {
  expect(activePreset(settings)?.label ?? null).toBe(expected);
});

const board = (over: Partial<Board> = {}): Board =>
  ({
    id: "b1",
    connection_id: "2",
    provider: "native",
    name: "Site",
    hidden: false,
    time_only: false,
    creatable: true,
    link: null,
    job: null,
    rhythm: null,
    shared: null,
    ...over,
  }) as Board;

describe("board counts and nouns", () => {
  const lists = [
    board({ id: "a", connection_id: "5", provider: "clickup" }),
    board({ id: "b", connection_id: "5", provider: "clickup" }),
    board({ id: "c", connection_id: "5", provider: "clickup", hidden: true }),
    board({ id: "d", connection_id: "6" }),
  ];
  it("counts a connection's shown and hidden boards, and nothing while the list loads", () => {
    expect(shownBoardCounts(lists, "5")).toEqual({ shown: 2, total: 3 });
    expect(shownBoardCounts(lists, 6)).toEqual({ shown: 1, total: 1 });
    expect(shownBoardCounts(undefined, "5")).toBeNull();
  });

  it.each([
    [{ shown: 2, total: 3 }, "clickup", "2 of 3 lists shown"],
    [{ shown: 3, total: 3 }, "clickup", "3 lists"],
    [{ shown: 1, total: 1 }, "trello", "1 board"],
    [{ shown: 0, total: 1 }, "github", "0 of 1 board shown"],
    [{ shown: 4, total: 4 }, "native", "4 boards"],
  ])("%j of %s reads %s", (counts, provider, expected) => {
    expect(countText(counts, provider)).toBe(expected);
  });

  it.each([
    [{ kinds: ["tasks"], provider: "trello" }, { shown: 0, total: 0 }, null],
    [{ kinds: ["tasks"], provider: "trello" }, { shown: 2, total: 2 }, "2 boards"],
    [{ kinds: ["billing"], provider: "stripe" }, null, "Billing"],
    [{ kinds: ["tasks"], provider: "clickup" }, null, null],
  ])("a %j connection row shows %j → %s", (connection, counts, expected) => {
    expect(connectionRowRight(connection as never, counts)).toBe(expected);
  });

  it("names ClickUp's containers lists and everyone else's boards", () => {
    expect([boardNoun("clickup"), boardNoun("trello"), boardNoun("native")]).toEqual(["list", "board", "board"]);
  });
});

describe("connectErrors", () => {
  const fields = [{ key: "token" }, { key: "url" }];
  it.each([
    [
      "credentials.<field> onto the field",
      { "credentials.token": ["ClickUp didn’t accept this token."] },
      "m",
      { token: "ClickUp didn’t accept this token." },
      null,
    ],
    ["the bare field key", { url: ["Give an http(s) address.", "second"] }, "m", { url: "Give an http(s) address." }, null],
    [
      "a credentials message as the form line",
      { credentials: ["Those credentials are too long."], "credentials.token": ["Bad"] },
      "m",
      { token: "Bad" },
      "Those credentials are too long.",
    ],
    ["a name message as the form line", { name: ["Names are at most 80 characters."] }, "m", {}, "Names are at most 80 characters."],
    ["the error's message when no field got one", { other: ["x"] }, "The given data was invalid.", {}, "The given data was invalid."],
    ["no errors at all", undefined, "Nope.", {}, "Nope."],
  ])("maps %s", (_name, errors, message, expectedFields, expectedForm) => {
    expect(connectErrors(errors as Record<string, unknown> | undefined, message, fields)).toEqual({ fields: expectedFields, form: expectedForm });
  });
});

describe("lengthsToSave", () => {
  const blank = { work_minutes: "", short_break_minutes: "", long_break_minutes: "", long_break_every: "" };
  it.each([
    ["blank fields as none", blank, null, {}, { work_minutes: null, short_break_minutes: null, long_break_minutes: null, long_break_every: null }],
    [
      "whole numbers in bounds",
      { ...blank, work_minutes: "50", long_break_every: "0" },
      null,
      {},
      { work_minutes: 50, short_break_minutes: null, long_break_minutes: null, long_break_every: 0 },
    ],
    [
      "the stored value of a length the space sets",
      { ...blank, work_minutes: "99" },
      { work_minutes: 45 },
      { work_minutes: 30 },
      { work_minutes: 45, short_break_minutes: null, long_break_minutes: null, long_break_every: null },
    ],
  ])("saves %s", (_name, inputs, stored, locked, expected) => {
    expect(lengthsToSave(inputs, stored, locked)).toEqual({ ok: true, rhythm: expected });
  });

  it.each([
    ["13 blocks to a long break", { long_break_every: "13" }, "long_break_every", "0–12 blocks, or empty for your default."],
    ["a block of 4 minutes", { work_minutes: "4" }, "work_minutes", "5–180 min, or empty for your default."],
    ["a fractional break", { short_break_minutes: "2.5" }, "short_break_minutes", "1–60 min, or empty for your default."],
    ["letters", { long_break_minutes: "ten" }, "long_break_minutes", "1–60 min, or empty for your default."],
  ])("refuses %s with the bounds message", (_name, typed, key, message) => {
    expect(lengthsToSave({ ...blank, ...typed }, null, {})).toEqual({ ok: false, errors: { [key]: message } });
  });
});

describe("board rows", () => {
  const studio = space({ id: 7, name: "Studio", role: "owner" });
  const other = space({ id: 8, name: "Agency", role: "member", can_make_boards: false, board_makers: "managers" });
  const ctx = (over: Partial<RowContext> = {}): RowContext => ({
    ownName: "Ada",
    makers: [studio],
    workspaces: [studio, other],
    target: studio,
    manageable: true,
    formatRate: (r) => `£${r}`,
    ...over,
  });
  const link = {
    billing_connection_id: "9",
    client_id: 1,
    client_name: "Acme",
    hourly_rate: 80,
    currency: "GBP",
    invoice_mode: "append" as const,
    line_breakdown: true,
  };

  it.each([
    ["an unlinked board", board(), ctx(), "Not linked to a client"],
    ["a linked board with a rate", board({ link }), ctx(), "Bills to Acme · £80/h · appends to open invoice"],
    [
      "a linked board without a rate, new invoices",
      board({ link: { ...link, hourly_rate: null, invoice_mode: "new" } }),
      ctx(),
      "Bills to Acme · new invoice each run",
    ],
    ["a time-only board", board({ time_only: true, link }), ctx(), "Recorded for your own figures, never sent to billing"],
    [
      "a board the user shared",
      board({ shared: { workspace_id: 7, workspace_name: "Studio", owner_name: "Ada", mine: true } }),
      ctx(),
      "Not linked to a client · shared with Studio",
    ],
    [
      "a board shared with the user",
      board({ shared: { workspace_id: 7, workspace_name: "Studio", owner_name: "Bo", mine: false } }),
      ctx({ manageable: false }),
      "Shared by Bo · Studio",
    ],
    [
      "a provider board a teammate put in the space",
      board({ provider: "clickup", link, shared: { workspace_id: 7, workspace_name: "Studio", owner_name: "Bo", mine: false, space_owned: true } }),
      ctx(),
      "In Studio, added by Bo · bills to Acme",
    ],
    [
      "a native board the space owns, managed by its owner",
      board({ link, shared: { workspace_id: 7, workspace_name: "Studio", owner_name: "Ada", mine: false, space_owned: true } }),
      ctx(),
      "Belongs to Studio, made by Ada · bills to Acme",
    ],
    [
      "a native board the space owns, seen by a member",
      board({ link, shared: { workspace_id: 8, workspace_name: "Agency", owner_name: "Cy", mine: false, space_owned: true } }),
      ctx({ manageable: false }),
      "Belongs to Agency, made by Cy",
    ],
  ])("the billing line of %s", (_name, b, c, expected) => {
    expect(billingLine(b, c)).toBe(expected);
  });

  const kinds = (items: ReturnType<typeof rowMenu>) =>
    items.map((i) => ("space" in i ? `${i.kind}:${typeof i.space === "string" ? i.space : i.space.name}` : i.kind));

  it.each([
    ["an own native board", board(), ctx(), ["timeOnly", "lengths", "separator", "share:Studio", "moveTo:Studio"]],
    ["an own provider board", board({ provider: "trello" }), ctx(), ["timeOnly", "lengths", "separator", "addTo:Studio"]],
    [
      "a board shared with the user",
      board({ shared: { workspace_id: 7, workspace_name: "Studio", owner_name: "Bo", mine: false } }),
      ctx({ manageable: false }),
      ["timeOnly", "lengths"],
    ],
    [
      "a native board the space owns, for its owner",
      board({ shared: { workspace_id: 7, workspace_name: "Studio", owner_name: "Ada", mine: false, space_owned: true } }),
      ctx(),
      ["timeOnly", "lengths", "separator", "takeOutNative:Studio"],
    ],
    [
      "a provider board a teammate added, where the user may make boards",
      board({ provider: "clickup", shared: { workspace_id: 7, workspace_name: "Studio", owner_name: "Bo", mine: false, space_owned: true } }),
      ctx(),
      ["timeOnly", "lengths", "separator", "takeOutProvider:Studio"],
    ],
    [
      "a provider board a teammate added, where the user may not make boards",
      board({ provider: "clickup", shared: { workspace_id: 8, workspace_name: "Agency", owner_name: "Bo", mine: false, space_owned: true } }),
      ctx(),
      ["timeOnly", "lengths"],
    ],
    [
      "a provider board the user added, whatever the names",
      board({ provider: "clickup", shared: { workspace_id: 8, workspace_name: "Agency", owner_name: "Ada", mine: true, space_owned: true } }),
      ctx({ ownName: "Someone else" }),
      ["timeOnly", "lengths", "separator", "takeOutProvider:Agency"],
    ],
    [
      "a teammate's provider board under the user's own name",
      board({ provider: "clickup", shared: { workspace_id: 8, workspace_name: "Agency", owner_name: "Ada", mine: false, space_owned: true } }),
      ctx({ ownName: "Ada" }),
      ["timeOnly", "lengths"],
    ],
  ])("the menu of %s", (_name, b, c, expected) => {
    expect(kinds(rowMenu(b, c, false))).toEqual(expected);
  });

  it("ticks time only and marks own lengths", () => {
    const items = rowMenu(board({ time_only: true }), ctx(), true);
    expect(items[0]).toEqual({ kind: "timeOnly", checked: true });
    expect(items[1]).toEqual({ kind: "lengths", own: true });
  });

  it.each([
    ["a space that lets the user add boards", studio, false, "Let everyone in Studio see and work on this board’s tasks."],
    ["a space whose rule keeps the user out", other, true, "Only the owner and managers can add boards to this space. Ask the owner of Agency."],
  ])("the share item aimed at %s", (_name, target, disabled, tip) => {
    const share = rowMenu(board(), ctx({ target, makers: [] }), false).find((i) => i.kind === "share");
    expect(share).toMatchObject({ shared: false, disabled, tip });
  });

  it("shows an existing share as Shared, never disabled", () => {
    const b = board({ shared: { workspace_id: 8, workspace_name: "Agency", owner_name: "Ada", mine: true } });
    expect(rowMenu(b, ctx({ target: other, makers: [] }), false).find((i) => i.kind === "share")).toMatchObject({
      shared: true,
      disabled: false,
      tip: "Everyone in Agency can see and work on this board’s tasks.",
    });
  });

  it.each([
    [board(), true, true],
    [board({ creatable: false }), true, false],
    [board({ creatable: false, link }), true, true],
    [board(), false, false],
  ])("offers billing for %j when manageable is %s: %s", (b, manageable, expected) => {
    expect(offersBilling(b, manageable)).toBe(expected);
  });
});
