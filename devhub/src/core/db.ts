// Storage: one SQLite database. Every statement is parameterised.
import Database from "better-sqlite3";
import { closeSync, mkdirSync, openSync } from "node:fs";
import { dirname } from "node:path";

export type Db = Database.Database;

const schema = `
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  email_verified_at TEXT,
  settings TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL UNIQUE,
  device_name TEXT NOT NULL,
  created_at TEXT NOT NULL,
  last_used_at TEXT
);
CREATE TABLE IF NOT EXISTS codes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  purpose TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  new_email TEXT,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS connections (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  provider TEXT NOT NULL,
  name TEXT NOT NULL,
  kinds TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'ok',
  last_error TEXT,
  credentials TEXT
);
CREATE TABLE IF NOT EXISTS workspaces (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  colour TEXT,
  icon TEXT,
  logo_url TEXT,
  settings TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS workspace_members (
  workspace_id INTEGER NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  role TEXT NOT NULL,
  colour TEXT,
  PRIMARY KEY (workspace_id, user_id)
);
CREATE TABLE IF NOT EXISTS workspace_invites (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  workspace_id INTEGER NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  email TEXT NOT NULL COLLATE NOCASE,
  role TEXT NOT NULL,
  created_at TEXT NOT NULL,
  code TEXT,
  expires_at TEXT,
  UNIQUE (workspace_id, email)
);
CREATE TABLE IF NOT EXISTS workspace_logos (
  workspace_id INTEGER PRIMARY KEY REFERENCES workspaces(id) ON DELETE CASCADE,
  version INTEGER NOT NULL,
  type TEXT NOT NULL,
  bytes BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS board_shares (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  connection_id INTEGER NOT NULL,
  board_id TEXT NOT NULL,
  workspace_id INTEGER NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  space_owned INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (connection_id, board_id)
);
CREATE TABLE IF NOT EXISTS board_hidden (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  connection_id INTEGER NOT NULL,
  board_id TEXT NOT NULL,
  PRIMARY KEY (user_id, connection_id, board_id)
);
CREATE TABLE IF NOT EXISTS teams (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  workspace_id INTEGER NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  colour TEXT,
  missive_team_id TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS team_members (
  team_id INTEGER NOT NULL REFERENCES teams(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (team_id, user_id)
);
CREATE TABLE IF NOT EXISTS team_boards (
  team_id INTEGER NOT NULL REFERENCES teams(id) ON DELETE CASCADE,
  provider TEXT NOT NULL,
  board_id TEXT NOT NULL,
  PRIMARY KEY (team_id, provider, board_id)
);
CREATE TABLE IF NOT EXISTS notifications (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  body TEXT,
  path TEXT,
  read_at TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS queues (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  items TEXT NOT NULL DEFAULT '[]',
  run TEXT
);
CREATE TABLE IF NOT EXISTS sprints (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  sprint TEXT
);
`;

/** Tables in an order that deleting them one by one respects their references. */
export const tables = [
  "team_boards",
  "team_members",
  "teams",
  "sprints",
  "queues",
  "notifications",
  "board_hidden",
  "board_shares",
  "workspace_logos",
  "workspace_invites",
  "workspace_members",
  "workspaces",
  "connections",
  "codes",
  "tokens",
  "users",
];

/**
 * Opens the database. It holds password hashes and signing secrets: folders the hub makes for it are
 * 0700 and a file it makes 0600 (SQLite gives its journal and WAL files the file's own mode); a folder or
 * file already there keeps its mode.
 */
export function openDb(file: string): Db {
  if (file !== ":memory:") {
    mkdirSync(dirname(file), { recursive: true, mode: 0o700 });
    closeSync(openSync(file, "a", 0o600));
  }
  const db = new Database(file);
  db.pragma("foreign_keys = ON");
  if (file !== ":memory:") db.pragma("journal_mode = WAL");
  db.exec(schema);
  // Invites stored before per-invite codes: they get the columns, and no code until sent again.
  const inviteColumns = new Set((db.prepare("PRAGMA table_info(workspace_invites)").all() as { name: string }[]).map((c) => c.name));
  for (const column of ["code", "expires_at"]) if (!inviteColumns.has(column)) db.exec(`ALTER TABLE workspace_invites ADD COLUMN ${column} TEXT`);
  return db;
}

export function clearDb(db: Db): void {
  db.transaction(() => {
    for (const table of tables) db.prepare(`DELETE FROM ${table}`).run();
    db.prepare("DELETE FROM sqlite_sequence").run();
  })();
}

/**
 * An area's own tables, made the first time one of its stores asks for them: `make` (the schema, or
 * a function that also brings older tables up to date) runs once per database, and another database
 * (each test's hub has its own) gets a run of its own. The database counts as ready while `make`
 * runs, so a store it reaches finds the tables being made; a `make` that throws is tried again on the
 * next use. Extra arguments are handed to `make`.
 */
export function tablesOnFirstUse<A extends unknown[] = []>(make: string | ((db: Db, ...args: A) => void)): (db: Db, ...args: A) => Db {
  const ready = new WeakSet<Db>();
  return (db, ...args) => {
    if (!ready.has(db)) {
      ready.add(db);
      try {
        if (typeof make === "string") db.exec(make);
        else make(db, ...args);
      } catch (error) {
        ready.delete(db);
        throw error;
      }
    }
    return db;
  };
}

const statements = new WeakMap<Db, Map<string, Database.Statement>>();

/**
 * A statement compiled once per database and kept: for the reads made once per task of a list, where
 * compiling the same text two thousand times took most of the answer's time. Only for a fixed text
 * with its values bound as parameters, never one built from input.
 */
export function statement(db: Db, sql: string): Database.Statement {
  let kept = statements.get(db);
  if (!kept) statements.set(db, (kept = new Map()));
  let compiled = kept.get(sql);
  if (!compiled) kept.set(sql, (compiled = db.prepare(sql)));
  return compiled;
}

export const parseJson = <T>(text: string | null | undefined, fallback: T): T => {
  if (text === null || text === undefined) return fallback;
  try {
    return JSON.parse(text) as T;
  } catch {
    return fallback;
  }
};
