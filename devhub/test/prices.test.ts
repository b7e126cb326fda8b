// Who sees money, over real HTTP: the owner's quoted, linked job board shared into a team space, with
// time logged on it by the owner, a manager and a member. Every answer that carries money (boards
// and their links, the job, the cards' prices, the viewer's sessions, a card's logged time, stats, the
// report, presets) shows it to the space's owner and managers always, and to a member only while the
// space lets its team see prices; hidden, not a client's name, rate, amount or quote is anywhere in
// those answers. An API token, a personal key or a board token, reads none of it, whoever made it.
import { beforeEach, describe, expect, it } from "vitest";
import { boardWithCards, hubForFile } from "./helpers.ts";

const hub = await hubForFile();

type Person = { id: number; token: string };
type Role = "owner" | "manager" | "member";
const people = {} as Record<Role, Person>;
let space: number;
let native: string;
const boardId = "kitchen";
const B = () => `/api/connections/${native}/boards/${boardId}`;
const T0 = Date.UTC(2026, 2, 2, 9, 0, 0);
// Figures that appear nowhere else, so a leak is found by reading the answers' text.
const quote = 4321.5;
const presetQuote = 1234.5;
const extraRate = 97;
const fixedAmount = 65.25;
let client = "";

const as = (p: Person) => (method: string, path: string, body?: unknown) => hub.call(method, path, { token: p.token, body });

beforeEach(async () => {
  const seeded = await hub.call("POST", "/__test/seed", {
    body: { users: ["Ada", "Max", "Mo"].map((name) => ({ email: `${name.toLowerCase()}@x.io`, password: "pw-123456", name })) },
  });
  const [ada, max, mo] = seeded.body.users as Person[];
  Object.assign(people, { owner: ada, manager: max, member: mo });
  const owner = as(ada);
  const made = (await owner("POST", "/api/workspaces", { name: "Studio" })).body.data;
  space = made.id;
  for (const p of [max, mo]) await as(p)("POST", "/api/workspaces/join", { code: made.join_code });
  await owner("PATCH", `/api/workspaces/${space}/members/${max.id}`, { role: "manager" });

  native = await boardWithCards(hub, ada.id, boardId, ["s1", "s2"], "Kitchen job");
  const billing = (await owner("POST", "/__test/billing/connections", { provider: "stripe" })).body.data;
  client = billing.clients[0].name;
  await owner("PUT", `${B()}/link`, {
    billing_connection_id: billing.id,
    client_id: billing.clients[0].id,
    client_name: client,
    hourly_rate: 80,
    currency: "GBP",
  });
  expect((await owner("POST", `${B()}/job`, { quote, extras_need_ok: false })).status).toBe(201);
  await owner("PATCH", `${B()}/job/tasks/s1`, { kind: "hourly", rate: extraRate });
  await owner("PATCH", `${B()}/job/tasks/s2`, { kind: "fixed", amount: fixedAmount });
  await owner("PATCH", `${B()}/tasks/s2`, { column_id: "done" });
  expect((await owner("PUT", `${B()}/share`, { workspace_id: space })).status).toBe(200);
  expect(
    (await owner("POST", "/api/presets", { name: "Kitchens", quote: presetQuote, workspace_id: space, steps: [{ title: "Strip", allotted_minutes: 30 }] }))
      .status,
  ).toBe(201);

  // Half an hour each on the hourly extra: money at its rate, to the board's client.
  for (const [i, p] of [ada, max, mo].entries()) {
    const at = T0 + i * 3_600_000;
    const started = (
      await as(p)("POST", "/api/sessions", {
        connection_id: native,
        board_id: boardId,
        board_name: "Kitchen job",
        task_id: "s1",
        task_title: "Strip",
        mode: "open",
        at,
      })
    ).body.data;
    expect((await as(p)("POST", `/api/sessions/${started.id}/events`, { type: "stop", at: at + 30 * 60_000 })).status).toBe(200);
  }
});

/** The answers that carry money, as one person reads them. */
async function answers(p: Person) {
  const read = as(p);
  const [boards, job, sessions, stats, report, presets, taskTime, cards, card] = await Promise.all([
    read("GET", "/api/boards"),
    read("GET", `${B()}/job`),
    read("GET", "/api/sessions?status[]=unbilled"),
    read("GET", "/api/me/stats?from=2026-03-01&to=2026-03-31&tz=UTC"),
    read("GET", "/api/me/report?tz=UTC&range=all"),
    read("GET", "/api/presets"),
    read("GET", `${B()}/tasks/s1/time`),
    read("GET", `${B()}/tasks`),
    read("GET", `${B()}/tasks/s2`),
  ]);
  for (const a of [boards, job, sessions, stats, report, presets, taskTime, cards, card]) expect(a.status).toBe(200);
  return {
    board: boards.body.data.find((b: { id: string }) => b.id === boardId),
    job: job.body.data,
    session: sessions.body.data[0],
    stats: stats.body.data,
    report: report.body.data,
    preset: presets.body.data.find((x: { name: string }) => x.name === "Kitchens"),
    taskTime: taskTime.body.data,
    cards: cards.body.data,
    card: card.body.data,
    text: JSON.stringify([boards.body, job.body, sessions.body, stats.body, report.body, presets.body, taskTime.body, cards.body, card.body]),
  };
}

/** What of the money each answer shows: true where it is there, false where it is withheld. */
function shown(a: Awaited<ReturnType<typeof answers>>) {
  return {
    "the board's link and its client": a.board.link?.client_name === client,
    "the board's quote": a.board.job.quote === quote,
    "the job's quote": a.job.quote === quote,
    "the job's client": a.job.client?.name === client,
    "the job's value": a.job.totals.value !== null,
    "what the job works out at": a.job.totals.effective_hourly_rate !== null,
    "a fixed extra's price": a.job.steps.some((s: { billing: { amount?: number } | null }) => s.billing?.amount === fixedAmount),
    "an hourly extra's rate": a.job.steps.some((s: { billing: { rate?: number } | null }) => s.billing?.rate === extraRate),
    "the pending invoice": a.job.invoice.pending !== null,
    "the session's rate": a.session.hourly_rate === extraRate,
    "the session's amount": a.session.amount === 48.5,
    "the session's client": a.session.billing?.client_name === client,
    "the client in stats": a.stats.groups.client.some((g: { name: string }) => g.name === client),
    "the report's quotes": a.report.totals.quote_total === quote && a.report.jobs[0].quote === quote,
    "the report's value": a.report.totals.actual_value !== null,
    "the preset's quote": a.preset.quote === presetQuote,
    "the card's logged time, everyone's amounts":
      a.taskTime.sessions.length === 3 && a.taskTime.sessions.every((s: { amount: number | null }) => s.amount === 48.5),
    "the cards' prices on the board":
      a.cards.find((t: { id: string }) => t.id === "s1").billing.rate === extraRate &&
      a.cards.find((t: { id: string }) => t.id === "s2").billing.amount === fixedAmount,
    "a card's price in its detail": a.card.billing.amount === fixedAmount,
  };
}

const cases: [Role, boolean, boolean][] = [
  ["owner", false, true],
  ["owner", true, true],
  ["manager", false, true],
  ["manager", true, true],
  ["member", false, false],
  ["member", true, true],
];

describe("money in every answer that carries it", () => {
  it.each(cases)("a space's %s, with members seeing prices %s, sees it: %s", async (role, teamSees, sees) => {
    await as(people.owner)("PATCH", `/api/workspaces/${space}`, { team_sees_prices: teamSees });
    const a = await answers(people[role]);
    const all = shown(a);
    expect(all).toEqual(Object.fromEntries(Object.keys(all).map((k) => [k, sees])));
    // The answers say so where the page reads it.
    expect([a.board.job.prices_hidden, a.job.prices_hidden, a.preset.prices_hidden]).toEqual([!sees, !sees, !sees]);
    expect(a.board.prices_hidden === true).toBe(!sees);
    expect(a.session.prices_hidden === true).toBe(!sees);
    if (!sees) {
      for (const figure of [client, String(quote), String(presetQuote), String(fixedAmount), `"hourly_rate":${extraRate}`, '"amount":48.5']) {
        expect(a.text).not.toContain(figure);
      }
      // The times stay.
      expect(a.session).toMatchObject({ status: "unbilled", billable_minutes: 30 });
      expect(a.job.totals.actual_seconds).toBe(90 * 60);
    }
  });

  it("keeps a member's own board's money theirs, wherever they share it", async () => {
    const mo = people.member;
    await as(people.owner)("PATCH", `/api/workspaces/${space}`, { team_sees_prices: false });
    const own = await boardWithCards(hub, mo.id, "garden", ["g1"], "Garden");
    const billing = (await as(mo)("POST", "/__test/billing/connections", { provider: "stripe" })).body.data;
    await as(mo)("PUT", `/api/connections/${own}/boards/garden/link`, {
      billing_connection_id: billing.id,
      client_id: billing.clients[1].id,
      client_name: billing.clients[1].name,
      hourly_rate: 55,
      currency: "GBP",
    });
    expect((await as(mo)("POST", `/api/connections/${own}/boards/garden/job`, { quote: 900 })).status).toBe(201);
    expect((await as(mo)("PUT", `/api/connections/${own}/boards/garden/share`, { workspace_id: space })).status).toBe(200);
    const theirs = (await as(mo)("GET", `/api/connections/${own}/boards/garden/job`)).body.data;
    expect(theirs).toMatchObject({ quote: 900, prices_hidden: false, client: { name: billing.clients[1].name } });
    const board = (await as(mo)("GET", "/api/boards")).body.data.find((b: { id: string }) => b.id === "garden");
    expect(board.link.hourly_rate).toBe(55);
  });
});

describe("money through an API token", () => {
  // The owner's own key and a token for the board, each reading what it may: the boards list, the
  // board's cards and one card. Signed in as herself, the owner reads the same answers with money.
  type Reader = "the owner signed in" | "her personal key" | "her board token";
  async function readers(): Promise<Record<Reader, string>> {
    const owner = as(people.owner);
    const key = (await owner("POST", "/api/api-tokens", { name: "Claude Code", kind: "personal", access: "write" })).body.token as string;
    const board = (await owner("POST", "/api/api-tokens", { name: "Quote tool", board_id: boardId, scopes: ["time", "presets"] })).body.token as string;
    return { "the owner signed in": people.owner.token, "her personal key": key, "her board token": board };
  }
  // Each read with the figures of the owner's that it carries to whoever may see them.
  const boardMoney = () => [client, `"quote":${quote}`, '"hourly_rate":80'];
  const cardMoney = () => [`"rate":${extraRate}`, `"amount":${fixedAmount}`];
  const reads: [string, Reader[], () => string, () => string[], string][] = [
    ["the boards list", ["the owner signed in", "her personal key"], () => "/api/boards", boardMoney, '"name":"Kitchen job"'],
    ["the board's cards", ["the owner signed in", "her personal key", "her board token"], () => `${B()}/tasks`, cardMoney, '"kind":"hourly"'],
    ["one card", ["the owner signed in", "her personal key", "her board token"], () => `${B()}/tasks/s2`, () => [`"amount":${fixedAmount}`], '"kind":"fixed"'],
  ];
  const cases = reads.flatMap(([name, who, path, money, kept]) =>
    who.map((reader) => [name, reader, reader === "the owner signed in", path, money, kept] as const),
  );

  it.each(cases)("%s, read by %s, carries money: %s", async (_name, reader, sees, path, money, kept) => {
    const token = (await readers())[reader];
    const answer = await hub.call("GET", path(), { token });
    expect(answer.status).toBe(200);
    const text = JSON.stringify(answer.body);
    for (const figure of money()) expect([figure, text.includes(figure)]).toEqual([figure, sees]);
    // What is not money stays.
    expect(text).toContain(kept);
  });

  it("a card changed through a personal key with write access answers without its price", async () => {
    const token = (await readers())["her personal key"];
    const changed = await hub.call("PATCH", `${B()}/tasks/s2`, { token, body: { title: "Strip the walls" } });
    expect(changed.status).toBe(200);
    expect(changed.body.data).toMatchObject({ title: "Strip the walls", billing: { kind: "fixed", amount: null } });
  });
});
