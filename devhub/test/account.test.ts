// Accounts over real HTTP: registration, sign-in, tokens, codes, settings, devices, deletion.
import { describe, expect, it } from "vitest";
import { hubForFile, testHub } from "./helpers.ts";

const hub = await hubForFile();

const lastCode = async (kind: string) => {
  const mail = (await hub.call("GET", "/__test/mail")).body.data as { kind: string; code?: string }[];
  return mail.filter((m) => m.kind === kind).at(-1)?.code as string;
};

describe("registration and sign-in", () => {
  it("registers, answers a token and the user with default settings, and that token reads me", async () => {
    const { token, user } = await hub.register();
    expect(token).toMatch(/^\S{20,}$/);
    expect(user).toMatchObject({ name: "Ada", email: "ada@example.com", email_verified_at: null });
    const me = await hub.call("GET", "/api/me", { token });
    expect(me.status).toBe(200);
    expect(me.body.user.settings).toMatchObject({ default_mode: "pomodoro", work_minutes: 25, currency: "GBP", move_to_doing: true });
  });

  it("never stores the password or the token in the clear", async () => {
    const { token } = await hub.register("ada@example.com", "correct horse");
    const users = hub.hub.db.prepare("SELECT password_hash FROM users").all() as { password_hash: string }[];
    const tokens = hub.hub.db.prepare("SELECT token_hash FROM tokens").all() as { token_hash: string }[];
    expect(users[0].password_hash).not.toContain("correct horse");
    expect(users[0].password_hash).toMatch(/^scrypt\$1024\$/);
    expect(tokens.map((t) => t.token_hash)).not.toContain(token);
  });

  it.each([
    ["a missing name", { name: " ", email: "x@y.co", password: "longenough" }, "name"],
    ["a bad email", { name: "X", email: "nope", password: "longenough" }, "email"],
    ["a short password", { name: "X", email: "x@y.co", password: "short" }, "password"],
  ])("refuses %s with a 422 naming the field", async (_name, body, field) => {
    const answer = await hub.call("POST", "/api/auth/register", { body: { ...body, device_name: "D" } });
    expect(answer.status).toBe(422);
    expect(answer.body.errors[field][0]).toEqual(expect.any(String));
    expect(answer.body.message).toBe(answer.body.errors[field][0]);
  });

  it("refuses a second account for the same address, whatever its case", async () => {
    await hub.register("ada@example.com");
    const answer = await hub.call("POST", "/api/auth/register", {
      body: { name: "Ada", email: "ADA@example.com", password: "longenough", device_name: "D" },
    });
    expect(answer.status).toBe(422);
    expect(answer.body.errors.email).toEqual(["That email is already taken."]);
  });

  it("signs in with the right password and refuses the wrong one under email", async () => {
    await hub.register("ada@example.com", "correct horse");
    const good = await hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "correct horse", device_name: "D" } });
    expect(good.status).toBe(200);
    expect(good.body.user.email).toBe("ada@example.com");
    const bad = await hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "wrong", device_name: "D" } });
    expect(bad.status).toBe(422);
    expect(bad.body.errors.email).toEqual(["These credentials do not match our records."]);
  });

  it("locks out repeated failed sign-ins with 429 and retry-after, until the window passes", async () => {
    await hub.register();
    await hub.call("PUT", "/__test/clock", { body: { now: 1_000_000 } });
    const attempt = () => hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "wrong", device_name: "D" } });
    for (let i = 0; i < 5; i++) expect((await attempt()).status).toBe(422);
    const locked = await attempt();
    expect(locked.status).toBe(429);
    expect(locked.headers.get("retry-after")).toBe("60");
    await hub.call("PUT", "/__test/clock", { body: { advance_ms: 61_000 } });
    expect((await attempt()).status).toBe(422);
  });

  it.each([
    ["closed", {}, 403],
    ["invite", { invite_code: "wrong" }, 422],
    ["invite", { invite_code: "abcde-fghij-klmno-pqrst" }, 201],
  ] as const)("in %s mode answers %o with %i", async (mode, extra, status) => {
    const other = await testHub({ registration: mode, inviteCodes: ["ABCDE-FGHIJ-KLMNO-PQRST"] });
    try {
      expect((await other.call("GET", "/api/auth/registration")).body).toEqual({ mode });
      const answer = await other.call("POST", "/api/auth/register", {
        body: { name: "A", email: "a@b.co", password: "longenough", device_name: "D", ...extra },
      });
      expect(answer.status).toBe(status);
    } finally {
      await other.close();
    }
  });
});

describe("bearer tokens", () => {
  it.each([
    ["no token", null],
    ["an unknown token", "not-a-real-token"],
  ])("refuses %s with 401", async (_name, token) => {
    const answer = await hub.call("GET", "/api/me", { token });
    expect(answer.status).toBe(401);
    expect(answer.body).toEqual({ message: "Unauthenticated." });
  });

  it("revokes the token on logout", async () => {
    const { token } = await hub.register();
    expect((await hub.call("POST", "/api/auth/logout", { token })).status).toBe(204);
    expect((await hub.call("GET", "/api/me", { token })).status).toBe(401);
  });

  it("lists devices with the current one marked and signs out the others", async () => {
    const { token } = await hub.register("ada@example.com", "correct horse");
    const other = (await hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "correct horse", device_name: "Phone" } })).body
      .token;
    const devices = (await hub.call("GET", "/api/me/devices", { token })).body.data;
    expect(devices.map((d: { name: string; current: boolean }) => [d.name, d.current]).sort()).toEqual([
      ["Phone", false],
      ["Test laptop", true],
    ]);
    expect((await hub.call("DELETE", "/api/me/devices", { token })).status).toBe(204);
    expect((await hub.call("GET", "/api/me", { token: other })).status).toBe(401);
    expect((await hub.call("GET", "/api/me", { token })).status).toBe(200);
  });

  it("answers 404 when signing out a device of someone else", async () => {
    const ada = await hub.register("ada@example.com");
    const bob = await hub.register("bob@example.com");
    const bobDevice = (await hub.call("GET", "/api/me/devices", { token: bob.token })).body.data[0].id;
    expect((await hub.call("DELETE", `/api/me/devices/${bobDevice}`, { token: ada.token })).status).toBe(404);
    expect((await hub.call("GET", "/api/me", { token: bob.token })).status).toBe(200);
  });
});

describe("codes", () => {
  it("confirms the e-mail with the mailed code and refuses a wrong one", async () => {
    const { token } = await hub.register();
    const code = await lastCode("verify");
    const wrong = code === "000000" ? "111111" : "000000";
    const bad = await hub.call("POST", "/api/auth/verify", { token, body: { code: wrong } });
    expect(bad.status).toBe(422);
    expect(bad.body.errors.code).toEqual(["That code is wrong or has expired."]);
    const good = await hub.call("POST", "/api/auth/verify", { token, body: { code } });
    expect(good.body.user.email_verified_at).toEqual(expect.any(String));
  });

  it("refuses an expired code", async () => {
    const { token } = await hub.register();
    const code = await lastCode("verify");
    await hub.call("PUT", "/__test/clock", { body: { advance_ms: 16 * 60 * 1000 } });
    expect((await hub.call("POST", "/api/auth/verify", { token, body: { code } })).status).toBe(422);
  });

  it("resets a forgotten password with the mailed code, signing out every other device", async () => {
    const { token } = await hub.register("ada@example.com", "correct horse");
    expect((await hub.call("POST", "/api/auth/forgot", { body: { email: "ada@example.com" } })).status).toBe(204);
    const code = await lastCode("reset");
    const reset = await hub.call("POST", "/api/auth/reset", {
      body: { email: "ada@example.com", code, password: "new password", device_name: "D" },
    });
    expect(reset.status).toBe(200);
    expect((await hub.call("GET", "/api/me", { token })).status).toBe(401);
    expect((await hub.call("GET", "/api/me", { token: reset.body.token })).status).toBe(200);
    const login = await hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "new password", device_name: "D" } });
    expect(login.status).toBe(200);
  });

  it("answers forgot the same for an address without an account", async () => {
    expect((await hub.call("POST", "/api/auth/forgot", { body: { email: "nobody@example.com" } })).status).toBe(204);
    expect(await lastCode("reset")).toBeUndefined();
  });

  it("changes the e-mail only once the code sent to the new address comes back", async () => {
    const { token } = await hub.register("ada@example.com", "correct horse");
    const wrongPassword = await hub.call("PUT", "/api/me/email", { token, body: { email: "new@example.com", current_password: "nope" } });
    expect(wrongPassword.status).toBe(422);
    expect(wrongPassword.body.errors.current_password).toBeDefined();
    await hub.call("PUT", "/api/me/email", { token, body: { email: "new@example.com", current_password: "correct horse" } });
    expect((await hub.call("GET", "/api/me", { token })).body.user.email).toBe("ada@example.com");
    const confirmed = await hub.call("POST", "/api/me/email/confirm", { token, body: { code: await lastCode("email") } });
    expect(confirmed.body.user.email).toBe("new@example.com");
  });
});

describe("settings and account", () => {
  it("merges a settings patch over the stored settings and the defaults", async () => {
    const { token } = await hub.register();
    await hub.call("PUT", "/api/me/settings", { token, body: { timezone: "Europe/London", work_minutes: 50 } });
    const answer = await hub.call("PUT", "/api/me/settings", { token, body: { blocks: false, default_mode: "open" } });
    expect(answer.body.settings).toMatchObject({
      timezone: "Europe/London",
      work_minutes: 50,
      blocks: false,
      default_mode: "open",
      short_break_minutes: 5,
      interruption_reasons: ["Call", "Slack", "Client", "Coffee"],
    });
  });

  it("changes the password, keeping this device and signing out the others", async () => {
    const { token } = await hub.register("ada@example.com", "correct horse");
    const other = (await hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "correct horse", device_name: "P" } })).body.token;
    expect((await hub.call("PUT", "/api/me/password", { token, body: { current_password: "correct horse", password: "battery staple" } })).status).toBe(204);
    expect((await hub.call("GET", "/api/me", { token })).status).toBe(200);
    expect((await hub.call("GET", "/api/me", { token: other })).status).toBe(401);
  });

  it("deletes the account only with the password and DELETE in the body", async () => {
    const { token } = await hub.register("ada@example.com", "correct horse");
    const unconfirmed = await hub.call("DELETE", "/api/me", { token, body: { current_password: "correct horse", confirm: "delete" } });
    expect(unconfirmed.status).toBe(422);
    expect(unconfirmed.body.errors.confirm).toBeDefined();
    expect((await hub.call("DELETE", "/api/me", { token, body: { current_password: "correct horse", confirm: "DELETE" } })).status).toBe(204);
    expect((await hub.call("GET", "/api/me", { token })).status).toBe(401);
    const login = await hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "correct horse", device_name: "D" } });
    expect(login.status).toBe(422);
  });
});

describe("unconfirmed e-mail", () => {
  it("refuses work with 403 email_unverified but still answers me, until confirmed", async () => {
    const strict = await testHub({ requireVerified: true });
    try {
      const { token } = await strict.register();
      const refused = await strict.call("GET", "/api/workspaces", { token });
      expect(refused.status).toBe(403);
      expect(refused.body.code).toBe("email_unverified");
      expect((await strict.call("GET", "/api/me", { token })).status).toBe(200);
      const code = (await strict.call("GET", "/__test/mail")).body.data.at(-1).code;
      await strict.call("POST", "/api/auth/verify", { token, body: { code } });
      expect((await strict.call("GET", "/api/workspaces", { token })).status).toBe(200);
    } finally {
      await strict.close();
    }
  });
});
