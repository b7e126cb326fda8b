// Connections over real HTTP: token connect against the simulated service, browser sign-in with its
// consent page, test, remove, call figures, and a board's own timer lengths.
import { describe, expect, it } from "vitest";
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();

async function signedIn(email = "ada@example.com") {
  const { token, user } = await hub.register(email);
  return { token, userId: user.id };
}
const connect = (token: string, body: unknown) => hub.call("POST", "/api/connections", { token, body });

describe("connecting by token", () => {
  it("connects ClickUp, whose simulated account's lists and tasks read through the usual routes", async () => {
    const { token } = await signedIn();
    const made = await connect(token, { provider: "clickup", name: "  Agency ClickUp ", credentials: { token: "pk_12345678" } });
    expect(made.status).toBe(201);
    expect(made.body.data).toMatchObject({ provider: "clickup", name: "Agency ClickUp", kinds: ["tasks"], status: "ok", last_error: null });
    const boards = (await hub.call("GET", "/api/boards", { token })).body.data.filter((b: { connection_id: string }) => b.connection_id === made.body.data.id);
    expect(boards.map((b: { name: string }) => b.name)).toEqual(["Website", "Marketing", "Support"]);
    const tasks = await hub.call("GET", `/api/connections/${made.body.data.id}/boards/${encodeURIComponent(boards[0].id)}/tasks`, { token });
    expect(tasks.body.data.map((t: { title: string }) => t.title)).toEqual(["Fix the contact form", "New pricing page", "Compress hero images"]);
  });

  it("names the connection after the provider when no name is given, and keeps no credential in the clear", async () => {
    const { token } = await signedIn();
    const made = await connect(token, { provider: "github", credentials: { token: "ghp_secret_value" } });
    expect(made.body.data.name).toBe("GitHub");
    const row = hub.hub.db.prepare("SELECT credentials FROM connections WHERE id = ?").get(Number(made.body.data.id)) as { credentials: string };
    expect(row.credentials).not.toContain("ghp_secret_value");
    expect(JSON.stringify(made.body)).not.toContain("ghp_secret_value");
    const list = await hub.call("GET", "/api/connections", { token });
    expect(JSON.stringify(list.body)).not.toContain("ghp_secret_value");
  });

  it("connects a billing provider with its clients", async () => {
    const { token } = await signedIn();
    const made = await connect(token, { provider: "invoiceninja", credentials: { url: "https://ninja.example.com", token: "ninja-token-1" } });
    expect(made.body.data).toMatchObject({ provider: "invoiceninja", kinds: ["billing"] });
    const clients = await hub.call("GET", `/api/connections/${made.body.data.id}/clients`, { token });
    expect(clients.body.data.length).toBeGreaterThan(0);
  });

  it.each([
    [
      "a token the service refuses",
      { provider: "clickup", credentials: { token: "bad-token-1" } },
      "credentials.token",
      "ClickUp didn’t accept this personal api token.",
    ],
    ["a missing required field", { provider: "trello", credentials: { token: "trello-token" } }, "credentials.key", "API key is required."],
    [
      "an address of another scheme",
      { provider: "paymenter", credentials: { url: "ftp://x.example.com", token: "paymenter-1" } },
      "credentials.url",
      "Give the address as http(s)://…",
    ],
    [
      "an address with user info",
      { provider: "paymenter", credentials: { url: "https://me:pw@x.example.com", token: "paymenter-1" } },
      "credentials.url",
      "Give the address as http(s)://…",
    ],
    ["credentials over 4 KB", { provider: "clickup", credentials: { token: "x".repeat(4100) } }, "credentials", "Those credentials are longer than 4 KB."],
    [
      "a name over 80 characters",
      { provider: "clickup", name: "n".repeat(81), credentials: { token: "pk_12345678" } },
      "name",
      "Names are at most 80 characters.",
    ],
  ])("refuses %s with a 422 and stores nothing", async (_name, body, key, message) => {
    const { token } = await signedIn();
    const before = (await hub.call("GET", "/api/connections", { token })).body.data.length;
    const answer = await connect(token, body);
    expect(answer.status).toBe(422);
    expect(answer.body.errors[key]).toEqual([message]);
    expect((await hub.call("GET", "/api/connections", { token })).body.data.length).toBe(before);
  });

  it.each([
    ["an unknown provider", "asana"],
    ["the native provider", "native"],
  ])("answers 404 for %s", async (_name, provider) => {
    const { token } = await signedIn();
    expect((await connect(token, { provider, credentials: { token: "whatever-123" } })).status).toBe(404);
  });
});

describe("test, remove and call figures", () => {
  it("a test keeps the service's answer as the connection's status", async () => {
    const { token } = await signedIn();
    const id = (await connect(token, { provider: "clickup", credentials: { token: "pk_12345678" } })).body.data.id;
    await hub.call("PUT", `/__test/connections/${id}/service`, { body: { down: "Token revoked in ClickUp." } });
    expect((await hub.call("POST", `/api/connections/${id}/test`, { token })).body).toEqual({ ok: false, message: "Token revoked in ClickUp." });
    const broken = (await hub.call("GET", "/api/connections", { token })).body.data.find((c: { id: string }) => c.id === id);
    expect(broken).toMatchObject({ status: "error", last_error: "Token revoked in ClickUp." });
    await hub.call("PUT", `/__test/connections/${id}/service`, { body: { down: null } });
    expect((await hub.call("POST", `/api/connections/${id}/test`, { token })).body).toEqual({ ok: true, message: null });
    const mended = (await hub.call("GET", "/api/connections", { token })).body.data.find((c: { id: string }) => c.id === id);
    expect(mended).toMatchObject({ status: "ok", last_error: null });
  });

  it("counts the calls to the service on the hub clock", async () => {
    const { token } = await signedIn();
    const start = Date.UTC(2026, 0, 5, 9, 0, 0);
    await hub.call("PUT", "/__test/clock", { body: { now: start } });
    const id = (await connect(token, { provider: "clickup", credentials: { token: "pk_12345678" } })).body.data.id;
    await hub.call("PUT", "/__test/clock", { body: { now: start + 10 * 60_000 } });
    await hub.call("POST", `/api/connections/${id}/test`, { token });
    await hub.call("POST", `/api/connections/${id}/test`, { token });
    const calls = (await hub.call("GET", "/api/connections", { token })).body.data.find((c: { id: string }) => c.id === id).calls;
    expect(calls).toEqual({
      last_minute: 2,
      last_hour: 4,
      peak_minute: 2,
      top: [
        { kind: "verify", calls: 3 },
        { kind: "boards", calls: 1 },
      ],
    });
    await hub.call("PUT", "/__test/clock", { body: { now: start + 3 * 3_600_000 } });
    const later = (await hub.call("GET", "/api/connections", { token })).body.data.find((c: { id: string }) => c.id === id).calls;
    expect(later).toEqual({ last_minute: 0, last_hour: 0, peak_minute: 0, top: [] });
  });

  it("removes a connection with its boards, but never the user's own Vantle one or another user's", async () => {
    const { token } = await signedIn();
    const other = await signedIn("bo@example.com");
    const id = (await connect(token, { provider: "trello", credentials: { key: "trello-key-1", token: "trello-token" } })).body.data.id;
    expect((await hub.call("DELETE", `/api/connections/${id}`, { token: other.token })).status).toBe(404);
    expect((await hub.call("DELETE", `/api/connections/${id}`, { token })).status).toBe(204);
    const boards = (await hub.call("GET", "/api/boards", { token })).body.data;
    expect(boards.filter((b: { connection_id: string }) => b.connection_id === id)).toEqual([]);
    const native = (await hub.call("GET", "/api/connections", { token })).body.data.find((c: { provider: string }) => c.provider === "native");
    expect((await hub.call("DELETE", `/api/connections/${native.id}`, { token })).status).toBe(403);
  });
});

describe("browser sign-in", () => {
  const consentKey = (url: string) => new URL(url).pathname.split("/").pop()!;
  const decide = async (url: string, decision: "allow" | "deny") => {
    const form = new FormData();
    form.set("decision", decision);
    return fetch(url, { method: "POST", body: form });
  };

  it("an allowed sign-in connects, answers done once, and the ticket is then spent", async () => {
    const { token } = await signedIn();
    const started = (await hub.call("POST", "/api/connect/clickup", { token })).body;
    expect(started.url).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/connect\/consent\//);
    expect(consentKey(started.url)).not.toBe(started.ticket);
    expect((await hub.call("GET", `/api/connect/clickup/${started.ticket}`, { token })).body).toEqual({ state: "pending", message: null });
    const page = await fetch(started.url);
    expect(page.headers.get("content-type")).toContain("text/html");
    expect(await page.text()).toContain("Allow");
    expect((await decide(started.url, "allow")).status).toBe(200);
    expect((await hub.call("GET", `/api/connect/clickup/${started.ticket}`, { token })).body).toEqual({ state: "done", message: null });
    expect((await hub.call("GET", `/api/connect/clickup/${started.ticket}`, { token })).status).toBe(404);
    const connections = (await hub.call("GET", "/api/connections", { token })).body.data;
    expect(connections.map((c: { provider: string }) => c.provider)).toContain("clickup");
    expect((await decide(started.url, "allow")).status).toBe(404);
  });

  it("a denied sign-in fails with a message and connects nothing", async () => {
    const { token } = await signedIn();
    const started = (await hub.call("POST", "/api/connect/github", { token })).body;
    await decide(started.url, "deny");
    expect((await hub.call("GET", `/api/connect/github/${started.ticket}`, { token })).body).toEqual({
      state: "failed",
      message: "You didn’t allow Vantle to use GitHub.",
    });
    expect((await hub.call("GET", "/api/connections", { token })).body.data.map((c: { provider: string }) => c.provider)).toEqual(["native"]);
  });

  it.each([
    [
      "another user's ticket",
      async (t: { ticket: string }) => (await hub.call("GET", `/api/connect/clickup/${t.ticket}`, { token: (await signedIn("bo@example.com")).token })).status,
    ],
    [
      "a made-up ticket",
      async () =>
        (
          await hub.call("GET", "/api/connect/clickup/nope", {
            token: (await hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "correct horse", device_name: "D" } })).body.token,
          })
        ).status,
    ],
    [
      "an expired ticket",
      async (t: { ticket: string; token: string }) => {
        await hub.call("PUT", "/__test/clock", { body: { now: Date.now() + 11 * 60_000 } });
        return (await hub.call("GET", `/api/connect/clickup/${t.ticket}`, { token: t.token })).status;
      },
    ],
  ])("answers 404 for %s", async (_name, ask) => {
    const { token } = await signedIn();
    const started = (await hub.call("POST", "/api/connect/clickup", { token })).body;
    expect(await ask({ ...started, token })).toBe(404);
  });

  it.each([
    ["an unknown provider", "asana"],
    ["a provider without browser sign-in", "trello"],
  ])("answers 404 to start %s", async (_name, provider) => {
    const { token } = await signedIn();
    expect((await hub.call("POST", `/api/connect/${provider}`, { token })).status).toBe(404);
  });
});

describe("a board's own timer lengths", () => {
  async function nativeBoard(token: string) {
    const native = (await hub.call("GET", "/api/connections", { token })).body.data.find((c: { provider: string }) => c.provider === "native");
    const board = (await hub.call("POST", `/api/connections/${native.id}/boards`, { token, body: { name: "Site" } })).body.data;
    return `/api/connections/${native.id}/boards/${board.id}/rhythm`;
  }

  it("keeps lengths within each one's bounds and answers the rhythm", async () => {
    const { token } = await signedIn();
    const path = await nativeBoard(token);
    const answer = await hub.call("PUT", path, { token, body: { work_minutes: 50, short_break_minutes: null, long_break_minutes: 20, long_break_every: 0 } });
    expect(answer.body.data).toEqual({ work_minutes: 50, short_break_minutes: null, long_break_minutes: 20, long_break_every: 0 });
  });

  it.each([
    ["13 blocks to a long break", { long_break_every: 13 }, "long_break_every"],
    ["a block of 4 minutes", { work_minutes: 4 }, "work_minutes"],
    ["a short break of 61", { short_break_minutes: 61 }, "short_break_minutes"],
  ])("refuses %s", async (_name, body, key) => {
    const { token } = await signedIn();
    const answer = await hub.call("PUT", await nativeBoard(token), { token, body });
    expect(answer.status).toBe(422);
    expect(Object.keys(answer.body.errors)).toEqual([key]);
  });
});

describe("a provider board in a team space", () => {
  it("is the space's once added, and only those the space lets add boards may take it out", async () => {
    const ada = await signedIn();
    const bo = await signedIn("bo@example.com");
    const cy = await signedIn("cy@example.com");
    const space = (await hub.call("POST", "/api/workspaces", { token: ada.token, body: { name: "Studio" } })).body.data;
    const join = hub.hub.db.prepare("INSERT INTO workspace_members (workspace_id, user_id, role) VALUES (?, ?, ?)");
    join.run(space.id, bo.userId, "manager");
    join.run(space.id, cy.userId, "member");
    await hub.call("PATCH", `/api/workspaces/${space.id}`, { token: ada.token, body: { board_makers: "managers" } });
    const id = (await connect(ada.token, { provider: "clickup", credentials: { token: "pk_12345678" } })).body.data.id;
    const board = (await hub.call("GET", "/api/boards", { token: ada.token })).body.data.find((b: { connection_id: string }) => b.connection_id === id);
    const share = `/api/connections/${id}/boards/${encodeURIComponent(board.id)}/share`;
    const added = await hub.call("PUT", share, { token: ada.token, body: { workspace_id: space.id } });
    expect(added.body.data.shared).toMatchObject({ workspace_id: space.id, space_owned: true, mine: true });
    const seenByBo = (await hub.call("GET", "/api/boards", { token: bo.token })).body.data.find((b: { id: string }) => b.id === board.id);
    expect(seenByBo.shared).toMatchObject({ space_owned: true, mine: false, owner_name: "Ada" });

    expect((await hub.call("PUT", share, { token: cy.token, body: { workspace_id: null } })).status).toBe(403);
    expect((await hub.call("PUT", share, { token: bo.token, body: { workspace_id: null } })).status).toBe(200);
    expect((await hub.call("GET", "/api/boards", { token: ada.token })).body.data.find((b: { id: string }) => b.id === board.id).shared).toBeNull();
  });
});
