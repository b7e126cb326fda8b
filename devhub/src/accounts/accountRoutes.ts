// Sign-in and account: registration, sign-in and out, codes, profile, settings, devices.
import { hashPassword, issueToken, mailCode, takeCode, verifyPassword } from "../core/auth.ts";
import type { Hub } from "../core/hub.ts";
import { forbidden, invalid, json, noContent, notFound, type BodyRule } from "../core/http.ts";
import { clientOf } from "../core/rateLimit.ts";
import { presenceChanged, spacesOf, teamChanged } from "../realtime/events.ts";
import type { Router } from "../core/router.ts";
import { createUser, userByEmail, userJson, userRow } from "./users.ts";
import { updateSettings } from "./userSettings.ts";
import { depthOf, emailShape, fields, minPasswordLength, storedText, text, type Fields } from "../core/input.ts";

const texts = {
  closed: "This hub isn’t accepting new accounts.",
  badLogin: "These credentials do not match our records.",
  taken: "That email is already taken.",
  badCode: "That code is wrong or has expired.",
  badPassword: "The password is incorrect.",
  badInvite: "That invite code isn’t valid.",
} as const;

/** Every user's settings are sent with every read of the account, so they stay small and shallow. */
export const maxSettingsBytes = 64 * 1024;
export const maxSettingDepth = 8;

/** The longest address mail can carry. */
const maxEmailLength = 254;

/** What another area sets up for an account made by registering (its first board), before the answer. */
export type NewAccountSetup = (hub: Hub, userId: number) => void;
const newAccountSetups: NewAccountSetup[] = [];

export function registerNewAccountSetup(setup: NewAccountSetup): void {
  if (!newAccountSetups.includes(setup)) newAccountSetups.push(setup);
}

function checkNewPassword(f: Fields, errors: Record<string, string>, key = "password"): void {
  const password = text(f, key);
  if (password === "") errors[key] = "Enter a password.";
  else if (password.length < minPasswordLength) errors[key] = `Use at least ${minPasswordLength} characters.`;
}

function checkEmail(f: Fields, errors: Record<string, string>): string {
  const email = text(f, "email").trim();
  if (email === "") errors.email = "Enter your email.";
  else if (email.length > maxEmailLength) errors.email = "That email address is too long.";
  else if (!emailShape.test(email)) errors.email = "That doesn’t look like an email address.";
  return email;
}

function throwIf(errors: Record<string, string>): void {
  if (Object.keys(errors).length > 0) throw invalid(errors);
}

/** A signed-in user's own password check: limited per user like the codes, since each costs a hash. */
async function checkCurrentPassword(hub: Hub, userId: number, f: Fields): Promise<void> {
  const key = `password:${userId}`;
  hub.limits.attempt(key);
  if (!(await verifyPassword(text(f, "current_password"), userRow(hub, userId).password_hash))) {
    throw invalid({ current_password: texts.badPassword });
  }
  hub.limits.clear(key);
}

const isUniqueClash = (error: unknown) => (error as { code?: string } | null)?.code === "SQLITE_CONSTRAINT_UNIQUE";

/** What a form of the signed-out screens sends: a few short fields, so a body past 16 KB is refused unread. */
const accountForm: BodyRule = { limit: 16 * 1024 };

export function accountRoutes(router: Router): void {
  router.get("/api/auth/registration", ({ hub }) => json({ mode: hub.settings.registration }), "public");

  router.post(
    "/api/auth/register",
    async ({ hub, body, req }) => {
      const f = fields(body);
      if (hub.settings.registration === "closed") throw forbidden(texts.closed);
      const errors: Record<string, string> = {};
      const name = text(f, "name").trim();
      if (name === "") errors.name = "Enter your name.";
      else if (name.length > 255) errors.name = "Names are at most 255 characters.";
      if (hub.settings.registration === "invite") {
        const code = text(f, "invite_code")
          .toUpperCase()
          .replace(/[^A-Z0-9]/g, "");
        const known = hub.settings.inviteCodes.map((c) => c.toUpperCase().replace(/[^A-Z0-9]/g, ""));
        if (!known.includes(code)) errors.invite_code = texts.badInvite;
      }
      const email = checkEmail(f, errors);
      if (!errors.email && userByEmail(hub, email)) errors.email = texts.taken;
      checkNewPassword(f, errors);
      throwIf(errors);
      // Every registration a client makes counts, counted before the hash is awaited.
      hub.clientLimits.register.attempt(clientOf(req));
      let user;
      try {
        user = await createUser(hub, { name, email, password: text(f, "password") });
      } catch (error) {
        // The same address registered by another request while this one was hashing.
        if (isUniqueClash(error)) throw invalid({ email: texts.taken });
        throw error;
      }
      // A typed task can be timed at once: boards give the account its first board.
      for (const setup of newAccountSetups) setup(hub, user.id);
      mailCode(hub, user.id, user.email, "verify");
      const token = issueToken(hub, user.id, text(f, "device_name"));
      return json({ token, user: userJson(user) }, 201);
    },
    "public",
    accountForm,
  );

  router.post(
    "/api/auth/login",
    async ({ hub, body, req }) => {
      const f = fields(body);
      const email = text(f, "email").trim();
      const errors: Record<string, string> = {};
      if (email === "") errors.email = "Enter your email.";
      if (text(f, "password") === "") errors.password = "Enter your password.";
      throwIf(errors);
      // Counted per address and per client before the hash is awaited, so tries sent at once are
      // limited as tries sent one by one; a success takes its count back.
      // No account has a longer address; the key stays short whatever was sent.
      const key = `login:${email.toLowerCase().slice(0, maxEmailLength + 1)}`;
      const client = clientOf(req);
      hub.clientLimits.signIn.check(client);
      hub.limits.attempt(key);
      hub.clientLimits.signIn.attempt(client);
      const user = userByEmail(hub, email);
      if (!user || !(await verifyPassword(text(f, "password"), user.password_hash))) {
        throw invalid({ email: texts.badLogin });
      }
      hub.limits.clear(key);
      hub.clientLimits.signIn.forgive(client);
      return json({ token: issueToken(hub, user.id, text(f, "device_name")), user: userJson(user) });
    },
    "public",
    accountForm,
  );

  router.post(
    "/api/auth/logout",
    ({ hub, caller }) => {
      hub.db.prepare("DELETE FROM tokens WHERE id = ?").run(caller.tokenId);
      return noContent();
    },
    "signed-in",
  );

  router.post(
    "/api/auth/forgot",
    ({ hub, body }) => {
      const errors: Record<string, string> = {};
      const email = checkEmail(fields(body), errors);
      throwIf(errors);
      // The answer is the same whether or not the address has an account.
      const user = userByEmail(hub, email);
      if (user) mailCode(hub, user.id, user.email, "reset");
      return noContent();
    },
    "public",
    accountForm,
  );

  router.post(
    "/api/auth/reset",
    async ({ hub, body }) => {
      const f = fields(body);
      const errors: Record<string, string> = {};
      const email = checkEmail(f, errors);
      if (!/^\d{6}$/.test(text(f, "code"))) errors.code = "The code is 6 digits.";
      checkNewPassword(f, errors);
      throwIf(errors);
      const key = `code:${email.toLowerCase()}`;
      hub.limits.check(key);
      const user = userByEmail(hub, email);
      if (!user || !takeCode(hub, user.id, "reset", text(f, "code"))) {
        hub.limits.fail(key);
        throw invalid({ code: texts.badCode });
      }
      hub.limits.clear(key);
      const passwordHash = await hashPassword(text(f, "password"), hub.settings.scryptCost);
      hub.db.transaction(() => {
        hub.db.prepare("UPDATE users SET password_hash = ? WHERE id = ?").run(passwordHash, user.id);
        hub.db.prepare("DELETE FROM tokens WHERE user_id = ?").run(user.id);
        // Receiving the mailed code proves the address too.
        hub.db.prepare("UPDATE users SET email_verified_at = COALESCE(email_verified_at, ?) WHERE id = ?").run(hub.clock.iso(), user.id);
      })();
      const token = issueToken(hub, user.id, text(f, "device_name"));
      return json({ token, user: userJson(userRow(hub, user.id)) });
    },
    "public",
    accountForm,
  );

  router.post(
    "/api/auth/verify",
    ({ hub, body, caller }) => {
      const code = text(fields(body), "code");
      const key = `verify:${caller.userId}`;
      hub.limits.check(key);
      if (!/^\d{6}$/.test(code) || !takeCode(hub, caller.userId, "verify", code)) {
        hub.limits.fail(key);
        throw invalid({ code: texts.badCode });
      }
      hub.limits.clear(key);
      hub.db.prepare("UPDATE users SET email_verified_at = ? WHERE id = ?").run(hub.clock.iso(), caller.userId);
      return json({ user: userJson(userRow(hub, caller.userId)) });
    },
    "signed-in",
  );

  router.post(
    "/api/auth/verify/resend",
    ({ hub, caller }) => {
      const user = userRow(hub, caller.userId);
      if (!user.email_verified_at) mailCode(hub, user.id, user.email, "verify");
      return noContent();
    },
    "signed-in",
  );

  router.get("/api/me", ({ hub, caller }) => json({ user: userJson(userRow(hub, caller.userId)) }), "signed-in");

  router.put("/api/me/settings", ({ hub, body, caller }) => {
    const patch = fields(body);
    for (const [key, value] of Object.entries(patch)) {
      if (depthOf(value) > maxSettingDepth) throw invalid({ [key]: `A setting nests at most ${maxSettingDepth} levels.` });
    }
    const settings = updateSettings(hub, caller.userId, patch, (merged) => storedText(merged, maxSettingsBytes, "Settings"));
    return json({ settings });
  });

  router.put(
    "/api/me/profile",
    ({ hub, body, caller }) => {
      const name = text(fields(body), "name").trim();
      if (name === "") throw invalid({ name: "Enter your name." });
      if (name.length > 255) throw invalid({ name: "Names are at most 255 characters." });
      hub.db.prepare("UPDATE users SET name = ? WHERE id = ?").run(name, caller.userId);
      presenceChanged(hub, caller.userId);
      return json({ user: userJson(userRow(hub, caller.userId)) });
    },
    "signed-in",
  );

  router.put(
    "/api/me/password",
    async ({ hub, body, caller }) => {
      const f = fields(body);
      await checkCurrentPassword(hub, caller.userId, f);
      const errors: Record<string, string> = {};
      checkNewPassword(f, errors);
      throwIf(errors);
      const passwordHash = await hashPassword(text(f, "password"), hub.settings.scryptCost);
      hub.db.transaction(() => {
        hub.db.prepare("UPDATE users SET password_hash = ? WHERE id = ?").run(passwordHash, caller.userId);
        hub.db.prepare("DELETE FROM tokens WHERE user_id = ? AND id <> ?").run(caller.userId, caller.tokenId);
      })();
      return noContent();
    },
    "signed-in",
  );

  router.put(
    "/api/me/email",
    async ({ hub, body, caller }) => {
      const f = fields(body);
      const errors: Record<string, string> = {};
      const email = checkEmail(f, errors);
      throwIf(errors);
      await checkCurrentPassword(hub, caller.userId, f);
      const other = userByEmail(hub, email);
      if (other && other.id !== caller.userId) throw invalid({ email: texts.taken });
      mailCode(hub, caller.userId, email, "email", email);
      return noContent();
    },
    "signed-in",
  );

  router.post(
    "/api/me/email/confirm",
    ({ hub, body, caller }) => {
      const code = text(fields(body), "code");
      const key = `email:${caller.userId}`;
      hub.limits.check(key);
      const row = /^\d{6}$/.test(code) ? takeCode(hub, caller.userId, "email", code) : null;
      if (!row || !row.new_email) {
        hub.limits.fail(key);
        throw invalid({ code: texts.badCode });
      }
      const other = userByEmail(hub, row.new_email);
      if (other && other.id !== caller.userId) throw invalid({ code: texts.taken });
      hub.db.prepare("UPDATE users SET email = ?, email_verified_at = ? WHERE id = ?").run(row.new_email, hub.clock.iso(), caller.userId);
      return json({ user: userJson(userRow(hub, caller.userId)) });
    },
    "signed-in",
  );

  router.get(
    "/api/me/devices",
    ({ hub, caller }) => {
      const rows = hub.db
        .prepare("SELECT id, device_name, last_used_at FROM tokens WHERE user_id = ? ORDER BY last_used_at DESC, id DESC")
        .all(caller.userId) as { id: number; device_name: string; last_used_at: string | null }[];
      return json({
        data: rows.map((r) => ({ id: r.id, name: r.device_name, current: r.id === caller.tokenId, last_used_at: r.last_used_at })),
      });
    },
    "signed-in",
  );

  router.delete(
    "/api/me/devices/:device_id",
    ({ hub, params, caller }) => {
      const result = hub.db.prepare("DELETE FROM tokens WHERE id = ? AND user_id = ?").run(Number(params.device_id), caller.userId);
      if (result.changes === 0) throw notFound("That device is not signed in.");
      return noContent();
    },
    "signed-in",
  );

  router.delete(
    "/api/me/devices",
    ({ hub, caller }) => {
      hub.db.prepare("DELETE FROM tokens WHERE user_id = ? AND id <> ?").run(caller.userId, caller.tokenId);
      return noContent();
    },
    "signed-in",
  );

  router.post("/api/me/export", ({ hub, caller }) => {
    hub.mail({ to: userRow(hub, caller.userId).email, kind: "export" });
    return noContent();
  });

  router.delete(
    "/api/me",
    async ({ hub, body, caller }) => {
      const f = fields(body);
      const errors: Record<string, string> = {};
      if (text(f, "current_password") === "") errors.current_password = "Enter your current password.";
      if (text(f, "confirm") !== "DELETE") errors.confirm = "Type DELETE in capitals to confirm.";
      throwIf(errors);
      await checkCurrentPassword(hub, caller.userId, f);
      const email = userRow(hub, caller.userId).email;
      const spaces = spacesOf(hub, caller.userId);
      hub.db.prepare("DELETE FROM users WHERE id = ?").run(caller.userId);
      for (const id of spaces) teamChanged(hub, id);
      hub.mail({ to: email, kind: "account-deleted" });
      return noContent();
    },
    "signed-in",
  );
}
