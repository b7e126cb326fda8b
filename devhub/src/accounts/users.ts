// Users as the API answers them, and making new ones.
import { withSettingsDefaults } from "../../../ui/core/hub/settings.ts";
import type { User, UserSettings } from "../../../ui/core/hub/records.ts";
import { hashPassword } from "../core/auth.ts";
import { parseJson } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { notFound } from "../core/http.ts";

export type UserRow = {
  id: number;
  name: string;
  email: string;
  password_hash: string;
  email_verified_at: string | null;
  settings: string;
};

export function userRow(hub: Hub, id: number): UserRow {
  const row = hub.db.prepare("SELECT * FROM users WHERE id = ?").get(id) as UserRow | undefined;
  if (!row) throw notFound();
  return row;
}

export function userByEmail(hub: Hub, email: string): UserRow | undefined {
  return hub.db.prepare("SELECT * FROM users WHERE email = ?").get(email.trim()) as UserRow | undefined;
}

export function storedSettings(row: UserRow): Partial<UserSettings> {
  return parseJson<Partial<UserSettings>>(row.settings, {});
}

/** Settings over their defaults; `blocks` is null until the user has answered it. */
function answeredSettings(stored: Partial<UserSettings>): UserSettings {
  const settings = withSettingsDefaults(stored);
  return { ...settings, blocks: typeof stored.blocks === "boolean" ? stored.blocks : null };
}

/** The user record: settings always read over their defaults. */
export function userJson(row: UserRow): User {
  return {
    id: row.id,
    name: row.name,
    email: row.email,
    email_verified_at: row.email_verified_at,
    settings: answeredSettings(storedSettings(row)),
  };
}

/** Creates a user with their own "native" connection; the password is hashed off the request thread. */
export async function createUser(hub: Hub, input: { name: string; email: string; password: string; verified?: boolean }): Promise<UserRow> {
  const passwordHash = await hashPassword(input.password, hub.settings.scryptCost);
  const now = hub.clock.iso();
  const make = hub.db.transaction(() => {
    const result = hub.db
      .prepare("INSERT INTO users (name, email, password_hash, email_verified_at, settings, created_at) VALUES (?, ?, ?, ?, '{}', ?)")
      .run(input.name.trim(), input.email.trim(), passwordHash, input.verified ? now : null, now);
    const id = Number(result.lastInsertRowid);
    hub.db
      .prepare("INSERT INTO connections (user_id, provider, name, kinds, status) VALUES (?, 'native', 'Vantle', ?, 'ok')")
      .run(id, JSON.stringify(["tasks"]));
    return id;
  });
  return userRow(hub, make());
}
