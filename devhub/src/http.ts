// HTTP plumbing: replies, the hub's error shapes, query and body parsing.
import type { IncomingMessage } from "node:http";

export type Reply = { status: number; body?: unknown; headers?: Record<string, string> };

export const json = (body: unknown, status = 200): Reply => ({ status, body });
export const noContent = (): Reply => ({ status: 204 });

/** A failure answered to the client as JSON. */
export class HttpError extends Error {
  constructor(
    readonly status: number,
    readonly body: Record<string, unknown>,
    readonly headers: Record<string, string> = {},
  ) {
    super(typeof body.message === "string" ? body.message : `HTTP ${status}`);
  }
}

export const notFound = (message = "Not found.") => new HttpError(404, { message });
export const forbidden = (message = "You can't do that.", extra: Record<string, unknown> = {}) =>
  new HttpError(403, { message, ...extra });
export const badRequest = (message: string) => new HttpError(400, { message });

/** The validation answer: {message, errors: {field: [message]}} with status 422. */
export function invalid(errors: Record<string, string>): HttpError {
  const fields = Object.fromEntries(Object.entries(errors).map(([field, message]) => [field, [message]]));
  const first = Object.values(errors)[0] ?? "The given data was invalid.";
  return new HttpError(422, { message: first, errors: fields });
}

export type QueryValue = string | QueryValue[] | { [key: string]: QueryValue };
export type ParsedQuery = Record<string, QueryValue>;

/**
 * Query pairs to nested values: "k[]=1&k[]=2" gives {k: ["1", "2"]}, and
 * "boards[0][board_id]=x" gives {boards: [{board_id: "x"}]}. Brackets may arrive percent-encoded.
 */
export function parseQuery(search: URLSearchParams): ParsedQuery {
  const root: Record<string, unknown> = {};
  for (const [rawKey, value] of search) {
    const match = /^([^[\]]+)((?:\[[^[\]]*\])*)$/.exec(rawKey);
    if (!match) {
      root[rawKey] = value;
      continue;
    }
    const path = [match[1], ...[...match[2].matchAll(/\[([^[\]]*)\]/g)].map((m) => m[1])];
    let node: Record<string, unknown> | unknown[] = root;
    for (let i = 0; i < path.length; i++) {
      const seg = path[i];
      const last = i === path.length - 1;
      const container = node as Record<string, unknown>;
      if (last) {
        if (seg === "" && Array.isArray(node)) node.push(value);
        else container[seg] = value;
        break;
      }
      const nextSeg = path[i + 1];
      const wantArray = nextSeg === "" || /^\d+$/.test(nextSeg);
      let child = seg === "" && Array.isArray(node) ? undefined : container[seg];
      if (typeof child !== "object" || child === null) {
        child = wantArray ? [] : {};
        if (seg === "" && Array.isArray(node)) node.push(child);
        else container[seg] = child;
      }
      node = child as Record<string, unknown> | unknown[];
    }
  }
  // Arrays filled by index may hold holes; close them up.
  const compact = (value: unknown): unknown => {
    if (Array.isArray(value)) return value.filter((v) => v !== undefined).map(compact);
    if (value && typeof value === "object") {
      return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, compact(v)]));
    }
    return value;
  };
  return compact(root) as ParsedQuery;
}

export type Body =
  | { kind: "none" }
  | { kind: "json"; value: unknown }
  | { kind: "form"; value: FormData };

export const maxJsonBytes = 1024 * 1024;
export const maxUploadBytes = 20 * 1024 * 1024;

async function readRaw(req: IncomingMessage, limit: number): Promise<Buffer> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req) {
    size += (chunk as Buffer).length;
    if (size > limit) throw new HttpError(413, { message: "That is larger than this hub accepts." });
    chunks.push(chunk as Buffer);
  }
  return Buffer.concat(chunks);
}

/** Reads a JSON or multipart body, whatever the method (DELETE may carry one too). */
export async function readBody(req: IncomingMessage): Promise<Body> {
  const type = (req.headers["content-type"] ?? "").toLowerCase();
  if (type.startsWith("multipart/form-data")) {
    const raw = await readRaw(req, maxUploadBytes);
    try {
      const value = await new Response(new Uint8Array(raw), { headers: { "content-type": req.headers["content-type"]! } }).formData();
      return { kind: "form", value };
    } catch {
      throw badRequest("That form could not be read.");
    }
  }
  const raw = await readRaw(req, maxJsonBytes);
  if (raw.length === 0) return { kind: "none" };
  if (!type.startsWith("application/json")) throw new HttpError(415, { message: "Send JSON." });
  try {
    return { kind: "json", value: JSON.parse(raw.toString("utf8")) };
  } catch {
    throw badRequest("That body is not valid JSON.");
  }
}
