// The server's plumbing over real HTTP: decoded path segments, nested queries, bodies on DELETE,
// multipart forms, bodies refused before they are read, upload slots, 404 and 405.
import { request, type IncomingMessage } from "node:http";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { bodyTexts, formBody, json, maxJsonBytes } from "../src/core/http.ts";
import { parseQuery } from "../src/core/http.ts";
import type { Router } from "../src/core/router.ts";
import { keepAliveHintSeconds } from "../src/server.ts";
import { testHub } from "./helpers.ts";

function formFields(form: FormData): Record<string, string> {
  const out: Record<string, string> = {};
  form.forEach((value, key) => (out[key] = typeof value === "string" ? value : (value as File).name));
  return out;
}

// GET takes no body, DELETE takes JSON and POST a form too (as a file's route does).
const echo = (router: Router) => {
  for (const method of ["GET", "POST", "DELETE"] as const) {
    router.add(
      method,
      "/api/echo/:board_id/tasks/:task_id",
      ({ params, query, body }) =>
        json({
          params,
          query,
          body: body.kind === "form" ? formFields(body.value) : body.kind === "json" ? body.value : null,
        }),
      "public",
      method === "GET" ? null : method === "POST" ? formBody(maxJsonBytes) : undefined,
    );
  }
};

let hub: Awaited<ReturnType<typeof testHub>>;
beforeAll(async () => {
  hub = await testHub({}, [echo]);
});
afterAll(() => hub.close());

describe("query parsing", () => {
  it.each([
    ["repeated k[] pairs become a list", "k[]=1&k[]=2&d=0", { k: ["1", "2"], d: "0" }],
    [
      "boards[i][field] pairs become a list of records, brackets encoded or not",
      "boards%5B0%5D%5Bconnection_id%5D=1&boards%5B0%5D%5Bboard_id%5D=b%3A1&boards[1][connection_id]=2&boards[1][board_id]=x",
      {
        boards: [
          { connection_id: "1", board_id: "b:1" },
          { connection_id: "2", board_id: "x" },
        ],
      },
    ],
    ["a plain key keeps its last value", "a=1&a=2", { a: "2" }],
  ])("%s", (_name, search, expected) => {
    expect(parseQuery(new URLSearchParams(search))).toEqual(expected);
  });
});

describe("request plumbing", () => {
  it("percent-decodes each path segment, so ids may hold : and /", async () => {
    const answer = await hub.call("GET", "/api/echo/label%3A7/tasks/a%2Fb?also[]=x&also[]=y");
    expect(answer.body).toEqual({ params: { board_id: "label:7", task_id: "a/b" }, query: { also: ["x", "y"] }, body: null });
  });

  it("reads a JSON body on DELETE", async () => {
    const answer = await hub.call("DELETE", "/api/echo/b/tasks/t", { body: { current_password: "x", confirm: "DELETE" } });
    expect(answer.body.body).toEqual({ current_password: "x", confirm: "DELETE" });
  });

  it("reads a multipart form", async () => {
    const form = new FormData();
    form.append("file", new Blob(["hello"]), "notes.txt");
    form.append("note", "plain");
    const response = await fetch(`${hub.url}/api/echo/b/tasks/t`, { method: "POST", body: form });
    expect((await response.json()).body).toEqual({ file: "notes.txt", note: "plain" });
  });

  it("refuses a body that is not JSON", async () => {
    const response = await fetch(`${hub.url}/api/echo/b/tasks/t`, { method: "POST", body: "{oops", headers: { "Content-Type": "application/json" } });
    expect(response.status).toBe(400);
  });

  it.each([
    ["an unknown path", "GET", "/api/nothing-here", 404],
    ["a known path with another method", "PATCH", "/api/me", 405],
    ["the test-control API on a hub started without the flag", "POST", "/__test/reset", 404],
  ])("answers %s with %i and a message", async (_name, method, path, status) => {
    const other = method === "POST" ? await testHub({ testControl: false }) : hub;
    try {
      const answer = await other.call(method, path);
      expect(answer.status).toBe(status);
      expect(typeof answer.body.message).toBe("string");
      if (status === 405) expect(answer.headers.get("allow")).toContain("GET");
    } finally {
      if (other !== hub) await other.close();
    }
  });
});

/**
 * A request whose body the test sends itself, piece by piece: `answer` settles once the hub answers
 * (however much of the body went), `send` writes more of it and `end` finishes it.
 */
function sending(method: string, path: string, headers: Record<string, string>) {
  const req = request(`${hub.url}${path}`, { method, headers });
  const answer = new Promise<{ status: number; headers: IncomingMessage["headers"]; text: Promise<string> }>((resolve, reject) => {
    req.on("response", (res) => {
      const text = new Promise<string>((done) => {
        let got = "";
        res.on("data", (c) => (got += c));
        res.on("end", () => done(got));
        res.on("error", () => done(got));
      });
      resolve({ status: res.statusCode ?? 0, headers: res.headers, text });
    });
    req.on("error", reject);
  });
  // A hub that answered and closed leaves writes with nowhere to go; the answer is what counts, and
  // a request cut off by the test itself is never asked for one.
  req.on("error", () => undefined);
  answer.catch(() => undefined);
  req.flushHeaders();
  return { answer, send: (bytes: number) => req.write(Buffer.alloc(bytes, 0x20)), end: () => req.end(), cut: () => req.destroy() };
}

const mb = 1024 * 1024;
const form = "multipart/form-data; boundary=x";

describe("bodies refused before they are read", () => {
  it.each([
    [
      "a JSON body whose length passes what the route takes",
      "DELETE",
      { "content-type": "application/json", "content-length": String(20 * mb) },
      413,
      bodyTexts.tooLarge,
    ],
    ["a form whose length passes what the route takes", "POST", { "content-type": form, "content-length": String(20 * mb) }, 413, bodyTexts.tooLarge],
    ["a form where the route takes JSON only", "DELETE", { "content-type": form, "content-length": "1000" }, 415, bodyTexts.sendJson],
    ["a body that is not JSON", "DELETE", { "content-type": "text/plain", "content-length": "1000" }, 415, bodyTexts.sendJson],
    ["a length that is not a number", "DELETE", { "content-type": "application/json", "content-length": "1e9" }, 400, null],
  ])("answers %s on its headers alone, and closes the connection", async (_name, method, headers, status, message) => {
    // Nothing of the body is ever sent: the answer cannot have waited for it.
    const call = sending(method, "/api/echo/b/tasks/t", headers as Record<string, string>);
    const answer = await call.answer;
    call.cut();
    expect(answer.status).toBe(status);
    if (message) expect(JSON.parse(await answer.text).message).toBe(message);
  });

  it("stops reading a body streamed past the route's limit and answers 413 while it is still coming", async () => {
    const call = sending("DELETE", "/api/echo/b/tasks/t", { "content-type": "application/json", "transfer-encoding": "chunked" });
    for (let sent = 0; sent <= maxJsonBytes; sent += 64 * 1024) call.send(64 * 1024);
    const answer = await call.answer;
    call.cut();
    expect(answer.status).toBe(413);
  });

  it("answers a read without reading a body sent with it", async () => {
    const call = sending("GET", "/api/echo/b/tasks/t", { "content-length": String(20 * mb) });
    const answer = await call.answer;
    call.cut();
    expect(answer.status).toBe(200);
  });

  it.each([
    ["announced too long", { "content-type": "application/json", "content-length": String(20 * mb) }],
    ["streamed past the limit", { "content-type": "application/json", "transfer-encoding": "chunked" }],
  ])(
    "reads no further into a refused body %s, and ends its connection once the client had time for the answer",
    async (_name, headers) => {
      const opened = new Promise<import("node:net").Socket>((resolve) => hub.server.once("connection", resolve));
      const call = sending("DELETE", "/api/echo/b/tasks/t", headers);
      const socket = await opened;
      // The whole 20 MB goes out at once, as fast as the hub will take it.
      call.send(20 * mb);
      expect((await call.answer).status).toBe(413);
      await new Promise((resolve) => socket.once("close", resolve));
      expect(socket.bytesRead).toBeLessThan(maxJsonBytes + 2 * mb);
    },
    30_000,
  );

  it("answers a signed-in route without a token before reading its body", async () => {
    const call = sending("POST", "/api/connections/1/boards/b/tasks/t/attachments", { "content-type": form, "content-length": String(20 * mb) });
    const answer = await call.answer;
    call.cut();
    expect(answer.status).toBe(401);
  });

  it("tells a client that asks first to go on only when its body fits", async () => {
    const continued = (headers: Record<string, string>) =>
      new Promise<{ continued: boolean; status: number }>((resolve, reject) => {
        let told = false;
        const req = request(`${hub.url}/api/echo/b/tasks/t`, { method: "DELETE", headers: { ...headers, expect: "100-continue" } });
        req.on("continue", () => {
          told = true;
          req.end('{"a":1}');
        });
        req.on("response", (res) => {
          res.resume();
          resolve({ continued: told, status: res.statusCode ?? 0 });
        });
        req.on("error", reject);
        req.flushHeaders();
      });
    expect(await continued({ "content-type": "application/json", "content-length": String(20 * mb) })).toEqual({ continued: false, status: 413 });
    expect(await continued({ "content-type": "application/json", "content-length": "7" })).toEqual({ continued: true, status: 200 });
  });
});

describe("upload slots", () => {
  /** Waits until the hub's free upload slots are `n`: it takes and gives them back as it reads. */
  const slotsFree = (n: number) =>
    new Promise<void>((resolve) => {
      const check = () => (hub.hub.uploads.free === n ? resolve() : setTimeout(check, 5));
      check();
    });

  it("reads four forms at once, answers a fifth 503 before reading it, and takes forms again once one has ended", async () => {
    const post = () => sending("POST", "/api/echo/b/tasks/t", { "content-type": form, "transfer-encoding": "chunked" });
    const held = [post(), post(), post(), post()];
    // Each of the four is being read: the hub has taken its first piece.
    for (const h of held) h.send(1024);
    await slotsFree(0);
    const fifth = post();
    const refused = await fifth.answer;
    fifth.cut();
    expect(refused.status).toBe(503);
    expect(refused.headers["retry-after"]).toBe("1");
    expect(JSON.parse(await refused.text).message).toBe(bodyTexts.busy);
    // One of the four is cut off: its slot is free for the next, while the other three are read on.
    held[0]!.cut();
    await slotsFree(1);
    const next = new FormData();
    next.append("note", "after");
    const taken = await fetch(`${hub.url}/api/echo/b/tasks/t`, { method: "POST", body: next });
    expect(taken.status).toBe(200);
    expect((await taken.json()).body).toEqual({ note: "after" });
    for (const h of held.slice(1)) h.cut();
    await slotsFree(4);
  });
});

describe("kept-alive connections", () => {
  // The hub closes a connection idle for its keepAliveTimeout; a client sending on it at that moment is
  // reset. Node's fetch keeps an idle connection for the announced time less 2 s, by a clock that falls
  // behind on a loaded machine, so what every answer announces stays a small part of the hub's limit.
  it.each([
    ["a JSON answer", "GET", "/api/echo/b/tasks/t", {}, null],
    ["an error", "GET", "/api/nothing-here", {}, null],
    ["a preflight", "OPTIONS", "/api/me", { Origin: "vantle://localhost", "Access-Control-Request-Method": "GET" }, null],
    ["an injected failure", "GET", "/api/me", {}, 503],
  ])("keeps the connection and tells the client to drop it long before the hub does, on %s", async (_name, method, path, headers, fault) => {
    if (fault) expect((await hub.call("POST", "/__test/faults", { body: { method, path, status: fault, times: 1 } })).status).toBeLessThan(300);
    const answer = await fetch(`${hub.url}${path}`, { method, headers: { Accept: "application/json", ...headers } });
    await answer.arrayBuffer();
    if (fault) expect(answer.status).toBe(fault);
    expect(answer.headers.get("connection")).toBe("keep-alive");
    const announced = /^timeout=(\d+)$/.exec(answer.headers.get("keep-alive") ?? "");
    expect(announced, `keep-alive: ${answer.headers.get("keep-alive")}`).not.toBeNull();
    expect(Number(announced![1])).toBe(keepAliveHintSeconds);
    expect(Number(announced![1]) * 1000 * 5).toBeLessThanOrEqual(hub.server.keepAliveTimeout);
  });
});

describe("cross-origin calls from the page", () => {
  it("answers a preflight for a signed JSON call, and lets the page read retry-after", async () => {
    const preflight = await fetch(`${hub.url}/api/me/settings`, {
      method: "OPTIONS",
      headers: { Origin: "vantle://localhost", "Access-Control-Request-Method": "PUT", "Access-Control-Request-Headers": "authorization, content-type" },
    });
    expect(preflight.status).toBe(204);
    expect(preflight.headers.get("access-control-allow-origin")).toBe("*");
    expect(preflight.headers.get("access-control-allow-headers")).toMatch(/Authorization/);
    expect(preflight.headers.get("access-control-allow-methods")).toMatch(/PUT/);
    const answer = await hub.call("GET", "/api/me");
    expect(answer.headers.get("access-control-allow-origin")).toBe("*");
    expect(answer.headers.get("access-control-expose-headers")).toBe("retry-after");
  });
});
