// Notification preferences, phones registered for pushes, and the push outbox: every notification is
// kept in the inbox; a phone banner is sent only for a kind switched on, and held during quiet hours
// (in the user's Settings time zone).
import type { NotificationPrefs } from "../../../ui/core/hub/records.ts";
import { parseJson, tablesOnFirstUse, type Db } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { invalid } from "../core/http.ts";
import { publish } from "../realtime/events.ts";
import { userJson, userRow } from "./users.ts";

export const notificationKinds = ["request", "test", "timer", "comment", "mention", "job"] as const;
export const pushTokenLimit = 4096;
/** Phones kept per user: registering one more lets the oldest go. */
export const phonesPerUser = 20;
/** Banners kept in the outbox per user: the newest. */
export const outboxPerUser = 1000;

const schema = `
CREATE TABLE IF NOT EXISTS notification_prefs (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  prefs TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS push_tokens (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  token TEXT NOT NULL,
  UNIQUE (user_id, token)
);
CREATE TABLE IF NOT EXISTS push_outbox (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  push_token_id INTEGER NOT NULL REFERENCES push_tokens(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  state TEXT NOT NULL,
  at TEXT NOT NULL
);
`;
const tables = tablesOnFirstUse(schema);
function notificationsDb(hub: Hub): Db {
  return tables(hub.db);
}

const defaults = (): NotificationPrefs => ({ kinds: Object.fromEntries(notificationKinds.map((k) => [k, true])) as NotificationPrefs["kinds"], quiet: null });

export function prefsOf(hub: Hub, userId: number): NotificationPrefs {
  const row = notificationsDb(hub).prepare("SELECT prefs FROM notification_prefs WHERE user_id = ?").get(userId) as { prefs: string } | undefined;
  const stored = parseJson<Partial<NotificationPrefs>>(row?.prefs, {});
  const base = defaults();
  return { kinds: { ...base.kinds, ...(stored.kinds ?? {}) }, quiet: stored.quiet ?? null };
}

const hourShape = /^([01]\d|2[0-3]):00$/;

/** Changes the switched-on kinds or the quiet hours; unknown kinds and quiet hours not "HH:00" are refused. */
export function updatePrefs(hub: Hub, userId: number, f: Record<string, unknown>): NotificationPrefs {
  const prefs = prefsOf(hub, userId);
  if ("kinds" in f) {
    const kinds = f.kinds;
    if (typeof kinds !== "object" || kinds === null || Array.isArray(kinds)) throw invalid({ kinds: "Give each kind as on or off." });
    for (const [kind, on] of Object.entries(kinds)) {
      if (!(notificationKinds as readonly string[]).includes(kind)) throw invalid({ kinds: `There is no kind called ${kind.slice(0, 40)}.` });
      if (typeof on !== "boolean") throw invalid({ kinds: "Give each kind as on or off." });
    }
    prefs.kinds = { ...prefs.kinds, ...(kinds as Record<string, boolean>) };
  }
  if ("quiet" in f) {
    const quiet = f.quiet;
    if (quiet === null) prefs.quiet = null;
    else {
      const q = quiet as { from?: unknown; to?: unknown };
      if (
        typeof quiet !== "object" ||
        typeof q.from !== "string" ||
        typeof q.to !== "string" ||
        !hourShape.test(q.from) ||
        !hourShape.test(q.to) ||
        q.from === q.to
      ) {
        throw invalid({ quiet: "Quiet hours run from one whole hour to another, like 22:00 to 07:00." });
      }
      prefs.quiet = { from: q.from, to: q.to };
    }
  }
  notificationsDb(hub)
    .prepare("INSERT INTO notification_prefs (user_id, prefs) VALUES (?, ?) ON CONFLICT(user_id) DO UPDATE SET prefs = excluded.prefs")
    .run(userId, JSON.stringify(prefs));
  return prefs;
}

export function registerPushToken(hub: Hub, userId: number, token: unknown): void {
  if (typeof token !== "string" || token.trim() === "" || token.length > pushTokenLimit) throw invalid({ token: "Give the phone's push token." });
  const db = notificationsDb(hub);
  db.prepare("INSERT OR IGNORE INTO push_tokens (user_id, token) VALUES (?, ?)").run(userId, token.trim());
  db.prepare("DELETE FROM push_tokens WHERE user_id = ? AND id NOT IN (SELECT id FROM push_tokens WHERE user_id = ? ORDER BY id DESC LIMIT ?)").run(
    userId,
    userId,
    phonesPerUser,
  );
}

export function phoneCount(hub: Hub, userId: number): number {
  return (notificationsDb(hub).prepare("SELECT COUNT(*) AS n FROM push_tokens WHERE user_id = ?").get(userId) as { n: number }).n;
}

/** The hour of day at a moment in a time zone (the hub's own zone when it has none or a bad one). */
function hourIn(ms: number, zone: string | undefined): number {
  try {
    return Number(new Intl.DateTimeFormat("en-GB", { hour: "2-digit", hourCycle: "h23", timeZone: zone || undefined }).format(new Date(ms)));
  } catch {
    return new Date(ms).getHours();
  }
}

export function inQuietHours(quiet: NotificationPrefs["quiet"], hour: number): boolean {
  if (!quiet) return false;
  const from = Number(quiet.from.slice(0, 2));
  const to = Number(quiet.to.slice(0, 2));
  return from < to ? hour >= from && hour < to : hour >= from || hour < to;
}

/** Queues a phone banner for each registered phone: sent, held for quiet hours, or skipped for a kind switched off. */
export function queuePush(hub: Hub, userId: number, notice: { kind: string; title: string }): void {
  const db = notificationsDb(hub);
  const phones = db.prepare("SELECT id FROM push_tokens WHERE user_id = ?").all(userId) as { id: number }[];
  if (phones.length === 0) return;
  const prefs = prefsOf(hub, userId);
  const zone = userJson(userRow(hub, userId)).settings.timezone;
  const on = (prefs.kinds as Record<string, boolean>)[notice.kind] !== false;
  const state = !on ? "skipped" : inQuietHours(prefs.quiet, hourIn(hub.clock.now(), zone)) ? "held" : "sent";
  const add = db.prepare("INSERT INTO push_outbox (user_id, push_token_id, kind, title, state, at) VALUES (?, ?, ?, ?, ?, ?)");
  for (const phone of phones) add.run(userId, phone.id, notice.kind, notice.title, state, hub.clock.iso());
  db.prepare("DELETE FROM push_outbox WHERE user_id = ? AND id NOT IN (SELECT id FROM push_outbox WHERE user_id = ? ORDER BY id DESC LIMIT ?)").run(
    userId,
    userId,
    outboxPerUser,
  );
}

export function pushOutbox(hub: Hub, userId: number): { kind: string; title: string; state: string }[] {
  return notificationsDb(hub).prepare("SELECT kind, title, state FROM push_outbox WHERE user_id = ? ORDER BY id").all(userId) as {
    kind: string;
    title: string;
    state: string;
  }[];
}

export type NewNotification = { kind: string; title: string; body?: string | null; path?: string | null };

/** Stores a notification for the user and announces it. */
export function notifyUser(hub: Hub, userId: number, notice: NewNotification): void {
  const createdAt = hub.clock.iso();
  const { lastInsertRowid } = hub.db
    .prepare("INSERT INTO notifications (user_id, kind, title, body, path, created_at) VALUES (?, ?, ?, ?, ?, ?)")
    .run(userId, notice.kind, notice.title, notice.body ?? null, notice.path ?? null, createdAt);
  const notification = {
    id: Number(lastInsertRowid),
    kind: notice.kind,
    title: notice.title,
    body: notice.body ?? null,
    path: notice.path ?? null,
    read_at: null,
    created_at: createdAt,
  };
  publish(hub, [userId], "notification.created", { notification });
  queuePush(hub, userId, notification);
}
