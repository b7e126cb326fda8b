// Task requests over HTTP: the space's inbox and sent lists, sending, the sender's edits and
// withdrawal, and the recipient's answers. Every change is told to sender and recipient alike.
import type { Hub } from "../core/hub.ts";
import { json, noContent, notFound } from "../core/http.ts";
import { sessionChanged, taskRequestChanged } from "../realtime/events.ts";
import {
  answerRequest,
  editRequest,
  listRequests,
  nextInRequest,
  requestTexts,
  sendRequest,
  skipItem,
  withdrawRequest,
  type Change,
  type RequestJson,
} from "./requests.ts";
import type { Router } from "../core/router.ts";
import { bodyFor } from "../boards/prices.ts";
import { fields, type Fields } from "../core/input.ts";

const idOf = (value: string): number => {
  const n = Number(value);
  if (!Number.isSafeInteger(n) || n <= 0) throw notFound(requestTexts.notFound);
  return n;
};

const timeOf = (hub: Hub, f: Fields): number => (typeof f.at === "number" && Number.isFinite(f.at) ? Math.round(f.at) : hub.clock.now());

function announce(hub: Hub, change: Change): void {
  for (const other of change.others) taskRequestChanged(hub, other);
  taskRequestChanged(hub, change.request);
}

const announceAll = (hub: Hub, requests: RequestJson[]) => requests.forEach((r) => taskRequestChanged(hub, r));

export function requestRoutes(router: Router): void {
  router.get("/api/workspaces/:id/requests", ({ hub, params, query, caller }) => {
    const box = query.box === "sent" ? "sent" : "inbox";
    const { list, expired } = listRequests(hub, idOf(params.id), caller.userId, box);
    announceAll(hub, expired);
    return json({ data: list });
  });

  router.post("/api/workspaces/:id/requests", ({ hub, params, body, caller }) => {
    const { change, created } = sendRequest(hub, idOf(params.id), caller.userId, fields(body));
    announce(hub, change);
    return json({ data: change.request }, created ? 201 : 200);
  });

  router.patch("/api/requests/:id", ({ hub, params, body, caller }) => {
    const change = editRequest(hub, idOf(params.id), caller.userId, fields(body));
    announce(hub, change);
    return json({ data: change.request });
  });

  router.delete("/api/requests/:id", ({ hub, params, caller }) => {
    announce(hub, withdrawRequest(hub, idOf(params.id), caller.userId));
    return noContent();
  });

  router.post("/api/requests/:id/answer", ({ hub, params, body, caller }) => {
    const f = fields(body);
    const result = answerRequest(hub, idOf(params.id), caller.userId, f, timeOf(hub, f));
    announce(hub, result.change);
    if (result.session) sessionChanged(hub, caller.userId, { list: true });
    return json(bodyFor(hub, caller.userId, { data: result.change.request, session: result.session }));
  });

  router.post("/api/requests/:id/next", ({ hub, params, body, caller }) => {
    const f = fields(body);
    const result = nextInRequest(hub, idOf(params.id), caller.userId, f, timeOf(hub, f));
    announce(hub, result.change);
    if (result.session || result.finished.length > 0) sessionChanged(hub, caller.userId, { list: true });
    return json(bodyFor(hub, caller.userId, { data: result.change.request, session: result.session, finished: result.finished }));
  });

  router.post("/api/requests/:id/items/:item_id/skip", ({ hub, params, body, caller }) => {
    const change = skipItem(hub, idOf(params.id), Number(params.item_id), caller.userId, fields(body));
    announce(hub, change);
    return json({ data: change.request });
  });
}
