// The demo account of `make run`. Made on the hub's first start, it opens on a week that looks lived
// in: two boards with cards in every column, one billing a client at its own rate; finished sessions
// over the past days, some billed, some waiting to be billed and some kept as time only; a team space
// shared with a teammate who worked on its board too; and "How do you work?" already answered.
//
// Everything is made the way a person using the app makes it: through the hub's own API, as the demo
// user and the teammate, so every rule of the hub (the billing link, the figures a stop stores, what
// a space lets its members do) applies as it would to anyone's week. Sessions are started and
// stopped at times in the past, in the hub machine's time zone.
import { randomBytes } from "node:crypto";
import type { Board, Session, Task } from "../../ui/core/hub/records.ts";
import { issueToken } from "./core/auth.ts";
import type { RunningHub } from "./server.ts";
import { createUser, userByEmail } from "./accounts/users.ts";

export type DemoAccount = { name: string; email: string; password: string };

/** What the week is made of; the tests read the same table. */
export const demoWeek = {
  answer: { blocks: true },
  billing: { provider: "stripe", name: "Stripe", client: "Acme Ltd", rate: 90, currency: "GBP" },
  space: "Northwind Studio",
  teammate: { name: "Sam Rivera", local: "sam" },
  boards: [
    {
      key: "client",
      name: "Acme website",
      inSpace: false,
      cards: [
        { title: "New pricing page", column: "todo", allotted: 45, labels: ["design"] },
        { title: "Cookie banner copy", column: "todo", dueInDays: 2 },
        { title: "Compress hero images", column: "todo" },
        { title: "Fix the contact form", column: "doing", labels: ["bug"] },
        { title: "Homepage hero", column: "doing", allotted: 60 },
        { title: "Header navigation", column: "done" },
        { title: "Set up staging", column: "done" },
      ],
    },
    {
      key: "studio",
      name: "Studio admin",
      inSpace: true,
      cards: [
        { title: "Quarterly VAT return", column: "todo", dueInDays: 5 },
        { title: "Update the portfolio", column: "todo", teammate: true },
        { title: "Order business cards", column: "todo" },
        { title: "Inbox zero", column: "doing" },
        { title: "Plan next week", column: "doing", teammate: true },
        { title: "Renew the domain", column: "done" },
        { title: "Back up the laptop", column: "done" },
      ],
    },
  ],
  // Days ago, local start and end ("HH:MM"), the board and card, an interruption, and whether it
  // is sent to the client's invoice. Sessions on the client's board wait to be billed unless sent;
  // those on the studio's board are time only.
  sessions: [
    { daysAgo: 5, from: "09:30", to: "10:45", board: "client", card: "Header navigation", billed: true },
    { daysAgo: 4, from: "10:00", to: "11:30", board: "client", card: "Set up staging", billed: true },
    { daysAgo: 4, from: "14:00", to: "14:40", board: "studio", card: "Renew the domain" },
    { daysAgo: 3, from: "09:15", to: "10:55", board: "client", card: "Fix the contact form", pause: { from: "10:00", to: "10:10", reason: "Call" } },
    { daysAgo: 2, from: "13:30", to: "14:15", board: "studio", card: "Inbox zero" },
    { daysAgo: 2, from: "15:00", to: "16:00", board: "client", card: "Homepage hero", allotted: 60 },
    { daysAgo: 1, from: "11:00", to: "11:50", board: "client", card: "Fix the contact form" },
    { daysAgo: 1, from: "16:00", to: "16:30", board: "studio", card: "Plan next week" },
  ],
  teammateSessions: [
    { daysAgo: 3, from: "10:00", to: "11:00", card: "Update the portfolio" },
    { daysAgo: 1, from: "14:00", to: "15:30", card: "Plan next week" },
  ],
} as const;

type Call = <T = unknown>(method: string, path: string, body?: unknown) => Promise<T>;

/** Calls the hub's API as one user; a refusal stops the seeding with what the hub said. */
function apiAs(url: string, token: string): Call {
  return async <T>(method: string, path: string, body?: unknown): Promise<T> => {
    const response = await fetch(url + path, {
      method,
      headers: { Accept: "application/json", Authorization: `Bearer ${token}`, ...(body === undefined ? {} : { "Content-Type": "application/json" }) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${method} ${path} answered ${response.status}: ${text}`);
    return (text === "" ? null : JSON.parse(text)) as T;
  };
}

/** The instant of a local time of day, `daysAgo` days before `now`, in the hub machine's zone. */
export function localTime(now: number, daysAgo: number, time: string): number {
  const [h, m] = time.split(":").map(Number);
  const at = new Date(now);
  at.setDate(at.getDate() - daysAgo);
  at.setHours(h!, m!, 0, 0);
  return at.getTime();
}

/** A free address for the teammate beside the demo account's ("sam@…", else "sam.2@…" and on). */
function teammateEmail(running: RunningHub, demoEmail: string): string {
  const domain = demoEmail.slice(demoEmail.lastIndexOf("@") + 1) || "vantle.test";
  for (let n = 1; ; n++) {
    const email = `${demoWeek.teammate.local}${n === 1 ? "" : `.${n}`}@${domain}`;
    if (!userByEmail(running.hub, email)) return email;
  }
}

/** One finished session: started, perhaps paused, and stopped at the given times. */
async function finishedSession(
  call: Call,
  now: number,
  board: Board,
  task: Task,
  s: { daysAgo: number; from: string; to: string; allotted?: number; pause?: { from: string; to: string; reason: string } },
): Promise<Session> {
  const at = (time: string) => localTime(now, s.daysAgo, time);
  const started = await call<{ data: Session }>("POST", "/api/sessions", {
    at: at(s.from),
    mode: s.allotted ? "allotted" : "open",
    ...(s.allotted ? { work_minutes: s.allotted } : {}),
    connection_id: board.connection_id,
    board_id: board.id,
    board_name: board.name,
    task_id: task.id,
    task_title: task.title,
  });
  const id = started.data.id;
  if (s.pause) {
    await call("POST", `/api/sessions/${id}/events`, { type: "pause", at: at(s.pause.from), reason: s.pause.reason });
    await call("POST", `/api/sessions/${id}/events`, { type: "resume", at: at(s.pause.to) });
  }
  const stopped = await call<{ data: Session }>("POST", `/api/sessions/${id}/events`, { type: "stop", at: at(s.to) });
  return stopped.data;
}

/** Fills a new demo account with its week. */
export async function seedDemoWeek(running: RunningHub, demo: { id: number; email: string }, now: number = running.hub.clock.now()): Promise<void> {
  const { hub, url } = running;
  const token = issueToken(hub, demo.id, "Demo week");
  const call = apiAs(url, token);
  let teammateToken: string | null = null;
  try {
    // "How do you work?": answered, with focus blocks.
    await call("PUT", "/api/me/settings", demoWeek.answer);

    // A billing connection with its clients, and the client the first board bills to.
    const b = demoWeek.billing;
    const billing = await call<{ data: { id: string } }>("POST", "/api/connections", {
      provider: b.provider,
      name: b.name,
      credentials: { token: `sk_demo_${randomBytes(12).toString("hex")}` },
    });
    const clients = await call<{ data: { id: number; name: string }[] }>("GET", `/api/connections/${billing.data.id}/clients`);
    const client = clients.data.find((c) => c.name === b.client);
    if (!client) throw new Error(`the billing connection has no client ${b.client}`);

    // The team space, and the teammate in it (invited, then joining with the mailed code).
    const space = await call<{ data: { id: number } }>("POST", "/api/workspaces", { name: demoWeek.space });
    const email = teammateEmail(running, demo.email);
    const teammate = await createUser(hub, { name: demoWeek.teammate.name, email, password: randomBytes(18).toString("base64url"), verified: true });
    teammateToken = issueToken(hub, teammate.id, "Demo week");
    const invite = await call<{ data: { code: string } }>("POST", `/api/workspaces/${space.data.id}/invites`, { email, role: "member" });
    const asTeammate = apiAs(url, teammateToken);
    await asTeammate("POST", "/api/workspaces/join", { code: invite.data.code });
    await asTeammate("PUT", "/api/me/settings", { blocks: false, default_mode: "open" });

    // The boards, on the demo user's own connection; the studio's made in the team space.
    const connections = await call<{ data: { id: string | number; provider: string }[] }>("GET", "/api/connections");
    const native = connections.data.find((c) => c.provider === "native");
    if (!native) throw new Error("the demo account has no connection of its own");
    const boards = new Map<string, Board>();
    const cards = new Map<string, Task>();
    for (const plan of demoWeek.boards) {
      const made = await call<{ data: Board }>("POST", `/api/connections/${native.id}/boards`, {
        name: plan.name,
        ...(plan.inSpace ? { workspace_id: space.data.id } : {}),
      });
      const board = made.data;
      boards.set(plan.key, board);
      const base = `/api/connections/${board.connection_id}/boards/${board.id}`;
      // Added bottom card first: each new card goes to the top, so the board reads in plan order.
      for (const card of [...plan.cards].reverse()) {
        const c = card as { title: string; column: string; allotted?: number; labels?: readonly string[]; dueInDays?: number; teammate?: boolean };
        const column = board.columns.find((col) => col.kind === c.column);
        if (!column) throw new Error(`${plan.name} has no ${c.column} column`);
        const task = await call<{ data: Task }>("POST", `${base}/tasks`, {
          title: c.title,
          column_id: column.id,
          ...(c.allotted ? { allotted_minutes: c.allotted, mode: "allotted" } : {}),
          ...(c.labels ? { labels: [...c.labels] } : {}),
          ...(c.dueInDays ? { due_at: new Date(localTime(now, -c.dueInDays, "17:00")).toISOString() } : {}),
          ...(c.teammate ? { assignees: [{ id: teammate.id, name: teammate.name }] } : {}),
        });
        cards.set(`${plan.key}:${c.title}`, task.data);
      }
    }

    // The client's board bills Acme at its own rate.
    const clientBoard = boards.get("client")!;
    await call("PUT", `/api/connections/${clientBoard.connection_id}/boards/${clientBoard.id}/link`, {
      billing_connection_id: billing.data.id,
      client_id: client.id,
      hourly_rate: b.rate,
      currency: b.currency,
    });

    // The week's sessions, oldest first; the oldest client work is sent to the invoice.
    const toBill: number[] = [];
    for (const s of [...demoWeek.sessions].sort((x, y) => y.daysAgo - x.daysAgo || x.from.localeCompare(y.from))) {
      const board = boards.get(s.board)!;
      const task = cards.get(`${s.board}:${s.card}`)!;
      const session = await finishedSession(call, now, board, task, s);
      if ("billed" in s && s.billed) toBill.push(session.id);
    }
    const sent = await call<{ data: { session_id: number; ok: boolean; error: string | null }[] }>("POST", "/api/billing/send", { session_ids: toBill });
    const failed = sent.data.filter((r) => !r.ok);
    if (failed.length > 0) throw new Error(`billing refused: ${failed.map((r) => r.error).join("; ")}`);

    // The teammate's own time on the studio's board.
    const studio = boards.get("studio")!;
    for (const s of demoWeek.teammateSessions) await finishedSession(asTeammate, now, studio, cards.get(`studio:${s.card}`)!, s);
  } finally {
    // The seeding's own sign-ins end with it.
    await call("POST", "/api/auth/logout").catch(() => undefined);
    if (teammateToken) await apiAs(url, teammateToken)("POST", "/api/auth/logout").catch(() => undefined);
  }
}

/**
 * The demo account on a hub's start: made with its week and the configured password when the hub has
 * none (its first start). An account that exists under that address (the demo account of an earlier
 * start, or anyone's whose address the settings name) is left as it is, its password included.
 */
export async function prepareDemo(running: RunningHub, demo: DemoAccount): Promise<"made" | "kept"> {
  const { hub } = running;
  if (userByEmail(hub, demo.email)) return "kept";
  const user = await createUser(hub, { ...demo, verified: true });
  await seedDemoWeek(running, { id: user.id, email: user.email });
  return "made";
}
