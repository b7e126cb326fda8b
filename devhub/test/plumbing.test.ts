// The server's plumbing over real HTTP: decoded path segments, nested queries, bodies on DELETE,
// multipart forms, 404 and 405.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { json } from "../src/core/http.ts";
import { parseQuery } from "../src/core/http.ts";
import type { Router } from "../src/core/router.ts";
import { keepAliveHintSeconds } from "../src/server.ts";
import { testHub } from "./helpers.ts";

function formFields(form: FormData): Record<string, string> {
  const out: Record<string, string> = {};
  form.forEach((value, key) => (out[key] = typeof value === "string" ? value : (value as File).name));
  return out;
}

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
      { boards: [{ connection_id: "1", board_id: "b:1" }, { connection_id: "2", board_id: "x" }] },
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
