// Billing on the stand-in hub over real HTTP: stored money figures from the page's billing rule,
// board links, billing clients, and sending to a fake invoicing service that can be told to fail.
import { QueryClient } from "@tanstack/react-query";
import { queryKeys } from "../../ui/core/cache/queryKeys.ts";
import { HubClient } from "../../ui/core/hub/index.ts";
import type { Session } from "../../ui/core/hub/records.ts";
import { billableAmount, billableMinutes, currencyCodeOf, isCurrencyCode, isHourlyRate } from "../../ui/ledger/model/billing.ts";
import { resetAll } from "../../ui/core/links/index.ts";
import { timerDeps } from "../../ui/sessions/links.ts";
import { localReceipt } from "../../ui/sessions/receipt.ts";
import { boardWithCards, testHub } from "./helpers.ts";

let hub: Awaited<ReturnType<typeof testHub>>;
let token: string;
let native: string;
let billingConnection: string;
let clients: { id: number; name: string }[];
let b1: string;
let b2: string;
beforeAll(async () => {
  hub = await testHub();
});
afterAll(() => hub.close());

const T0 = Date.UTC(2026, 2, 2, 9, 0, 0);
const minute = 60_000;
const call = (method: string, path: string, body?: unknown) => hub.call(method, path, { token, body });
const linkBody = (over: Record<string, unknown> = {}) => ({
  billing_connection_id: billingConnection,
  client_id: clients[0].id,
  client_name: clients[0].name,
  hourly_rate: null,
  currency: null,
  invoice_mode: "append",
  line_breakdown: true,
  ...over,
});

beforeEach(async () => {
  await hub.call("POST", "/__test/reset");
  let user;
  ({ token, user } = await hub.register());
  b1 = "client-work";
  b2 = "own-time";
  native = await boardWithCards(hub, user.id, b1, ["t1"], "Client work");
  await boardWithCards(hub, user.id, b2, ["t1"], "Own time");
  const made = (await call("POST", "/__test/billing/connections", { provider: "stripe", name: "Stripe" })).body.data;
  billingConnection = made.id;
  clients = made.clients;
});

/** An open timer on a board, stopped after `seconds`. */
async function worked(board: string, seconds: number, extra: Record<string, unknown> = {}, events: Record<string, unknown>[] = []) {
  const { id } = (
    await call("POST", "/api/sessions", {
      connection_id: native,
      board_id: board,
      board_name: "Client work",
      task_id: "t1",
      task_title: "Task",
      mode: "open",
      at: T0,
      ...extra,
    })
  ).body.data;
  for (const e of events) expect((await call("POST", `/api/sessions/${id}/events`, e)).status).toBe(200);
  const stopped = await call("POST", `/api/sessions/${id}/events`, { type: "stop", at: T0 + seconds * 1000 });
  expect(stopped.status).toBe(200);
  return stopped.body.data;
}

describe("billing clients and board links", () => {
  it("searches a billing connection's clients by name or e-mail", async () => {
    const all = await call("GET", `/api/connections/${billingConnection}/clients`);
    expect(all.body.data.map((c: { name: string }) => c.name)).toEqual(["Acme Ltd", "Globex", "Initech"]);
    const hit = await call("GET", `/api/connections/${billingConnection}/clients?search=GLOBEX.test`);
    expect(hit.body.data).toEqual([{ id: clients[1].id, name: "Globex", email: "billing@globex.test" }]);
    expect((await call("GET", `/api/connections/${native}/clients`)).status).toBe(404);
  });

  it("stores a link with the currency upper-cased, and removes it", async () => {
    const answer = await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody({ hourly_rate: 80, currency: "eur" }));
    expect(answer.status).toBe(200);
    expect(answer.body.data).toMatchObject({ client_id: clients[0].id, hourly_rate: 80, currency: "EUR", invoice_mode: "append" });
    expect((await worked(b1, 30 * 60)).status).toBe("unbilled");
    const listed = (await call("GET", "/api/boards")).body.data;
    expect(listed.find((b: { id: string }) => b.id === b1).link).toMatchObject({ client_name: "Acme Ltd", currency: "EUR" });
    expect(listed.find((b: { id: string }) => b.id === b2).link).toBeNull();
    expect((await call("DELETE", `/api/connections/${native}/boards/${b1}/link`)).status).toBe(204);
    expect((await worked(b1, 30 * 60)).status).toBe("tracked");
    expect((await call("PUT", `/api/connections/${native}/boards/nope/link`, linkBody())).status).toBe(404);
  });

  it("keeps time on a linked board that is time only as tracked time", async () => {
    await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody());
    await call("PUT", `/api/connections/${native}/boards/${b1}/tracking`, { time_only: true });
    expect(await worked(b1, 30 * 60)).toMatchObject({ status: "tracked", amount: null, billing: null });
  });

  it.each([
    ["a currency that is not three letters", { currency: "EU" }, "currency"],
    ["a negative rate", { hourly_rate: -1 }, "hourly_rate"],
    ["a client of no billing connection", { client_id: 999 }, "client_id"],
    ["a connection that does not bill", { billing_connection_id: "1" }, "billing_connection_id"],
    ["an unknown invoice mode", { invoice_mode: "weekly" }, "invoice_mode"],
  ])("refuses %s with 422", async (_, over, field) => {
    const answer = await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody(over));
    expect(answer.status).toBe(422);
    expect(Object.keys(answer.body.errors)).toEqual([field]);
  });
});

describe("the limits the page checks are the hub's", () => {
  const rates: unknown[] = [0, 60, 99.99, 100000, -0.01, -1, 100000.01, 250000, "60", true];
  const codes: unknown[] = ["GBP", "eur", "Usd", "EU", "EURO", "E1R", "ÉUR", "", 826];

  it.each(rates)("a rate of %j: your settings and a board's link take it exactly when the page does", async (rate) => {
    const settings = await call("PUT", "/api/me/settings", { hourly_rate: rate });
    expect(settings.status).toBe(isHourlyRate(rate) ? 200 : 422);
    const link = await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody({ hourly_rate: rate }));
    expect(link.status).toBe(isHourlyRate(rate) ? 200 : 422);
  });

  it.each(codes)("a currency of %j: your settings take the stored form only, a link any case, kept upper-cased", async (code) => {
    expect((await call("PUT", "/api/me/settings", { currency: code })).status).toBe(isCurrencyCode(code) ? 200 : 422);
    const link = await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody({ currency: code }));
    const kept = currencyCodeOf(code);
    expect(link.status).toBe(kept === null ? 422 : 200);
    if (kept !== null) expect(link.body.data.currency).toBe(kept);
  });
});

describe("stored figures", () => {
  it("changes over by tap on a board that bills when the user's changeover is smart", async () => {
    await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody());
    const start = (board: string) => call("POST", "/api/sessions", { connection_id: native, board_id: board, task_id: "t1", at: T0 });
    const onBilling = (await start(b1)).body.data;
    expect(onBilling.rhythm.changeover).toBe("tap");
    await call("POST", `/api/sessions/${onBilling.id}/events`, { type: "stop", at: T0 + minute });
    expect((await start(b2)).body.data.rhythm.changeover).toBe("auto");
  });

  it("stores minutes and amount with the page's rule at the board's rate and currency", async () => {
    await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody({ hourly_rate: 100, currency: "USD" }));
    await call("PUT", "/api/me/settings", { rounding_minutes: 0 });
    const s = await worked(b1, 7 * 60 + 20);
    expect(s).toMatchObject({
      status: "unbilled",
      billable_minutes: 7,
      hourly_rate: 100,
      currency: "USD",
      amount: 11.67,
      billing: { connection_id: billingConnection, client_id: clients[0].id, client_name: "Acme Ltd" },
    });
  });

  it("keeps a session on an unlinked board as time without an amount", async () => {
    const s = await worked(b2, 20 * 60);
    expect(s).toMatchObject({ status: "tracked", billable_minutes: 30, amount: null, billing: null });
  });

  it("recomputes the amount when minutes or status change, and refuses minutes above a day", async () => {
    await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody());
    const s = await worked(b1, 20 * 60);
    expect(s).toMatchObject({ billable_minutes: 30, amount: 30 });
    const edited = await call("PATCH", `/api/sessions/${s.id}`, { billable_minutes: 45 });
    expect(edited.body.data).toMatchObject({ billable_minutes: 45, amount: 45 });
    const tooMany = await call("PATCH", `/api/sessions/${s.id}`, { billable_minutes: 1441 });
    expect(tooMany.status).toBe(422);
    expect(tooMany.body.errors.billable_minutes).toEqual(["Billable minutes are between 0 and 1440."]);
    expect((await call("PATCH", `/api/sessions/${s.id}`, { billable_minutes: 1440 })).body.data.amount).toBe(1440);
    const tracked = await call("PATCH", `/api/sessions/${s.id}`, { status: "tracked" });
    expect(tracked.body.data).toMatchObject({ status: "tracked", amount: null });
    expect((await call("PATCH", `/api/sessions/${s.id}`, { status: "unbilled" })).body.data.amount).toBe(1440);
  });

  it("takes the idle time out of the minutes when it is removed, and puts it back when kept", async () => {
    await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody());
    await call("PUT", "/api/me/settings", { rounding_minutes: 1 });
    const s = await worked(b1, 40 * 60, {}, [{ type: "idle", at: T0 + 30 * minute, seconds: 10 * 60, block: 1 }]);
    expect(s.idle_seconds).toBeGreaterThan(0);
    const worked_ = s.focus_seconds + s.overtime_seconds;
    expect(s.billable_minutes).toBe(billableMinutes(worked_, 1));
    const removed = (await call("PATCH", `/api/sessions/${s.id}`, { idle_decision: "removed" })).body.data;
    const less = billableMinutes(worked_ - s.idle_seconds, 1);
    expect(removed).toMatchObject({ billable_minutes: less, amount: billableAmount(less, 60) });
    const kept = (await call("PATCH", `/api/sessions/${s.id}`, { idle_decision: "kept" })).body.data;
    expect(kept.billable_minutes).toBe(s.billable_minutes);
  });
});

describe("a stop's money, on the page and at the hub", () => {
  afterEach(() => resetAll());

  type Case = {
    settings: Record<string, unknown>;
    link?: Record<string, unknown>;
    board?: "linked" | "time only";
    start?: Record<string, unknown>;
    events?: { type: string; after: number }[];
    seconds: number;
  };
  const money = (s: Session) => ({
    status: s.status,
    focus_seconds: s.focus_seconds,
    overtime_seconds: s.overtime_seconds,
    billable_minutes: s.billable_minutes,
    amount: s.amount,
    hourly_rate: s.hourly_rate,
    currency: s.currency,
  });

  // Each case stops a timer at the hub and works the same stop out as the page's receipt does at
  // once, from the settings and boards the page has read: the two must agree to the cent.
  it.each<[string, Case]>([
    ["time on a board that bills nobody", { settings: { rounding_minutes: 15 }, seconds: 20 * 60 }],
    ["a link's own rate and currency, exact minutes", { settings: { rounding_minutes: 0 }, link: { hourly_rate: 100, currency: "USD" }, seconds: 7 * 60 + 20 }],
    ["the user's rate and currency under a link without them", { settings: { rounding_minutes: 6, hourly_rate: 80, currency: "EUR" }, link: {}, seconds: 361 }],
    ["cents as the hub's arithmetic gives them", { settings: { rounding_minutes: 1 }, link: { hourly_rate: 8.1 }, seconds: 60 }],
    ["under a minute, which never bills", { settings: { rounding_minutes: 15 }, link: {}, seconds: 59 }],
    [
      "a pause left out of the time",
      {
        settings: { rounding_minutes: 5 },
        link: { hourly_rate: 45 },
        seconds: 20 * 60,
        events: [
          { type: "pause", after: 5 * 60 },
          { type: "resume", after: 9 * 60 },
        ],
      },
    ],
    [
      "an allotment run over, overtime billed",
      { settings: { rounding_minutes: 1 }, link: { hourly_rate: 45 }, start: { mode: "allotted", work_minutes: 10 }, seconds: 13 * 60 + 30 },
    ],
    ["a linked board that tracks time only", { settings: { rounding_minutes: 15 }, link: {}, board: "time only", seconds: 25 * 60 }],
  ])("%s", async (_, c) => {
    expect((await call("PUT", "/api/me/settings", c.settings)).status).toBe(200);
    if (c.link) expect((await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody(c.link))).status).toBe(200);
    if (c.board === "time only") await call("PUT", `/api/connections/${native}/boards/${b1}/tracking`, { time_only: true });
    let running = (
      await call("POST", "/api/sessions", {
        connection_id: native,
        board_id: b1,
        board_name: "Client work",
        task_id: "t1",
        task_title: "Task",
        mode: "open",
        at: T0,
        ...c.start,
      })
    ).body.data as Session;
    for (const e of c.events ?? []) {
      const answer = await call("POST", `/api/sessions/${running.id}/events`, { type: e.type, at: T0 + e.after * 1000 });
      expect(answer.status).toBe(200);
      running = answer.body.data;
    }
    const at = T0 + c.seconds * 1000;
    const stored = (await call("POST", `/api/sessions/${running.id}/events`, { type: "stop", at })).body.data as Session;

    const client = new HubClient({ baseUrl: hub.url, getToken: () => token, now: () => Date.now() });
    const qc = new QueryClient();
    qc.setQueryData(queryKeys.me, await client.me());
    qc.setQueryData(queryKeys.boards, await client.boards());
    timerDeps.set({ qc });
    expect(money(localReceipt(running, stored.events, at))).toEqual(money(stored));
  });
});

describe("time turned into money after the rate or the link changed", () => {
  it.each([
    ["an unlinked board takes the user's rate as it is now", null, { hourly_rate: 80, currency: "GBP", amount: 40, billing: null }],
    ["a linked board takes its link's own rate", { hourly_rate: 100, currency: "USD" }, { hourly_rate: 100, currency: "USD", amount: 50 }],
    ["a linked board without a rate takes the user's", { hourly_rate: null }, { hourly_rate: 80, currency: "GBP", amount: 40 }],
  ])("converting: %s", async (_, link, expected) => {
    // Stopped at the default rate of 60 as time only, the rate then raised to 80.
    const s = await worked(b1, 20 * 60);
    expect(s).toMatchObject({ status: "tracked", hourly_rate: 60 });
    expect((await call("PUT", "/api/me/settings", { hourly_rate: 80 })).status).toBe(200);
    if (link) await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody(link));
    const converted = await call("PATCH", `/api/sessions/${s.id}`, { status: "unbilled" });
    expect(converted.body.data).toMatchObject({ status: "unbilled", billable_minutes: 30, ...expected });
  });

  it("keeps the rate of money that only went back and forth", async () => {
    await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody({ hourly_rate: 100 }));
    const s = await worked(b1, 20 * 60);
    await call("PATCH", `/api/sessions/${s.id}`, { status: "tracked" });
    await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody({ hourly_rate: 120 }));
    const back = (await call("PATCH", `/api/sessions/${s.id}`, { status: "unbilled" })).body.data;
    expect(back).toMatchObject({ hourly_rate: 100, amount: 50 });
  });

  it("linking a board moves its money waiting under Not linked to the client, and it can be billed", async () => {
    const waiting = await worked(b1, 20 * 60);
    const elsewhere = await worked(b2, 20 * 60);
    const kept = await worked(b1, 10 * 60);
    for (const id of [waiting.id, elsewhere.id]) await call("PATCH", `/api/sessions/${id}`, { status: "unbilled" });
    expect((await call("POST", "/api/billing/send", { session_ids: [waiting.id] })).body.data[0]).toMatchObject({ ok: false });

    await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody({ hourly_rate: 90 }));
    const after = async (id: number) => (await call("GET", `/api/sessions/${id}`)).body.data;
    expect(await after(waiting.id)).toMatchObject({
      status: "unbilled",
      hourly_rate: 90,
      amount: 45,
      billing: { client_id: clients[0].id, client_name: "Acme Ltd" },
    });
    expect(await after(elsewhere.id)).toMatchObject({ status: "unbilled", billing: null, amount: 30 });
    expect(await after(kept.id)).toMatchObject({ status: "tracked", billing: null, amount: null });
    const sent = await call("POST", "/api/billing/send", { session_ids: [waiting.id] });
    expect(sent.body.data[0]).toMatchObject({ ok: true, invoice_id: expect.any(String) });
  });

  it("leaves the waiting money alone when the linked board tracks time only", async () => {
    const waiting = await worked(b1, 20 * 60);
    await call("PATCH", `/api/sessions/${waiting.id}`, { status: "unbilled" });
    await call("PUT", `/api/connections/${native}/boards/${b1}/tracking`, { time_only: true });
    await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody());
    expect((await call("GET", `/api/sessions/${waiting.id}`)).body.data).toMatchObject({ status: "unbilled", billing: null });
  });
});

describe("sending to billing", () => {
  it("bills each session with its own result, and only what can be billed", async () => {
    await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody());
    const a = await worked(b1, 20 * 60);
    const b = await worked(b1, 10 * 60);
    const untracked = await worked(b2, 10 * 60);
    const short = await worked(b1, 30);
    await call("POST", "/__test/billing/faults", { session_id: b.id, message: "Card declined." });
    const answer = await call("POST", "/api/billing/send", { session_ids: [a.id, b.id, untracked.id, short.id, 999] });
    expect(answer.body.data).toEqual([
      { session_id: a.id, ok: true, error: null, invoice_id: expect.any(String) },
      { session_id: b.id, ok: false, error: "Card declined.", invoice_id: null },
      { session_id: untracked.id, ok: false, error: "Only an unbilled session can be billed.", invoice_id: null },
      { session_id: short.id, ok: false, error: "This session has no billable minutes.", invoice_id: null },
      { session_id: 999, ok: false, error: "That session doesn't exist.", invoice_id: null },
    ]);
    const billed = (await call("GET", `/api/sessions/${a.id}`)).body.data;
    expect(billed).toMatchObject({ status: "billed", billing: { invoice_id: answer.body.data[0].invoice_id } });
    expect((await call("GET", `/api/sessions/${b.id}`)).body.data.status).toBe("unbilled");
    // The failure was used up: a second send bills it, on the same open invoice.
    const again = await call("POST", "/api/billing/send", { session_ids: [b.id] });
    expect(again.body.data[0]).toMatchObject({ ok: true, invoice_id: answer.body.data[0].invoice_id });
    const invoices = (await call("GET", "/__test/billing/invoices")).body.data;
    expect(invoices).toHaveLength(1);
    expect(invoices[0].lines.map((l: { session_id: number; amount: number }) => [l.session_id, l.amount])).toEqual([
      [a.id, 30],
      [b.id, 15],
    ]);
    expect((await call("DELETE", `/api/sessions/${a.id}`)).status).toBe(422);
  });

  it("starts a fresh invoice each run on a board that asks for one", async () => {
    await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody({ invoice_mode: "new" }));
    const a = await worked(b1, 20 * 60);
    const b = await worked(b1, 20 * 60);
    const c = await worked(b1, 20 * 60);
    const first = (await call("POST", "/api/billing/send", { session_ids: [a.id, b.id] })).body.data;
    const second = (await call("POST", "/api/billing/send", { session_ids: [c.id] })).body.data;
    expect(first[0].invoice_id).toBe(first[1].invoice_id);
    expect(second[0].invoice_id).not.toBe(first[0].invoice_id);
  });

  it("sends a teammate's time on a shared board only through its owner: never through a billing connection the sender doesn't own", async () => {
    await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody());
    const space = (await call("POST", "/api/workspaces", { name: "Studio" })).body.data;
    // The team sees prices here, so the teammate's session shows the connection it bills through.
    expect((await call("PATCH", `/api/workspaces/${space.id}`, { team_sees_prices: true })).status).toBe(200);
    expect((await call("PUT", `/api/connections/${native}/boards/${b1}/share`, { workspace_id: space.id })).status).toBe(200);
    const bo = await hub.register("bo@example.com");
    const asBo = (method: string, path: string, body?: unknown) => hub.call(method, path, { token: bo.token, body });
    expect((await asBo("POST", "/api/workspaces/join", { code: space.join_code })).status).toBe(200);
    const { id } = (
      await asBo("POST", "/api/sessions", {
        connection_id: native,
        board_id: b1,
        board_name: "Client work",
        task_id: "t1",
        task_title: "Task",
        mode: "open",
        at: T0,
      })
    ).body.data;
    const stopped = (await asBo("POST", `/api/sessions/${id}/events`, { type: "stop", at: T0 + 20 * 60_000 })).body.data;
    expect(stopped.billing?.connection_id).toBe(String(billingConnection));

    const answer = await asBo("POST", "/api/billing/send", { session_ids: [id] });
    expect(answer.body.data).toEqual([
      { session_id: id, ok: false, error: "This session bills through a billing connection that isn’t yours: its owner sends it.", invoice_id: null },
    ]);
    expect((await asBo("GET", `/api/sessions/${id}`)).body.data.status).toBe("unbilled");
    expect((await asBo("GET", "/__test/billing/invoices")).body.data).toEqual([]);
    expect((await call("GET", "/__test/billing/invoices")).body.data).toEqual([]);
  });

  it("holds back a session whose idle time waits for a decision", async () => {
    await call("PUT", `/api/connections/${native}/boards/${b1}/link`, linkBody());
    const s = await worked(b1, 40 * 60, {}, [{ type: "idle", at: T0 + 30 * minute, seconds: 10 * 60, block: 1 }]);
    const answer = await call("POST", "/api/billing/send", { session_ids: [s.id] });
    expect(answer.body.data[0]).toMatchObject({ ok: false, error: "Decide about the idle time first." });
    await call("PATCH", `/api/sessions/${s.id}`, { idle_decision: "kept" });
    expect((await call("POST", "/api/billing/send", { session_ids: [s.id] })).body.data[0].ok).toBe(true);
  });
});
