// Passwords (scrypt), bearer tokens and mailed codes. Only hashes of tokens and codes are stored.
import { createHash, randomBytes, randomInt, scrypt, timingSafeEqual, type ScryptOptions } from "node:crypto";
import { promisify } from "node:util";
import type { IncomingMessage } from "node:http";
import type { Hub } from "./hub.ts";
import { header, HttpError } from "./http.ts";
import type { ApiScope, Caller } from "./router.ts";

export const defaultScryptCost = 16384;

// The async form runs on the thread pool: hashing never holds the one thread that answers requests.
const scryptAsync = promisify(scrypt) as (password: string, salt: Buffer, length: number, options: ScryptOptions) => Promise<Buffer>;

/** "scrypt$<cost>$<salt>$<hash>": the cost travels with the hash, so a later change keeps old ones valid. */
export async function hashPassword(password: string, cost = defaultScryptCost): Promise<string> {
  const salt = randomBytes(16);
  const hash = await scryptAsync(password, salt, 32, { N: cost, r: 8, p: 1 });
  return `scrypt$${cost}$${salt.toString("base64")}$${hash.toString("base64")}`;
}

export async function verifyPassword(password: string, stored: string): Promise<boolean> {
  const [scheme, costText, saltText, hashText] = stored.split("$");
  const cost = Number(costText);
  if (scheme !== "scrypt" || !Number.isInteger(cost) || cost < 2 || !saltText || !hashText) return false;
  const expected = Buffer.from(hashText, "base64");
  const actual = await scryptAsync(password, Buffer.from(saltText, "base64"), expected.length, { N: cost, r: 8, p: 1 });
  return timingSafeEqual(actual, expected);
}

export const sha256 = (text: string): string => createHash("sha256").update(text).digest("hex");

/** A device name is the client's own choice: kept to its first characters. */
export const maxDeviceName = 255;

/** Issues a bearer token for a device; the token text is returned once and only its hash is kept. */
export function issueToken(hub: Hub, userId: number, deviceName: string): string {
  const token = randomBytes(32).toString("base64url");
  hub.db
    .prepare("INSERT INTO tokens (user_id, token_hash, device_name, created_at, last_used_at) VALUES (?, ?, ?, ?, ?)")
    .run(userId, sha256(token), deviceName.slice(0, maxDeviceName) || "Unknown device", hub.clock.iso(), hub.clock.iso());
  return token;
}

export const unauthenticated = () => new HttpError(401, { message: "Unauthenticated." });

/** Reads a bearer token that is not a device's: an API token's user and scope, or null. */
export type ApiTokenReader = (hub: Hub, bearer: string) => { userId: number; scope: ApiScope } | null;

/** The caller of a request from its bearer token; null without a usable token. */
export function authenticate(hub: Hub, req: IncomingMessage, apiCaller: ApiTokenReader): Caller | null {
  const match = /^Bearer\s+(\S+)$/i.exec(header(req, "authorization"));
  if (!match) return null;
  const row = hub.db.prepare("SELECT id, user_id FROM tokens WHERE token_hash = ?").get(sha256(match[1])) as { id: number; user_id: number } | undefined;
  if (!row) {
    // An API token (a personal key or a board token) acts within its scope.
    const api = apiCaller(hub, match[1]);
    return api ? { userId: api.userId, tokenId: -api.scope.tokenId, api: api.scope } : null;
  }
  hub.db.prepare("UPDATE tokens SET last_used_at = ? WHERE id = ?").run(hub.clock.iso(), row.id);
  return { userId: row.user_id, tokenId: row.id };
}

export const codeLifetimeMs = 15 * 60 * 1000;
export type CodePurpose = "verify" | "reset" | "email";

/** Makes a 6-digit code for a purpose, replacing any earlier one, and "mails" it. */
export function mailCode(hub: Hub, userId: number, to: string, purpose: CodePurpose, newEmail: string | null = null): void {
  const code = String(randomInt(0, 1_000_000)).padStart(6, "0");
  hub.db.prepare("DELETE FROM codes WHERE user_id = ? AND purpose = ?").run(userId, purpose);
  hub.db
    .prepare("INSERT INTO codes (user_id, purpose, code_hash, new_email, expires_at) VALUES (?, ?, ?, ?, ?)")
    .run(userId, purpose, sha256(code), newEmail, hub.clock.now() + codeLifetimeMs);
  hub.mail({ to, kind: purpose, code });
}

/** Uses up a code when it matches and has not expired; answers the row (with new_email) or null. */
export function takeCode(hub: Hub, userId: number, purpose: CodePurpose, code: string): { new_email: string | null } | null {
  const row = hub.db
    .prepare("SELECT id, new_email FROM codes WHERE user_id = ? AND purpose = ? AND code_hash = ? AND expires_at > ?")
    .get(userId, purpose, sha256(code), hub.clock.now()) as { id: number; new_email: string | null } | undefined;
  if (!row) return null;
  hub.db.prepare("DELETE FROM codes WHERE id = ?").run(row.id);
  return row;
}
