// A board kept to one team, over real HTTP: a plain member outside the team reads nothing of it and
// touches nothing of it through the space's shared queues, presence and integrations, while a member
// of the team and a manager (who sees every board of the space) go on as before. The space also holds
// a board for everyone, whose items and presence everyone keeps.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeEach, describe, expect, it } from "vitest";
import { boardWithCards, hubForFile } from "./helpers.ts";

const hub = await hubForFile();

// A loopback receiver, so the board token's webhook can be made with a secret in its path.
const receiver: Server = createServer((_req, res) => res.writeHead(200).end());
await new Promise<void>((r) => receiver.listen(0, "127.0.0.1", () => r()));
afterAll(
  () =>
    new Promise<void>((r) => {
      receiver.closeAllConnections();
      receiver.close(() => r());
    }),
);
const hookPath = "/hooks/sk-kitchen-7f3a9c";

type Person = { id: number; token: string };
type Who = "outside" | "inside" | "manager";
let ada: Person; // the owner
const people = {} as Record<Who, Person>;
let space: number;
let native: string;
let queueId: number;
let keptItem: number;
let openItem: number;
let tokenId: number;
const T0 = Date.UTC(2026, 2, 2, 9, 0, 0);

const as = (p: Person) => (method: string, path: string, body?: unknown) => hub.call(method, path, { token: p.token, body });
const card = (board: string, task: string) => ({ connection_id: native, board_id: board, task_id: task });

beforeEach(async () => {
  const seeded = await hub.call("POST", "/__test/seed", {
    body: { users: ["Ada", "Cy", "Bo", "Max"].map((name) => ({ email: `${name.toLowerCase()}@x.io`, password: "pw-123456", name })) },
  });
  const [a, c, b, m] = seeded.body.users as Person[];
  ada = a;
  Object.assign(people, { outside: c, inside: b, manager: m });
  const owner = as(ada);
  const made = (await owner("POST", "/api/workspaces", { name: "Studio" })).body.data;
  space = made.id;
  for (const p of [c, b, m]) expect((await as(p)("POST", "/api/workspaces/join", { code: made.join_code })).status).toBe(200);
  await owner("PATCH", `/api/workspaces/${space}/members/${m.id}`, { role: "manager" });

  native = await boardWithCards(hub, ada.id, "kitchen", ["k1", "k2"], "Kitchen refit");
  await boardWithCards(hub, ada.id, "lobby", ["l1"], "Lobby");
  for (const board of ["kitchen", "lobby"]) {
    expect((await owner("PUT", `/api/connections/${native}/boards/${board}/share`, { workspace_id: space })).status).toBe(200);
  }
  const crew = (await owner("POST", `/api/workspaces/${space}/teams`, { name: "Crew", member_ids: [ada.id, b.id] })).body.data;
  expect((await owner("PUT", `/api/workspaces/${space}/board-teams`, { provider: "native", board_id: "kitchen", team_ids: [crew.id] })).status).toBe(200);

  const queue = (
    await owner("POST", `/api/workspaces/${space}/queues`, {
      name: "Support",
      open: true,
      items: [card("kitchen", "k1"), card("lobby", "l1"), card("kitchen", "k2")],
      follow: { connection_id: native, board_id: "kitchen", column_ids: ["todo"], column_name: "To do" },
    })
  ).body.data;
  queueId = queue.id;
  const items = queue.items as { id: number; board_id: string; task_id: string }[];
  keptItem = items.find((i) => i.task_id === "k1")!.id;
  openItem = items.find((i) => i.task_id === "l1")!.id;

  const token = (await owner("POST", "/api/api-tokens", { name: "Kitchen shop", board_id: "kitchen", scopes: [] })).body.data;
  tokenId = token.id;
  const port = (receiver.address() as AddressInfo).port;
  expect((await owner("POST", `/api/api-tokens/${tokenId}/webhooks`, { url: `http://127.0.0.1:${port}${hookPath}`, events: ["task.completed"] })).status).toBe(
    201,
  );
});

const queueOf = async (p: Person) => (await as(p)("GET", `/api/workspaces/${space}/queues`)).body.data[0];

type Check = {
  name: string;
  /** What the member outside the team gets, what the member inside it gets and what the manager gets. */
  gets: Record<Who, unknown>;
  read: (p: Person) => Promise<unknown>;
};
const same = (outside: unknown, others: unknown): Record<Who, unknown> => ({ outside, inside: others, manager: others });

const checks: Check[] = [
  {
    name: "the kept board's items in a shared queue",
    gets: same(["l1"], ["k1", "l1", "k2"]),
    read: async (p) => (await queueOf(p)).items.map((i: { task_id: string }) => i.task_id),
  },
  {
    name: "a shared queue's follow of the kept board's column",
    gets: same([], ["Kitchen refit"]),
    read: async (p) => (await queueOf(p)).follows.map((f: { board_name: string }) => f.board_name),
  },
  {
    name: "taking the kept board's item",
    gets: same(404, 200),
    read: async (p) => (await as(p)("POST", `/api/queues/${queueId}/take`, { item_id: keptItem })).status,
  },
  {
    name: "taking the next waiting item",
    gets: same("l1", "k1"),
    read: async (p) => (await as(p)("POST", `/api/queues/${queueId}/take`, {})).body.data.task_id,
  },
  {
    name: "removing the kept board's item",
    gets: same(404, 200),
    read: async (p) => (await as(p)("DELETE", `/api/queues/${queueId}/items/${keptItem}`)).status,
  },
  {
    name: "putting back the kept board's item the owner took",
    gets: same(404, 200),
    read: async (p) => {
      expect((await as(ada)("POST", `/api/queues/${queueId}/take`, { item_id: keptItem })).status).toBe(200);
      return (await as(p)("POST", `/api/queues/${queueId}/items/${keptItem}/put-back`)).status;
    },
  },
  {
    name: "a teammate's timer on the kept board, in presence",
    gets: same({ task_title: null, board_name: null, board_id: null }, { task_title: "Task k2", board_name: "Kitchen refit", board_id: "kitchen" }),
    read: async (p) => {
      await as(ada)("POST", "/api/sessions", { ...card("kitchen", "k2"), board_name: "Kitchen refit", task_title: "Task k2", mode: "open", at: T0 });
      const rows = (await as(p)("GET", `/api/workspaces/${space}/presence`)).body.data as { user_id: number; session: Record<string, unknown> }[];
      const { task_title, board_name, board_id } = rows.find((r) => r.user_id === ada.id)!.session;
      return { task_title, board_name, board_id };
    },
  },
  {
    name: "the kept board's token in the space's integrations",
    gets: same([], ["Kitchen shop"]),
    read: async (p) =>
      (await as(p)("GET", `/api/workspaces/${space}/integrations`)).body.data
        .filter((t: { kind: string }) => t.kind !== "personal")
        .map((t: { name: string }) => t.name),
  },
  {
    name: "revoking the kept board's token from the space's integrations",
    // A manager may revoke anyone's board token; a plain member of the team only their own.
    gets: { outside: 404, inside: 403, manager: 204 },
    read: async (p) => (await as(p)("DELETE", `/api/workspaces/${space}/integrations/${tokenId}`)).status,
  },
];

const readers: Record<Who, string> = { outside: "member outside the team", inside: "member in the team", manager: "manager" };
const cases = checks.flatMap((c) => (Object.keys(readers) as Who[]).map((who) => [c.name, readers[who], c, who] as const));

describe("a board kept to a team", () => {
  it.each(cases)("%s, for the %s", async (_name, _reader, c, who) => {
    expect(await c.read(people[who])).toEqual(c.gets[who]);
  });

  it("shows the members who reach it a token's webhook only as far as its site: its path is its maker's", async () => {
    const hooks = async (p: Person) =>
      (await as(p)("GET", `/api/workspaces/${space}/integrations`)).body.data.find((t: { id: number }) => t.id === tokenId)?.webhooks ?? null;
    const port = (receiver.address() as AddressInfo).port;
    expect((await hooks(ada))[0].url).toBe(`http://127.0.0.1:${port}${hookPath}`);
    for (const p of [people.inside, people.manager]) {
      expect((await hooks(p)).map((w: { url: string }) => w.url)).toEqual([`http://127.0.0.1:${port}`]);
    }
    expect(await hooks(people.outside)).toBeNull();
    const text = JSON.stringify((await as(people.inside)("GET", `/api/workspaces/${space}/integrations`)).body);
    expect(text).not.toContain(hookPath);
  });

  it("leaves a queue with nothing of it for the member outside: take next finds nothing waiting", async () => {
    const outside = as(people.outside);
    expect((await outside("DELETE", `/api/queues/${queueId}/items/${openItem}`)).status).toBe(200);
    const next = await outside("POST", `/api/queues/${queueId}/take`, {});
    expect(next.status).toBe(409);
    // The kept board's items still wait for the team.
    expect((await as(people.inside)("POST", `/api/queues/${queueId}/take`, {})).body.data.task_id).toBe("k1");
  });
});
