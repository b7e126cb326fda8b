// The page's run receipt against the stand-in hub over real HTTP on 127.0.0.1: a run on a board
// that bills, one line refused by the invoicing service, and a second send of what is still open.
import { QueryClient } from "@tanstack/react-query";
import { createElement } from "react";
import { HubClient } from "../../ui/core/hub/index.ts";
import type { Session } from "../../ui/core/hub/records.ts";
import { resetToasts, useToastStore } from "../../ui/core/toast/store.ts";
import { resetAll } from "../../ui/core/links/index.ts";
import { ledgerDeps } from "../../ui/ledger/deps.ts";
import { boardWithCards, testHub } from "./helpers.ts";

// A page document for this file only: the hub itself keeps running on Node's own globals, so the
// DOM goes in by hand and React and Testing Library load after it.
const jsdomName = "jsdom";
const { JSDOM } = await import(jsdomName);
const dom = new JSDOM("<!doctype html><html><body></body></html>", { url: "http://127.0.0.1/" });
Object.assign(globalThis, {
  window: dom.window,
  document: dom.window.document,
  navigator: dom.window.navigator,
  HTMLElement: dom.window.HTMLElement,
  Node: dom.window.Node,
  IS_REACT_ACT_ENVIRONMENT: true,
});
const { cleanup, fireEvent, render, screen, waitFor, within } = await import("@testing-library/react");
const { RunReceipt } = await import("../../ui/ledger/receipt/RunReceipt.tsx");

let hub: Awaited<ReturnType<typeof testHub>>;
beforeAll(async () => {
  hub = await testHub();
});
afterAll(async () => {
  cleanup();
  resetAll();
  await hub.close();
  for (const key of ["window", "document", "navigator", "HTMLElement", "Node", "IS_REACT_ACT_ENVIRONMENT"]) {
    delete (globalThis as Record<string, unknown>)[key];
  }
  dom.window.close();
});

const T0 = Date.UTC(2026, 2, 2, 9, 0, 0);
const minute = 60_000;
const toasts = () => useToastStore.getState().toasts.map((t) => t.message);

it("bills a run line by line, marks the refused line, and sends only that one again", async () => {
  await hub.call("POST", "/__test/reset");
  const { token, user } = await hub.register();
  const call = (method: string, path: string, body?: unknown) => hub.call(method, path, { token, body });
  const b1 = "client-work";
  const native = await boardWithCards(hub, user.id, b1, ["a", "b", "c"]);
  const billing = (await call("POST", "/__test/billing/connections", { provider: "stripe" })).body.data;
  await call("PUT", `/api/connections/${native}/boards/${b1}/link`, {
    billing_connection_id: billing.id,
    client_id: billing.clients[0].id,
    client_name: billing.clients[0].name,
    hourly_rate: 90,
    currency: "EUR",
  });

  // One block of work across three tasks, then a stop.
  const task = (id: string) => ({ connection_id: native, board_id: b1, board_name: "Client work", task_id: id, task_title: `Task ${id}` });
  let current = (await call("POST", "/api/sessions", { ...task("a"), at: T0 })).body.data as Session;
  current = (await call("POST", `/api/sessions/${current.id}/switch`, { ...task("b"), at: T0 + 10 * minute })).body.data;
  current = (await call("POST", `/api/sessions/${current.id}/switch`, { ...task("c"), at: T0 + 17 * minute })).body.data;
  await call("POST", `/api/sessions/${current.id}/events`, { type: "stop", at: T0 + 25 * minute });

  const client = new HubClient({ baseUrl: hub.url, getToken: () => token, now: () => Date.now() });
  const lines = await client.runSessions(current.run_id!);
  expect(lines.map((l) => [l.task_id, l.status, l.billable_minutes, l.amount])).toEqual([
    ["a", "unbilled", 15, 22.5],
    ["b", "unbilled", 15, 22.5],
    ["c", "unbilled", 15, 22.5],
  ]);
  await call("POST", "/__test/billing/faults", { session_id: lines[1].id, message: "The client is archived." });

  ledgerDeps.set({ hub: () => client, qc: new QueryClient() });
  resetToasts();
  render(createElement(RunReceipt, { lines, pending: false, leave: () => undefined, changed: () => undefined }));
  expect(screen.getByTestId("run-total").textContent).toMatch(/67\.50/);
  fireEvent.click(screen.getByRole("button", { name: "Send to billing" }));
  await waitFor(() => expect(toasts()).toEqual(["Billed 2 of 3 lines. The rest are marked below."]));
  const rows = screen.getAllByTestId("run-line");
  expect(within(rows[1]).getByRole("alert").textContent).toBe("The client is archived.");
  expect(within(rows[0]).getByText("Billed")).toBeTruthy();

  const stored = async () => (await client.runSessions(current.run_id!)).map((l) => l.status);
  expect(await stored()).toEqual(["billed", "unbilled", "billed"]);

  resetToasts();
  fireEvent.click(screen.getByRole("button", { name: "Send to billing" }));
  await waitFor(() => expect(toasts()).toEqual(["Billed 1 line."]));
  expect(await stored()).toEqual(["billed", "billed", "billed"]);
  const invoices = (await call("GET", "/__test/billing/invoices")).body.data;
  expect(invoices).toHaveLength(1);
  expect(invoices[0].lines.map((l: { session_id: number }) => l.session_id)).toEqual([lines[0].id, lines[2].id, lines[1].id]);
});
