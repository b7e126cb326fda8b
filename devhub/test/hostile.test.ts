// Hostile keys in queries and bodies, over real HTTP. Each case runs on a fresh hub, and the read
// after it must be unaffected: no header nobody set, no caller made up from nowhere, 401 without a
// token. The hub runs in this process, so a key that reached Object.prototype would show here too.
import { afterEach, describe, expect, it } from "vitest";
import { testHub, type TestHub } from "./helpers.ts";

const prototypeKeys = () => Object.getOwnPropertyNames(Object.prototype).sort();
const cleanPrototype = prototypeKeys();

afterEach(() => {
  // A failing case must not poison the cases after it.
  for (const key of prototypeKeys()) {
    if (!cleanPrototype.includes(key)) delete (Object.prototype as Record<string, unknown>)[key];
  }
});

type Hostile = {
  name: string;
  method: string;
  path: string;
  /** Raw JSON text: an object literal would swallow a "__proto__" key before it was sent. */
  body?: string;
  signedIn?: boolean;
  status: number;
};

// T stands for the signed-in user's token; a key that planted it would sign in every caller.
const cases: Hostile[] = [
  { name: "bracketed __proto__ headers in a query", method: "GET", path: "/api/auth/registration?__proto__[headers][x-polluted]=1", status: 422 },
  { name: "bracketed __proto__ authorization in a query", method: "GET", path: "/api/auth/registration?__proto__[authorization]=Bearer%20T", status: 422 },
  { name: "percent-encoded brackets and name", method: "GET", path: "/api/auth/registration?%5F%5Fproto%5F%5F%5Bheaders%5D%5Bx-polluted%5D=1", status: 422 },
  { name: "__proto__ nested under another key", method: "GET", path: "/api/auth/registration?a[__proto__][authorization]=Bearer%20T", status: 422 },
  { name: "__proto__ inside an array entry", method: "GET", path: "/api/auth/registration?boards[0][__proto__][headers][x-polluted]=1", status: 422 },
  { name: "dotted __proto__ in a query", method: "GET", path: "/api/auth/registration?__proto__.headers.x-polluted=1", status: 422 },
  { name: "dotted __proto__ inside brackets", method: "GET", path: "/api/auth/registration?a[__proto__.authorization]=Bearer%20T", status: 422 },
  { name: "a list position far past any list", method: "GET", path: "/api/auth/registration?a[99999999][x]=1", status: 422 },
  {
    name: "constructor.prototype bracketed in a query",
    method: "GET",
    path: "/api/auth/registration?constructor[prototype][authorization]=Bearer%20T",
    status: 200,
  },
  {
    name: "constructor.prototype nested in a query",
    method: "GET",
    path: "/api/auth/registration?a[constructor][prototype][headers][x-polluted]=1",
    status: 200,
  },
  {
    name: "__proto__ at the top of a body",
    method: "POST",
    path: "/api/auth/login",
    body: '{"__proto__":{"authorization":"Bearer T"},"email":"a@b.c","password":"x"}',
    status: 422,
  },
  {
    name: "__proto__ deep in a body",
    method: "POST",
    path: "/api/auth/login",
    body: '{"email":"a@b.c","password":"x","x":[{"y":{"__proto__":{"headers":{"x-polluted":"1"}}}}]}',
    status: 422,
  },
  {
    name: "__proto__ in a settings write",
    method: "PUT",
    path: "/api/me/settings",
    body: '{"__proto__":{"headers":{"x-polluted":"1"}}}',
    signedIn: true,
    status: 422,
  },
  {
    name: "constructor.prototype in a settings write",
    method: "PUT",
    path: "/api/me/settings",
    body: '{"constructor":{"prototype":{"authorization":"Bearer T"}}}',
    signedIn: true,
    status: 200,
  },
  {
    name: "toString and valueOf in a settings write",
    method: "PUT",
    path: "/api/me/settings",
    body: '{"toString":1,"valueOf":{"headers":{"x-polluted":"1"}}}',
    signedIn: true,
    status: 200,
  },
];

async function send(hub: TestHub, c: Hostile, token: string) {
  const headers: Record<string, string> = { Accept: "application/json" };
  if (c.body !== undefined) headers["Content-Type"] = "application/json";
  if (c.signedIn) headers.Authorization = `Bearer ${token}`;
  const path = c.path.replace("Bearer%20T", `Bearer%20${token}`);
  const body = c.body?.replace("Bearer T", `Bearer ${token}`);
  const response = await fetch(hub.url + path, { method: c.method, headers, body });
  return { status: response.status, body: (await response.json()) as { message?: string; errors?: Record<string, string[]> } };
}

describe("hostile keys reach no prototype", { timeout: 30_000 }, () => {
  it.each(cases)("$name", async (c) => {
    const hub = await testHub();
    try {
      const { token } = await hub.register();
      const answer = await send(hub, c, token);
      expect(answer.status).toBe(c.status);
      if (c.status === 422) {
        expect(answer.body.message).toMatch(/__proto__|99999999/);
        expect(Object.keys(answer.body.errors ?? {})).toHaveLength(1);
      }

      expect(prototypeKeys()).toEqual(cleanPrototype);
      // The reads after it: no planted header, no caller without a token, the real caller intact.
      const open = await hub.call("GET", "/api/auth/registration");
      expect(open.headers.get("x-polluted")).toBeNull();
      const anonymous = await hub.call("GET", "/api/me");
      expect(anonymous.status).toBe(401);
      expect(anonymous.headers.get("x-polluted")).toBeNull();
      const me = await hub.call("GET", "/api/me", { token });
      expect(me.status).toBe(200);
      expect(me.body.user.settings.work_minutes).toEqual(expect.any(Number));
    } finally {
      await hub.close();
    }
  });

  it("keeps constructor and toString as plain settings keys, read back as sent", async () => {
    const hub = await testHub();
    try {
      const { token } = await hub.register();
      const body = '{"constructor":{"prototype":{"a":1}},"toString":"x"}';
      const put = await fetch(`${hub.url}/api/me/settings`, {
        method: "PUT",
        headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
        body,
      });
      expect(put.status).toBe(200);
      const me = await hub.call("GET", "/api/me", { token });
      expect(me.body.user.settings.constructor).toEqual({ prototype: { a: 1 } });
      expect(me.body.user.settings.toString).toBe("x");
    } finally {
      await hub.close();
    }
  });

  it("reads a query's and a body's records inheriting nothing but their text form", async () => {
    const { parseQuery, parseJsonBody } = await import("../src/core/http.ts");
    type Tree = { [key: string]: Tree };
    const query = parseQuery(new URLSearchParams("boards[0][board_id]=x&a[b]=1&toString=own")) as Tree;
    const body = parseJsonBody('{"a":{"b":[{"c":1}]},"constructor":"own"}') as Tree;
    for (const record of [query, query.boards[0], query.a, body, body.a, body.a.b[0]] as Record<string, unknown>[]) {
      const inherited = Object.getPrototypeOf(record);
      expect(Object.getOwnPropertyNames(inherited)).toEqual(["toString"]);
      expect(Object.getPrototypeOf(inherited)).toBeNull();
      for (const name of ["hasOwnProperty", "valueOf", "__defineGetter__", "isPrototypeOf"]) expect(record[name]).toBeUndefined();
    }
    expect((query.a as Record<string, unknown>).constructor).toBeUndefined();
    expect(String(query.a)).toBe("[object Object]");
    expect(query.toString).toBe("own");
    expect(body.constructor).toBe("own");
    // A record's own keys shadow the inherited text form; nothing reaches the shared prototype.
    (body.a as { toString: unknown }).toString = "mine";
    expect(String(body.a.b[0])).toBe("[object Object]");
    expect(Object.isExtensible(Object.getPrototypeOf(body))).toBe(false);
  });

  it("answers an object where a text belongs as a validation failure, not a crash", async () => {
    const hub = await testHub();
    try {
      const { token } = await hub.register();
      const connection = (await hub.call("GET", "/api/connections", { token })).body.data[0].id as string;
      const board = (await hub.call("POST", `/api/connections/${connection}/boards`, { token, body: { name: "Work" } })).body.data;
      const answer = await hub.call("PUT", `/api/connections/${connection}/boards/${encodeURIComponent(board.id)}/labels`, {
        token,
        body: { name: "ops", color: { red: 1 } },
      });
      expect(answer.status).toBe(422);
    } finally {
      await hub.close();
    }
  });
});

describe("deep bodies", { timeout: 30_000 }, () => {
  it.each([
    ["an object nested 10,000 deep", `${'{"a":'.repeat(10_000)}1${"}".repeat(10_000)}`],
    ["an array nested 33 deep", `{"a":${"[".repeat(33)}${"]".repeat(33)}}`],
  ])("refuses %s with 400 before parsing it, and the hub answers on", async (_name, body) => {
    const hub = await testHub();
    try {
      const { token } = await hub.register();
      const put = await fetch(`${hub.url}/api/me/settings`, {
        method: "PUT",
        headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
        body,
      });
      expect(put.status).toBe(400);
      expect(((await put.json()) as { message: string }).message).toMatch(/deeper than 32/);
      expect((await hub.call("GET", "/api/me", { token })).status).toBe(200);
    } finally {
      await hub.close();
    }
  });

  it("counts brackets inside texts as text", async () => {
    const { jsonDepth } = await import("../src/core/http.ts");
    expect(jsonDepth('{"a":"[[[[{{{{\\"]]"}')).toBe(1);
    expect(jsonDepth('[{"a":[1,{"b":[]}]}]')).toBe(5);
  });
});

describe("settings caps", { timeout: 30_000 }, () => {
  const nested = (levels: number): unknown => (levels === 0 ? 1 : { a: nested(levels - 1) });
  const big = (kb: number) => "x".repeat(kb * 1024);

  type Case = { name: string; writes: Record<string, unknown>[]; statuses: number[]; kept: Record<string, unknown> };
  it.each<Case>([
    { name: "a setting nested 9 levels", writes: [{ deep: nested(9) }], statuses: [422], kept: {} },
    { name: "a setting nested 8 levels", writes: [{ deep: nested(8) }], statuses: [200], kept: { deep: nested(8) } },
    { name: "one 70 KB value", writes: [{ note: big(70) }], statuses: [413], kept: {} },
    { name: "two 40 KB keys, one write each", writes: [{ one: big(40) }, { two: big(40) }], statuses: [200, 413], kept: { one: big(40) } },
    { name: "a 40 KB key replaced by a 50 KB one", writes: [{ one: big(40) }, { one: big(50) }], statuses: [200, 200], kept: { one: big(50) } },
  ])("$name: answered $statuses, and the account reads back what was kept", async ({ writes, statuses, kept }) => {
    const hub = await testHub();
    try {
      const { token } = await hub.register();
      const answers = [];
      for (const body of writes) answers.push(await hub.call("PUT", "/api/me/settings", { token, body }));
      expect(answers.map((a) => a.status)).toEqual(statuses);
      for (const answer of answers.filter((a) => a.status === 422)) expect(Object.keys(answer.body.errors)).toEqual(["deep"]);
      for (const answer of answers.filter((a) => a.status === 413)) expect(answer.body.message).toMatch(/64 KB.*nothing was saved/);
      const me = await hub.call("GET", "/api/me", { token });
      expect(me.status).toBe(200);
      for (const key of ["deep", "note", "one", "two"]) expect(me.body.user.settings[key]).toEqual(kept[key]);
    } finally {
      await hub.close();
    }
  });
});

describe("long arguments", { timeout: 30_000 }, () => {
  // A key of a million characters, nearly all a write may carry: the refusal names it by its start.
  const long = `k${"x".repeat(1_000_000)}`;
  const cut = `k${"x".repeat(63)}…`;
  it.each([
    ["an entry change", (id: number) => [`PATCH`, `/api/sessions/${id}`, { [long]: 1 }] as const],
    ["a setting nested too deep", () => ["PUT", "/api/me/settings", { [long]: { a: { b: { c: { d: { e: { f: { g: { h: { i: 1 } } } } } } } } } }] as const],
  ])("are not repeated back in the refusal of %s", async (_name, request) => {
    const hub = await testHub();
    try {
      const { token } = await hub.register();
      const entry = (
        await hub.call("POST", "/__test/sessions", { token, body: { sessions: [{ started_at: Date.UTC(2026, 2, 2, 9), ended_at: Date.UTC(2026, 2, 2, 10) }] } })
      ).body.data.ids[0];
      const [method, path, body] = request(entry);
      const answer = await hub.call(method, path, { token, body });
      expect(answer.status).toBe(422);
      expect(Object.keys(answer.body.errors)).toEqual([cut]);
      expect(JSON.stringify(answer.body).length).toBeLessThan(1024);
    } finally {
      await hub.close();
    }
  });
});

describe("other client-grown fields", { timeout: 30_000 }, () => {
  it("caps an address at 254 characters, keeps a device name to its first 255, and a board's label colours to 64 KB", async () => {
    const hub = await testHub();
    try {
      const long = `${"a".repeat(250)}@example.com`;
      const refused = await hub.call("POST", "/api/auth/register", { body: { name: "Long", email: long, password: "long enough" } });
      expect(refused.status).toBe(422);
      expect(refused.body.errors.email).toEqual(["That email address is too long."]);

      await hub.register("ada@example.com", "correct horse");
      const signIn = await hub.call("POST", "/api/auth/login", {
        body: { email: "ada@example.com", password: "correct horse", device_name: "D".repeat(2000) },
      });
      expect(signIn.status).toBe(200);
      const devices = await hub.call("GET", "/api/me/devices", { token: signIn.body.token });
      expect(devices.body.data.find((d: { current: boolean }) => d.current).name).toBe("D".repeat(255));

      const token = signIn.body.token as string;
      const connection = (await hub.call("GET", "/api/connections", { token })).body.data[0].id as string;
      const board = (await hub.call("POST", `/api/connections/${connection}/boards`, { token, body: { name: "Work" } })).body.data;
      const labels = `/api/connections/${connection}/boards/${encodeURIComponent(board.id)}/labels`;
      const first = await hub.call("PUT", labels, { token, body: { name: "x".repeat(40 * 1024), color: "#112233" } });
      expect(first.status).toBe(200);
      const second = await hub.call("PUT", labels, { token, body: { name: "y".repeat(40 * 1024), color: "#445566" } });
      expect(second.status).toBe(413);
      const read = await hub.call("GET", labels, { token });
      expect(read.body.data.map((l: { color: string }) => l.color)).toEqual(["#112233"]);
    } finally {
      await hub.close();
    }
  });

  it("reads label colours by the label's own name, inherited names included", async () => {
    const hub = await testHub();
    try {
      const { token } = await hub.register();
      const connection = (await hub.call("GET", "/api/connections", { token })).body.data[0].id as string;
      const board = (await hub.call("POST", `/api/connections/${connection}/boards`, { token, body: { name: "Work" } })).body.data;
      const B = `/api/connections/${connection}/boards/${encodeURIComponent(board.id)}`;
      const task = await hub.call("POST", `${B}/tasks`, { token, body: { title: "T", column_id: "todo", labels: ["toString", "valueOf"] } });
      expect(task.status).toBe(201);
      for (const [name, color] of [
        ["__proto__", "#112233"],
        ["constructor", "#445566"],
        ["valueOf", "#778899"],
      ]) {
        expect((await hub.call("PUT", `${B}/labels`, { token, body: { name, color } })).status).toBe(200);
      }
      const labels = (await hub.call("GET", `${B}/labels`, { token })).body.data as { name: string; color: string | null }[];
      expect(Object.fromEntries(labels.map((l) => [l.name, l.color]))).toEqual(
        Object.fromEntries([
          ["toString", null],
          ["valueOf", "#778899"],
          ["__proto__", "#112233"],
          ["constructor", "#445566"],
        ]),
      );
    } finally {
      await hub.close();
    }
  });

  it("keeps the failure table of the rate limits bounded, dropping spent entries first", async () => {
    const { RateLimiter } = await import("../src/core/rateLimit.ts");
    const { Clock } = await import("../src/core/clock.ts");
    const clock = new Clock();
    clock.set(0);
    const limiter = new RateLimiter(clock, 5, 60_000);
    for (let i = 0; i < 5; i++) limiter.fail("locked");
    clock.set(30_000);
    for (let i = 0; i < RateLimiter.mostKeys + 500; i++) limiter.fail(`spray${i}`);
    // Still locked: the table dropped the oldest sprayed keys, not the lockout that is still running.
    expect(() => limiter.check("locked")).toThrow(/Too many attempts/);
    clock.set(95_000);
    for (let i = 0; i < 10; i++) limiter.fail(`late${i}`);
    expect(() => limiter.check("spray9999")).not.toThrow();
  });
});

describe("phones and their banners", { timeout: 30_000 }, () => {
  it("keeps a user's newest 20 phones and newest 1,000 banners", async () => {
    const { phonesPerUser, outboxPerUser, queuePush, pushOutbox } = await import("../src/accounts/notifications.ts");
    const hub = await testHub();
    try {
      const { token, user } = await hub.register();
      for (let i = 0; i < phonesPerUser + 5; i++) {
        expect((await hub.call("PUT", "/api/me/push-token", { token, body: { token: `phone-${i}` } })).status).toBeLessThan(300);
      }
      const kept = hub.hub.db.prepare("SELECT token FROM push_tokens WHERE user_id = ? ORDER BY id").all(user.id) as { token: string }[];
      expect(kept.map((k) => k.token)).toEqual(Array.from({ length: phonesPerUser }, (_, i) => `phone-${i + 5}`));

      for (let i = 0; i < outboxPerUser / phonesPerUser + 3; i++) queuePush(hub.hub, user.id, { kind: "test", title: `Banner ${i}` });
      const outbox = pushOutbox(hub.hub, user.id);
      expect(outbox).toHaveLength(outboxPerUser);
      expect(outbox.at(-1)!.title).toBe(`Banner ${outboxPerUser / phonesPerUser + 2}`);
    } finally {
      await hub.close();
    }
  });
});
