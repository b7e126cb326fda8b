// Billing: the clients of a billing connection, board billing links, and sending sessions to the
// invoicing service. With the test flag, tests can add billing connections, inject invoicing
// failures and read the invoices.
import {
  addBillingConnection,
  addInvoicingFault,
  billingClients,
  boardBills,
  invoicesOf,
  linkBoard,
  sendToBilling,
  unlinkBoard,
  withBoardLink,
} from "./billing.ts";
import { badRequest, json, noContent, type QueryValue } from "../core/http.ts";
import { boardAudience, boardsChanged, sessionsChanged } from "../realtime/events.ts";
import type { Router } from "../core/router.ts";
import { findSession, listSessions, saveSession, settingsOf } from "./sessions.ts";
import { fields } from "../core/input.ts";

const one = (v: QueryValue | undefined): string => (typeof v === "string" ? v : "");

export function billingRoutes(router: Router): void {
  router.get("/api/connections/:connection_id/clients", ({ hub, caller, params, query }) =>
    json({ data: billingClients(hub, caller.userId, params.connection_id, one(query.search)) }),
  );

  router.put("/api/connections/:connection_id/boards/:board_id/link", ({ hub, caller, params, body }) => {
    const data = linkBoard(hub, caller.userId, params.connection_id, params.board_id, fields(body));
    boardsChanged(hub, boardAudience(hub, params.connection_id, params.board_id));
    // The board's money waiting under "Not linked" now bills to the new client.
    if (boardBills(hub, params.connection_id, params.board_id)) {
      const settings = settingsOf(hub, caller.userId);
      const waiting = listSessions(hub, caller.userId, { status: ["unbilled"] }).filter(
        (s) => String(s.connection_id) === String(params.connection_id) && String(s.board_id) === String(params.board_id) && !s.billing,
      );
      for (const s of waiting) saveSession(hub, caller.userId, withBoardLink(s, data, settings));
      if (waiting.length > 0) sessionsChanged(hub, caller.userId);
    }
    return json({ data });
  });

  router.delete("/api/connections/:connection_id/boards/:board_id/link", ({ hub, caller, params }) => {
    unlinkBoard(hub, caller.userId, params.connection_id, params.board_id);
    boardsChanged(hub, boardAudience(hub, params.connection_id, params.board_id));
    return noContent();
  });

  router.post("/api/billing/send", ({ hub, caller, body }) => {
    const ids = fields(body).session_ids;
    if (!Array.isArray(ids) || ids.some((id) => !Number.isInteger(id))) throw badRequest("session_ids must be a list of session ids.");
    const store = {
      find: (id: number) => {
        try {
          return findSession(hub, caller.userId, id);
        } catch {
          return null;
        }
      },
      save: (session: Parameters<typeof saveSession>[2]) => saveSession(hub, caller.userId, session),
    };
    const data = sendToBilling(hub, caller.userId, ids as number[], store);
    sessionsChanged(hub, caller.userId);
    return json({ data });
  });

  router.post(
    "/__test/billing/connections",
    ({ hub, caller, body }) => {
      if (!hub.settings.testControl) return json({ message: "Not found." }, 404);
      const f = fields(body);
      const clients = Array.isArray(f.clients) ? (f.clients as { name: string; email?: string | null }[]) : undefined;
      return json(
        { data: addBillingConnection(hub, caller.userId, { provider: f.provider as string | undefined, name: f.name as string | undefined, clients }) },
        201,
      );
    },
    "signed-in",
  );

  router.post(
    "/__test/billing/faults",
    ({ hub, caller, body }) => {
      if (!hub.settings.testControl) return json({ message: "Not found." }, 404);
      addInvoicingFault(hub, caller.userId, fields(body));
      return noContent();
    },
    "signed-in",
  );

  router.get(
    "/__test/billing/invoices",
    ({ hub, caller }) => {
      if (!hub.settings.testControl) return json({ message: "Not found." }, 404);
      return json({ data: invoicesOf(hub, caller.userId) });
    },
    "signed-in",
  );
}
