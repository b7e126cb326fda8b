// The test-control API, mounted only when the hub starts with the test flag: reset, seed, the
// clock, fault injection and the outbox.
import { issueToken } from "../core/auth.ts";
import { clearDb } from "../core/db.ts";
import type { Fault } from "../core/faults.ts";
import { badRequest, json, noContent } from "../core/http.ts";
import { updateSettings } from "../accounts/userSettings.ts";
import type { Router } from "../core/router.ts";
import { createUser } from "../accounts/users.ts";
import { ownedBoard, saveBoardSettings, type BoardSettings } from "../boards/boardsStore.ts";
import { fields } from "../core/input.ts";
import { clearReleases } from "../releases/releases.ts";
import { releaseTestRoutes } from "../releases/updateRoutes.ts";

/**
 * A user made by a test. They have answered the first-run question ("How do you work?") as plain
 * time tracking unless `answered` is false, so a suite's screens are not covered by it.
 */
type SeedUser = { name?: string; email: string; password: string; verified?: boolean; answered?: boolean };

export function testControlRoutes(router: Router): void {
  releaseTestRoutes(router);
  router.post(
    "/__test/reset",
    ({ hub }) => {
      clearDb(hub.db);
      clearReleases(hub.db);
      hub.faults.clear();
      hub.clock.set(null);
      hub.limits.clear();
      hub.clientLimits.register.clear();
      hub.clientLimits.signIn.clear();
      hub.outbox = [];
      return noContent();
    },
    "public",
  );

  router.post(
    "/__test/seed",
    async ({ hub, body }) => {
      const users = (fields(body).users ?? []) as SeedUser[];
      if (!Array.isArray(users)) throw badRequest("users must be a list.");
      const made = [];
      for (const u of users) {
        const row = await createUser(hub, { name: u.name ?? u.email.split("@")[0], email: u.email, password: u.password, verified: u.verified ?? true });
        if (u.answered !== false) updateSettings(hub, row.id, { blocks: false });
        made.push({ id: row.id, email: row.email, token: issueToken(hub, row.id, "Seed") });
      }
      return json({ users: made });
    },
    "public",
  );

  // A board's capabilities as a service would report them (the dates it keeps, whether it takes assignees).
  router.patch(
    "/__test/boards/:connection/:board",
    ({ hub, caller, params, body }) => {
      const f = fields(body);
      const patch: BoardSettings = {};
      if (f.dates !== undefined) patch.dates = f.dates as BoardSettings["dates"];
      if (typeof f.assignable === "boolean") patch.assignable = f.assignable;
      for (const key of ["files", "comments", "mentions"] as const) if (typeof f[key] === "boolean") patch[key] = f[key] as boolean;
      const row = saveBoardSettings(hub, ownedBoard(hub, caller.userId, params.connection!, params.board!), patch);
      return json({ settings: JSON.parse(row.settings) });
    },
    "signed-in",
  );

  router.put(
    "/__test/clock",
    ({ hub, body }) => {
      const f = fields(body);
      if (typeof f.advance_ms === "number") hub.clock.advance(f.advance_ms);
      else hub.clock.set(typeof f.now === "number" ? f.now : null);
      return json({ now: hub.clock.now() });
    },
    "public",
  );

  router.post(
    "/__test/faults",
    ({ hub, body }) => {
      const fault = fields(body) as Fault;
      if (typeof fault.path !== "string") throw badRequest("A fault needs a path.");
      hub.faults.add(fault);
      return noContent();
    },
    "public",
  );

  router.delete(
    "/__test/faults",
    ({ hub }) => {
      hub.faults.clear();
      return noContent();
    },
    "public",
  );

  router.get("/__test/mail", ({ hub }) => json({ data: hub.outbox }), "public");
}
