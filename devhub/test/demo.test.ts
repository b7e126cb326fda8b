// The demo account of `make run`: its week is made once, on the hub's first start, through the hub's
// own rules, and only for that account.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { demoWeek, localTime, prepareDemo } from "../src/demo.ts";
import { testHub, type TestHub } from "./helpers.ts";

const demo = { name: "Demo User", email: "demo@vantle.test", password: "vantle-demo" };
// Noon on a Wednesday; the week's sessions lie on the days before it.
const now = Date.parse("2026-03-11T12:00:00Z");

let hub: TestHub;
let token: string;
const as = (method: string, path: string, body?: unknown) => hub.call(method, path, { token, body });

beforeAll(async () => {
  hub = await testHub();
  hub.hub.clock.set(now);
  expect(await prepareDemo(hub, demo)).toBe("made");
  const login = await hub.call("POST", "/api/auth/login", { body: { email: demo.email, password: demo.password, device_name: "Test" } });
  expect(login.status).toBe(200);
  token = login.body.token;
});

afterAll(() => hub?.close());

type Session = {
  id: number;
  status: string;
  task_title: string;
  started_at: number;
  ended_at: number;
  billable_minutes: number;
  amount: number | null;
  hourly_rate: number;
  currency: string;
  billing: { client_name: string; invoice_id: string | null } | null;
  board_id: string;
  interruptions: unknown[];
};

async function sessions(status: string): Promise<Session[]> {
  const answer = await as("GET", `/api/sessions?status=${status}`);
  expect(answer.status).toBe(200);
  return answer.body.data;
}

describe("a new demo account", () => {
  it("has answered how it works: with focus blocks", async () => {
    const me = await as("GET", "/api/me");
    expect(me.body.user.settings.blocks).toBe(true);
  });

  it("has two boards with cards in every column, one billing its client at its own rate", async () => {
    const boards = (await as("GET", "/api/boards")).body.data as Array<{
      connection_id: string;
      id: string;
      name: string;
      columns: { id: string; kind: string }[];
      link: { client_name: string; hourly_rate: number; currency: string } | null;
      shared: { workspace_name: string } | null;
    }>;
    const seeded = boards.filter((b) => demoWeek.boards.some((p) => p.name === b.name));
    expect(seeded.map((b) => b.name)).toEqual(demoWeek.boards.map((p) => p.name));
    for (const board of seeded) {
      const tasks = (await as("GET", `/api/connections/${board.connection_id}/boards/${board.id}/tasks`)).body.data as { title: string; column_id: string }[];
      const kinds = new Set(tasks.map((t) => board.columns.find((c) => c.id === t.column_id)?.kind));
      expect([...kinds].sort(), board.name).toEqual(board.columns.map((c) => c.kind).sort());
      // In the order the plan lists them.
      const plan = demoWeek.boards.find((p) => p.name === board.name)!;
      expect(tasks.map((t) => t.title)).toEqual(plan.cards.map((c) => c.title));
    }
    const [client, studio] = seeded;
    expect(client!.link).toMatchObject({ client_name: demoWeek.billing.client, hourly_rate: 90, currency: "GBP" });
    expect(studio!.link).toBeNull();
    expect(studio!.shared?.workspace_name).toBe(demoWeek.space);
  });

  it("has finished sessions over the past days: billed, waiting to be billed and time only", async () => {
    const billed = await sessions("billed");
    const waiting = await sessions("unbilled");
    const timeOnly = await sessions("tracked");
    const planned = demoWeek.sessions;
    expect(billed.map((s) => s.task_title).sort()).toEqual(
      planned
        .filter((s) => "billed" in s)
        .map((s) => s.card)
        .sort(),
    );
    expect(waiting.map((s) => s.task_title).sort()).toEqual(
      planned
        .filter((s) => s.board === "client" && !("billed" in s))
        .map((s) => s.card)
        .sort(),
    );
    expect(timeOnly.map((s) => s.task_title).sort()).toEqual(
      planned
        .filter((s) => s.board === "studio")
        .map((s) => s.card)
        .sort(),
    );

    // Money at the link's rate, worked out by the hub as a stop and a bill do it: minutes rounded up
    // to the quarter hour, the pause left out.
    for (const s of [...billed, ...waiting]) {
      expect(s.billing?.client_name).toBe("Acme Ltd");
      expect([s.hourly_rate, s.currency]).toEqual([90, "GBP"]);
      expect(s.amount).toBeCloseTo((s.billable_minutes * 90) / 60, 2);
    }
    for (const s of billed) expect(s.billing?.invoice_id).toMatch(/^\d+$/);
    for (const s of waiting) expect(s.billing?.invoice_id).toBeNull();
    for (const s of timeOnly) expect(s.amount).toBeNull();
    const interrupted = waiting.find((s) => s.interruptions.length > 0)!;
    const pause = planned.find((s) => "pause" in s)!;
    expect(interrupted.started_at).toBe(localTime(now, pause.daysAgo, pause.from));
    expect(interrupted.billable_minutes).toBe(90); // 100 minutes less a 10 minute call

    // Each at its planned local time, all before now, over several days.
    for (const s of [...billed, ...waiting, ...timeOnly]) expect(s.ended_at).toBeLessThan(now);
    expect(new Set([...billed, ...waiting, ...timeOnly].map((s) => new Date(s.started_at).toDateString())).size).toBe(
      new Set(planned.map((s) => s.daysAgo)).size,
    );
  });

  it("shares a team space with a teammate who worked on its board this week", async () => {
    const spaces = (await as("GET", "/api/workspaces")).body.data as { id: number; name: string; role: string }[];
    expect(spaces.map((s) => [s.name, s.role])).toEqual([[demoWeek.space, "owner"]]);
    const detail = (await as("GET", `/api/workspaces/${spaces[0]!.id}`)).body.data as { members: { name: string; role: string }[]; invites: unknown[] };
    expect(detail.members.map((m) => [m.name, m.role]).sort()).toEqual([
      ["Demo User", "owner"],
      [demoWeek.teammate.name, "member"],
    ]);
    expect(detail.invites).toEqual([]);
    // The space's week from six days ago, in this machine's zone, as the sessions were laid out.
    const first = new Date(localTime(now, 6, "12:00"));
    const start = `${first.getFullYear()}-${String(first.getMonth() + 1).padStart(2, "0")}-${String(first.getDate()).padStart(2, "0")}`;
    const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
    const week = await as("GET", `/api/workspaces/${spaces[0]!.id}/week?start=${start}&tz=${encodeURIComponent(zone)}`);
    expect(week.status).toBe(200);
    const people = week.body.data.people as { name: string; totals: { worked_seconds: number } }[];
    const minutes = (from: string, to: string) => (Date.parse(`2000-01-01T${to}:00Z`) - Date.parse(`2000-01-01T${from}:00Z`)) / 60_000;
    const teammateMinutes = demoWeek.teammateSessions.reduce((sum, t) => sum + minutes(t.from, t.to), 0);
    expect(people.find((p) => p.name === demoWeek.teammate.name)?.totals.worked_seconds).toBe(teammateMinutes * 60);
  });

  it("keeps no sign-in of the seeding: only the one this test made", async () => {
    const devices = (await as("GET", "/api/me/devices")).body.data as { name: string }[];
    expect(devices.map((d) => d.name)).toEqual(["Test"]);
  });
});

describe("on later starts and for other accounts", () => {
  it("leaves an existing demo account as it is, its week and its password", async () => {
    const before = (await sessions("unbilled")).length + (await sessions("billed")).length + (await sessions("tracked")).length;
    expect(await prepareDemo(hub, { ...demo, password: "a-new-password" })).toBe("kept");
    const boards = (await as("GET", "/api/boards")).body.data as { name: string }[];
    expect(boards.filter((b) => b.name === demoWeek.boards[0].name)).toHaveLength(1);
    expect((await sessions("unbilled")).length + (await sessions("billed")).length + (await sessions("tracked")).length).toBe(before);
    const login = (password: string) => hub.call("POST", "/api/auth/login", { body: { email: demo.email, password, device_name: "Test" } });
    expect((await login(demo.password)).status).toBe(200);
    expect((await login("a-new-password")).status).toBe(422);
  });

  it("named after someone's existing account, leaves that account's password as it is", async () => {
    await hub.register("bea@example.com", "bea's own password");
    expect(await prepareDemo(hub, { name: "Demo User", email: "bea@example.com", password: "vantle-demo" })).toBe("kept");
    const login = (password: string) => hub.call("POST", "/api/auth/login", { body: { email: "bea@example.com", password, device_name: "Test" } });
    expect((await login("vantle-demo")).status).toBe(422);
    expect((await login("bea's own password")).status).toBe(200);
  });

  it("gives a newly registered account none of it", async () => {
    const ada = await hub.register("ada@example.com", "correct horse battery");
    const mine = (method: string, path: string) => hub.call(method, path, { token: ada.token });
    expect((await mine("GET", "/api/me")).body.user.settings.blocks).toBeNull();
    expect((await mine("GET", "/api/workspaces")).body.data).toEqual([]);
    for (const status of ["billed", "unbilled", "tracked"]) expect((await mine("GET", `/api/sessions?status=${status}`)).body.data).toEqual([]);
    const names = ((await mine("GET", "/api/boards")).body.data as { name: string }[]).map((b) => b.name);
    for (const plan of demoWeek.boards) expect(names).not.toContain(plan.name);
  });
});
