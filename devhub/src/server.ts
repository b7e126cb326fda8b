// The stand-in hub's HTTP server: routing, access checks, faults and the JSON answers.
import { createReadStream, statSync } from "node:fs";
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { pipeline } from "node:stream";
import { apiCaller } from "./integrations/apiTokens.ts";
import { authenticate, unauthenticated } from "./core/auth.ts";
import type { Fault } from "./core/faults.ts";
import { Hub } from "./core/hub.ts";
import { aroundRequest } from "./requestHooks.ts";
import { busyWithUploads, checkBodyHeaders, forbidden, header, HttpError, parseQuery, readBody, readsForm, type FileReply, type Reply } from "./core/http.ts";
import { realtimeRoutes, realtimeTestRoutes } from "./realtime/realtimeRoutes.ts";
import { Router, type Caller } from "./core/router.ts";
import { routeFamilies } from "./routes.ts";
import { testControlRoutes } from "./testControl/testControlRoutes.ts";
import { taskTalkTestRoutes } from "./talk/taskTalkRoutes.ts";
import type { HubSettings } from "./core/settings.ts";
import { userRow } from "./accounts/users.ts";

export type RunningHub = { hub: Hub; server: Server; port: number; url: string; close: () => Promise<void> };

export const unverifiedText = "Confirm your email address to carry on.";

export function buildRouter(settings: HubSettings, extra: Array<(router: Router) => void> = []): Router {
  const router = new Router();
  for (const family of [...routeFamilies, realtimeRoutes, ...extra]) family(router);
  if (settings.testControl) {
    testControlRoutes(router);
    taskTalkTestRoutes(router);
    realtimeTestRoutes(router);
  }
  return router;
}

// The page calls from its own origin (the app's private scheme, or a test server), so every answer
// allows any origin. Calls carry a bearer token, never cookies, so no credentials are allowed.
export const corsHeaders: Record<string, string> = {
  "access-control-allow-origin": "*",
  "access-control-expose-headers": "retry-after",
};
const preflightHeaders: Record<string, string> = {
  ...corsHeaders,
  "access-control-allow-methods": "GET, POST, PUT, PATCH, DELETE",
  "access-control-allow-headers": "Accept, Authorization, Content-Type",
  "access-control-max-age": "600",
};

function send(res: ServerResponse, reply: Reply): void {
  // Only the reply's own headers: nothing a prototype might hold.
  const headers: Record<string, string> = { ...corsHeaders, ...(Object.hasOwn(reply, "headers") ? reply.headers : {}) };
  if (Object.hasOwn(reply, "html") && typeof reply.html === "string") {
    headers["content-type"] = "text/html; charset=utf-8";
    headers["content-security-policy"] = "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'";
    headers["content-length"] = String(Buffer.byteLength(reply.html));
    res.writeHead(reply.status, headers).end(reply.html);
    return;
  }
  if (Object.hasOwn(reply, "file") && reply.file) {
    sendFile(res, reply.status, headers, reply.file);
    return;
  }
  if (Object.hasOwn(reply, "stream") && reply.stream) {
    headers["content-length"] = String(reply.stream.length);
    res.writeHead(reply.status, headers);
    // A client that goes away ends the reading; a stream that fails cuts the answer short.
    pipeline(reply.stream.body, res, () => undefined);
    return;
  }
  if (reply.status === 204 || reply.body === undefined) {
    res.writeHead(reply.status, headers).end();
    return;
  }
  const text = JSON.stringify(reply.body);
  headers["content-type"] = "application/json";
  headers["content-length"] = String(Buffer.byteLength(text));
  res.writeHead(reply.status, headers).end(text);
}

function sendFile(res: ServerResponse, status: number, headers: Record<string, string>, file: FileReply): void {
  let size: number;
  try {
    size = statSync(file.path).size;
  } catch {
    send(res, { status: 404, body: { message: "Not found." } });
    return;
  }
  headers["content-type"] = file.type;
  headers["content-length"] = String(size);
  res.writeHead(status, headers);
  const cut = typeof file.cutAt === "number" && file.cutAt < size ? file.cutAt : null;
  if (cut === 0) {
    res.flushHeaders();
    res.socket?.destroy();
    return;
  }
  const stream = createReadStream(file.path, cut === null ? {} : { end: cut - 1 });
  stream.on("error", () => res.destroy());
  if (cut === null) {
    stream.pipe(res);
    return;
  }
  // The announced length is never reached: the connection ends early, as a broken download does.
  stream.on("data", (chunk) => res.write(chunk));
  stream.on("end", () => res.socket?.destroy());
}

/** Applies a fault; answers true when it took over the request. */
async function applyFault(fault: Fault, req: IncomingMessage, res: ServerResponse): Promise<boolean> {
  if (fault.delayMs) await new Promise((resolve) => setTimeout(resolve, fault.delayMs));
  if (fault.refuse) {
    req.socket.destroy();
    return true;
  }
  if (fault.stall === "head") return true;
  if (fault.stall === "body") {
    res.writeHead(fault.status ?? 200, { ...corsHeaders, "content-type": "application/json", ...fault.headers });
    res.write('{"data":');
    return true;
  }
  if (fault.status) {
    send(res, { status: fault.status, body: fault.body ?? { message: `Injected failure (${fault.status}).` }, headers: fault.headers });
    return true;
  }
  return false;
}

/** How long a connection whose body was left unread stays open once its answer is out, for the client to read it. */
export const unreadBodyGraceMs = 5000;

/**
 * A body the hub does not read (refused, or sent to a route that takes none) is not read on: the
 * request stops pulling from the connection, so what the client still sends waits in the system's
 * buffers and never in the hub's memory, and a connection whose body has not arrived whole by a few
 * seconds after the answer went out is ended. Until then the client can read the answer.
 */
function leaveUnreadBody(req: IncomingMessage, res: ServerResponse): void {
  if (req.complete) return;
  // What already came in (a few KB) goes; then a read is asked for with the request paused, so the
  // server takes the body as being read and does not drain it on its own once answered.
  req.pause();
  while (req.read() !== null);
  req.read(0);
  res.once("finish", () => {
    if (req.complete) return;
    setTimeout(() => {
      if (!req.complete) req.socket.destroy();
    }, unreadBodyGraceMs).unref();
  });
}

async function handle(hub: Hub, router: Router, req: IncomingMessage, res: ServerResponse): Promise<void> {
  const url = new URL(req.url ?? "/", "http://127.0.0.1");
  const method = (req.method ?? "GET").toUpperCase();
  const path = url.pathname;
  if (method === "OPTIONS") {
    res.writeHead(204, preflightHeaders).end();
    return;
  }

  const fault = path.startsWith("/api/") ? hub.faults.take(method, path) : null;
  if (fault && (await applyFault(fault, req, res))) return;

  const match = router.match(method, path);
  if (!match) throw new HttpError(404, { message: "Not found." });
  if ("allowed" in match) throw new HttpError(405, { message: "Method not allowed." }, { allow: match.allowed.join(", ") });

  const { route, params } = match;
  let caller: Caller | null = null;
  if (route.access !== "public") {
    caller = authenticate(hub, req, apiCaller);
    if (!caller) throw unauthenticated();
    if (route.access === "verified" && hub.settings.requireVerified && !userRow(hub, caller.userId).email_verified_at) {
      throw forbidden(unverifiedText, { code: "email_unverified" });
    }
  }
  const finish = aroundRequest(hub, method, path, caller);
  // A body is refused on its headers before any of it is read; a file is read only in one of the
  // hub's upload slots, and with none free it is refused unread.
  checkBodyHeaders(req, route.body);
  const release = readsForm(req, route.body) ? hub.uploads.take() : undefined;
  if (release === null) throw busyWithUploads();
  let reply: Reply;
  try {
    // A client that waits to hear it may send its body hears so only now.
    if (route.body !== null && /100-continue/i.test(header(req, "expect"))) res.writeContinue();
    const body = await readBody(req, route.body);
    reply = await route.handler({ hub, req, params, query: parseQuery(url.searchParams), body, caller: caller as Caller });
  } finally {
    release?.();
  }
  if (fault?.dropAnswer) {
    // The change is kept; the caller never learns of it.
    finish(reply);
    req.socket.destroy();
    return;
  }
  leaveUnreadBody(req, res);
  send(res, reply);
  finish(reply);
}

/**
 * How long the hub keeps an idle kept-alive connection, and how long it tells clients they may keep it
 * (each answer's Keep-Alive header). A client that sends on a connection just as the hub closes it gets
 * a reset, so clients must drop idle connections well before the hub does. Left to itself the server
 * would announce its own limit, and Node's fetch keeps a connection for the announced time less 2 s,
 * counted by a clock that only moves when its loop runs: on a loaded machine its 28 s outlast the
 * hub's 30 s, and an upload sent on the connection the hub closes meanwhile is reset. Announced 5 s
 * (fetch keeps it 3 s by that clock) stay far inside the hub's limit however slow the client runs.
 */
export const keepAliveIdleMs = 30_000;
export const keepAliveHintSeconds = 5;

/** Starts the hub; `extra` route families are for tests that need a route of their own. */
export function startHub(settings: HubSettings, extra: Array<(router: Router) => void> = []): Promise<RunningHub> {
  const hub = new Hub(settings);
  const router = buildRouter(settings, extra);
  const answer = (req: IncomingMessage, res: ServerResponse) => {
    res.setHeader("keep-alive", `timeout=${keepAliveHintSeconds}`);
    handle(hub, router, req, res).catch((error: unknown) => {
      if (res.headersSent || res.destroyed) return;
      leaveUnreadBody(req, res);
      if (error instanceof HttpError) {
        send(res, { status: error.status, body: error.body, headers: error.headers });
      } else {
        console.error("devhub:", error);
        send(res, { status: 500, body: { message: "Something went wrong on the hub." } });
      }
    });
  };
  const server = createServer(answer);
  // A client asking whether to send its body ("Expect: 100-continue") is answered like any other:
  // refused on its headers without sending it, or told to go on once the body is to be read.
  server.on("checkContinue", answer);
  server.keepAliveTimeout = keepAliveIdleMs;
  hub.realtime.attach(server);
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(settings.port, "127.0.0.1", () => {
      const { port } = server.address() as AddressInfo;
      hub.realtime.address = { host: "127.0.0.1", port };
      resolve({
        hub,
        server,
        port,
        url: `http://127.0.0.1:${port}`,
        close: () =>
          new Promise<void>((done) => {
            hub.realtime.close();
            server.closeAllConnections();
            server.close(() => {
              hub.db.close();
              done();
            });
          }),
      });
    });
  });
}
