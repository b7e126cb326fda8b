// Password hashing and the per-client limits of registration and sign-in, over real HTTP on a fresh
// hub per case (the limits are the hub's own state).
import { describe, expect, it } from "vitest";
import { hashPassword, verifyPassword } from "../src/core/auth.ts";
import { testHub } from "./helpers.ts";

/** Whether the event loop turned at least once while `work` was awaited. */
async function loopTurnsDuring(work: () => Promise<unknown>): Promise<boolean> {
  let turned = false;
  setImmediate(() => {
    turned = true;
  });
  await work();
  return turned;
}

describe("password hashing", { timeout: 30_000 }, () => {
  it("runs off the request thread: the event loop keeps turning while a password hashes or is checked", async () => {
    const stored = await hashPassword("correct horse", 16384);
    expect(await loopTurnsDuring(() => hashPassword("correct horse", 16384))).toBe(true);
    expect(await loopTurnsDuring(() => verifyPassword("correct horse", stored))).toBe(true);
    expect(await verifyPassword("correct horse", stored)).toBe(true);
    expect(await verifyPassword("wrong horse", stored)).toBe(false);
  });
});

describe("a registration storm from one client", { timeout: 30_000 }, () => {
  it("makes the client's first 10 accounts, refuses the rest with 429, and answers a signed-in read while they hash", { timeout: 30_000 }, async () => {
    // Real-cost hashes, so the accounts being made take long enough to overlap the read.
    const hub = await testHub({ scryptCost: 16384 });
    try {
      const seeded = await hub.call("POST", "/__test/seed", { body: { users: [{ email: "reader@example.com", password: "correct horse" }] } });
      const token = seeded.body.users[0].token as string;
      const finished: string[] = [];
      let firstRefusal!: () => void;
      const refusedOnce = new Promise<void>((resolve) => (firstRefusal = resolve));
      const storm = Array.from({ length: 200 }, (_, i) =>
        hub
          .call("POST", "/api/auth/register", { body: { name: "Storm", email: `storm${i}@example.com`, password: "long enough", device_name: "D" } })
          .then((answer) => {
            finished.push(answer.status === 201 ? "made" : "refused");
            if (answer.status === 429) firstRefusal();
            return answer;
          }),
      );
      // Once one is refused the hub has taken in the first ten, which are hashing now.
      await refusedOnce;
      const me = await hub.call("GET", "/api/me", { token });
      finished.push("read");
      const answers = await Promise.all(storm);

      expect(me.status).toBe(200);
      expect(answers.filter((a) => a.status === 201)).toHaveLength(10);
      const refused = answers.filter((a) => a.status === 429);
      expect(refused).toHaveLength(190);
      expect(Number(refused[0].headers.get("retry-after"))).toBeGreaterThan(0);
      // The read did not queue behind the hashing: it came back before the last account was made.
      expect(finished.indexOf("read")).toBeLessThan(finished.lastIndexOf("made"));
      const count = hub.hub.db.prepare("SELECT COUNT(*) AS n FROM users").get() as { n: number };
      expect(count.n).toBe(11);
    } finally {
      await hub.close();
    }
  });

  it("answers two registrations of one address sent together with one account and one 422", async () => {
    const hub = await testHub();
    try {
      const body = { name: "Twin", email: "twin@example.com", password: "long enough", device_name: "D" };
      const answers = await Promise.all([0, 1].map(() => hub.call("POST", "/api/auth/register", { body })));
      expect(answers.map((a) => a.status).sort()).toEqual([201, 422]);
      expect(answers.find((a) => a.status === 422)!.body.errors.email).toEqual(["That email is already taken."]);
    } finally {
      await hub.close();
    }
  });
});

describe("sign-in limits", { timeout: 30_000 }, () => {
  it("counts wrong passwords sent at once like ones sent in turn: five tries, then 429 for that address", { timeout: 30_000 }, async () => {
    const hub = await testHub({ scryptCost: 16384 });
    try {
      await hub.register("ada@example.com", "correct horse");
      const tries = await Promise.all(
        Array.from({ length: 30 }, () => hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "wrong horse" } })),
      );
      expect(tries.filter((t) => t.status === 422)).toHaveLength(5);
      expect(tries.filter((t) => t.status === 429)).toHaveLength(25);
      const right = await hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "correct horse" } });
      expect(right.status).toBe(429);
    } finally {
      await hub.close();
    }
  });

  it("limits one client's failed sign-ins across addresses, and a success takes its own try back", async () => {
    const hub = await testHub();
    try {
      await hub.register("ada@example.com", "correct horse");
      for (let i = 0; i < 10; i++) {
        const ok = await hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "correct horse" } });
        expect(ok.status).toBe(200);
      }
      const statuses: number[] = [];
      for (let i = 0; i < 21; i++) {
        const wrong = await hub.call("POST", "/api/auth/login", { body: { email: `nobody${i}@example.com`, password: "whatever" } });
        statuses.push(wrong.status);
      }
      expect(statuses.slice(0, 20).every((s) => s === 422)).toBe(true);
      expect(statuses[20]).toBe(429);
      // The client is held back now, even for an address with no failures of its own.
      const right = await hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "correct horse" } });
      expect(right.status).toBe(429);
      hub.hub.clock.set(Date.now() + 61_000);
      const later = await hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "correct horse" } });
      expect(later.status).toBe(200);
    } finally {
      await hub.close();
    }
  });
});
