// HTTP plumbing: replies, the hub's error shapes, query and body parsing.
import type { IncomingMessage } from "node:http";
import type { Readable } from "node:stream";

export type Reply = {
  status: number;
  body?: unknown;
  headers?: Record<string, string>;
  html?: string;
  file?: FileReply;
  stream?: StreamReply;
};

/** An answer sent as its stream gives it, of a length known beforehand; the stream is read as the client takes it. */
export type StreamReply = { body: Readable; length: number };
export const streamReply = (status: number, body: Readable, length: number, headers: Record<string, string>): Reply => ({
  status,
  stream: { body, length },
  headers,
});

/**
 * The byte range a "Range" header asks of a body of `size` bytes: {start, end} (end included), null
 * when the whole body is to be sent (no header, another unit, several ranges, or a malformed one,
 * which a server may ignore), or "unsatisfiable" when the one range asked lies past the end or names
 * a position past 2^53, which no number here tells apart from its neighbours.
 */
export function byteRange(rangeHeader: string, size: number): { start: number; end: number } | "unsatisfiable" | null {
  const match = /^bytes=(\d*)-(\d*)$/.exec(rangeHeader.trim());
  if (!match) return null;
  const [, first, last] = match as unknown as [string, string, string];
  if (first === "" && last === "") return null;
  if (first === "") {
    // The last n bytes.
    const n = Number(last);
    if (n === 0 || size === 0) return "unsatisfiable";
    return { start: Math.max(0, size - n), end: size - 1 };
  }
  const start = Number(first);
  const end = last === "" ? Infinity : Number(last);
  if (!Number.isSafeInteger(start) || (last !== "" && !Number.isSafeInteger(end))) return "unsatisfiable";
  if (end < start) return null;
  if (start >= size) return "unsatisfiable";
  return { start, end: Math.min(end, size - 1) };
}
/** A file streamed as the answer with its length; `cutAt` (tests) stops after that many bytes. */
export type FileReply = { path: string; type: string; cutAt?: number | null };

export const json = (body: unknown, status = 200): Reply => ({ status, body });
export const noContent = (): Reply => ({ status: 204 });
/** A small page of the hub's own (a sign-in consent page, for one): no scripts, forms only to itself. */
export const htmlPage = (html: string, status = 200): Reply => ({ status, html });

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
export const forbidden = (message = "You can't do that.", extra: Record<string, unknown> = {}) => new HttpError(403, { message, ...extra });
export const badRequest = (message: string) => new HttpError(400, { message });

/** The most of a client's own text (a key it sent) an answer repeats back. */
export const maxEchoed = 64;

/** A client's text as an answer repeats it: its first characters, so an error never carries a long argument back. */
export function echoed(text: string): string {
  if (text.length <= maxEchoed) return text;
  return `${Array.from(text.slice(0, 2 * maxEchoed))
    .slice(0, maxEchoed)
    .join("")}…`;
}

/** The validation answer: {message, errors: {field: [message]}} with status 422; a field the client named is repeated cut short. */
export function invalid(errors: Record<string, string>): HttpError {
  const fields = Object.fromEntries(Object.entries(errors).map(([field, message]) => [echoed(field), [message]]));
  const first = Object.values(errors)[0] ?? "The given data was invalid.";
  return new HttpError(422, { message: first, errors: fields });
}

export type QueryValue = string | QueryValue[] | { [key: string]: QueryValue };
export type ParsedQuery = Record<string, QueryValue>;

/**
 * The one key a client may never send, at any depth of a query or a body: copied onto an ordinary
 * object it replaces that object's prototype. Refused whether it comes bracketed, dotted or nested.
 */
const prototypeKey = "__proto__";

/** Refused as a validation answer naming the key, like any other field the hub does not take. */
function refuseKey(key: string): never {
  throw invalid({ [key]: `The key “${echoed(key)}” is not accepted.` });
}

function checkKey(key: string): void {
  if (key.split(".").includes(prototypeKey)) refuseKey(key);
}

/** The largest list position a query may name: a list is filled up to it, so "a[99999999]" may not. */
const maxQueryIndex = 9999;

/**
 * What every parsed record inherits: its text form alone, so String(record) reads "[object Object]"
 * as it always did. Nothing else is inherited (no constructor, no __proto__ accessor), the prototype
 * takes no new names, and a record's own keys simply shadow it.
 */
const recordPrototype: object = Object.seal(
  Object.create(null, {
    toString: { value: () => "[object Object]", writable: true },
  }),
);

/** An empty record that inherits nothing but its text form, so no key a client sends can reach a prototype. */
export const bareRecord = <T = unknown>(): Record<string, T> => Object.create(recordPrototype) as Record<string, T>;

/** The own value of a record under a client-given key; never one inherited from a prototype. */
export function own<T>(record: Record<string, T>, key: string): T | undefined {
  return Object.hasOwn(record, key) ? record[key] : undefined;
}

/**
 * Query pairs to nested values: "k[]=1&k[]=2" gives {k: ["1", "2"]}, and
 * "boards[0][board_id]=x" gives {boards: [{board_id: "x"}]}. Brackets may arrive percent-encoded.
 * Every record is prototype-free.
 */
export function parseQuery(search: URLSearchParams): ParsedQuery {
  const root = bareRecord();
  for (const [rawKey, value] of search) {
    const match = /^([^[\]]+)((?:\[[^[\]]*\])*)$/.exec(rawKey);
    if (!match) {
      checkKey(rawKey);
      root[rawKey] = value;
      continue;
    }
    const path = [match[1], ...[...match[2].matchAll(/\[([^[\]]*)\]/g)].map((m) => m[1])];
    path.forEach(checkKey);
    if (path.slice(1).some((seg) => /^\d+$/.test(seg) && Number(seg) > maxQueryIndex)) refuseKey(rawKey);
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
      let child = seg === "" && Array.isArray(node) ? undefined : own(container, seg);
      if (typeof child !== "object" || child === null) {
        child = wantArray ? [] : bareRecord();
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
      const out = bareRecord();
      for (const [k, v] of Object.entries(value)) out[k] = compact(v);
      return out;
    }
    return value;
  };
  return compact(root) as ParsedQuery;
}

/** How deep a JSON body may nest objects and arrays; the page's deepest write is a handful. */
export const maxJsonDepth = 32;

/** The nesting depth of a JSON text, read without parsing it (so a deep one cannot exhaust the stack). */
export function jsonDepth(text: string): number {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 92)
        i++; // backslash: skip the escaped character
      else if (c === 34) inString = false;
    } else if (c === 34) {
      inString = true;
    } else if (c === 123 || c === 91) {
      depth++;
      if (depth > deepest) deepest = depth;
    } else if (c === 125 || c === 93) {
      depth--;
    }
  }
  return deepest;
}

/** Parses a JSON body into prototype-free records, refusing the prototype key and deep nesting. */
export function parseJsonBody(text: string): unknown {
  if (jsonDepth(text) > maxJsonDepth) throw badRequest(`That body nests deeper than ${maxJsonDepth} levels.`);
  let value: unknown;
  try {
    value = JSON.parse(text, (key, v: unknown) => {
      if (key === prototypeKey) refuseKey(key);
      if (v && typeof v === "object" && !Array.isArray(v)) return Object.assign(bareRecord(), v);
      return v;
    });
  } catch (error) {
    if (error instanceof HttpError) throw error;
    throw badRequest("That body is not valid JSON.");
  }
  return value;
}

/** A request header as the client sent it; never a value inherited from a prototype. */
export function header(req: IncomingMessage, name: string): string {
  const value = own(req.headers as Record<string, string | string[] | undefined>, name.toLowerCase());
  return typeof value === "string" ? value : "";
}

export type Body = { kind: "none" } | { kind: "json"; value: unknown } | { kind: "form"; value: FormData };

export const maxJsonBytes = 1024 * 1024;
export const maxUploadBytes = 20 * 1024 * 1024;
/** Room for a form's boundaries and part headers around a file of the largest size. */
export const multipartOverheadBytes = 64 * 1024;

/**
 * What a route reads of a request's body: JSON of at most `limit` bytes, and a form (a file) only
 * where `form` says so. A route with none (`null`) never reads what a client sends it.
 */
export type BodyRule = { limit: number; form?: boolean } | null;

/** The body most writes take: JSON of at most 1 MB. */
export const jsonBody: BodyRule = { limit: maxJsonBytes };
/** A form holding a file of at most `fileBytes`, with room for its boundaries and part headers. */
export const formBody = (fileBytes: number): BodyRule => ({ limit: fileBytes + multipartOverheadBytes, form: true });

export const bodyTexts = {
  tooLarge: "That is larger than this hub accepts.",
  sendJson: "Send JSON.",
  busy: "The hub is taking in other files just now. Try again in a moment.",
} as const;

const tooLarge = () => new HttpError(413, { message: bodyTexts.tooLarge });

/** Whether a request comes with a body: a length above 0, or one sent in chunks. */
export function hasBody(req: IncomingMessage): boolean {
  const length = header(req, "content-length").trim();
  return header(req, "transfer-encoding") !== "" || (length !== "" && length !== "0");
}

const isForm = (req: IncomingMessage) => header(req, "content-type").toLowerCase().startsWith("multipart/form-data");

/**
 * Refuses a body on its headers alone, before a byte of it is read: a length past what the route
 * takes (413), or a form, or anything but JSON, where the route takes JSON only (415).
 */
export function checkBodyHeaders(req: IncomingMessage, rule: BodyRule): void {
  if (rule === null || !hasBody(req)) return;
  const declared = header(req, "content-length").trim();
  if (declared !== "" && !(/^\d+$/.test(declared) && Number(declared) <= rule.limit)) throw tooLarge();
  if (isForm(req) ? !rule.form : !header(req, "content-type").toLowerCase().startsWith("application/json")) {
    throw new HttpError(415, { message: bodyTexts.sendJson });
  }
}

/** Whether the route's body is a form, so reading it takes one of the hub's upload slots. */
export const readsForm = (req: IncomingMessage, rule: BodyRule): boolean => rule !== null && rule.form === true && hasBody(req) && isForm(req);

/**
 * The body's bytes, up to `limit`: past it the reading stops at once (413) and what was read is let
 * go, so a body streamed without a length costs the hub no more than the route takes.
 */
function readRaw(req: IncomingMessage, limit: number): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    let chunks: Buffer[] = [];
    let size = 0;
    const finish = (error: unknown) => {
      req.off("data", onData);
      req.off("end", onEnd);
      req.off("error", onError);
      req.off("aborted", onError);
      if (error) {
        chunks = [];
        reject(error);
      } else resolve(Buffer.concat(chunks));
    };
    const onData = (chunk: Buffer) => {
      size += chunk.length;
      if (size > limit) {
        req.pause();
        finish(tooLarge());
        return;
      }
      chunks.push(chunk);
    };
    const onEnd = () => finish(null);
    const onError = () => finish(badRequest("The body did not arrive whole."));
    req.on("data", onData);
    req.on("end", onEnd);
    req.on("error", onError);
    req.on("aborted", onError);
  });
}

/** Reads the body a route takes (JSON, or a form where the route takes one); nothing for a route that takes none. */
export async function readBody(req: IncomingMessage, rule: BodyRule = jsonBody): Promise<Body> {
  if (rule === null || !hasBody(req)) return { kind: "none" };
  checkBodyHeaders(req, rule);
  const raw = await readRaw(req, rule.limit);
  if (isForm(req)) {
    try {
      // A view of the bytes read, not a copy: an upload can be 20 MB.
      const bytes = new Uint8Array(raw.buffer as ArrayBuffer, raw.byteOffset, raw.byteLength);
      const value = await new Response(bytes, { headers: { "content-type": header(req, "content-type") } }).formData();
      return { kind: "form", value };
    } catch {
      throw badRequest("That form could not be read.");
    }
  }
  if (raw.length === 0) return { kind: "none" };
  return { kind: "json", value: parseJsonBody(raw.toString("utf8")) };
}

/**
 * The hub's upload slots: how many forms of files it reads at once. A form that finds none free is
 * answered 503 before it is read, so files sent together cannot hold more than these in memory.
 */
export class UploadSlots {
  private taken = 0;
  constructor(readonly size: number) {}

  /** How many slots are free now. */
  get free(): number {
    return this.size - this.taken;
  }

  /** A slot and the function that gives it back (once), or null when every slot is taken. */
  take(): (() => void) | null {
    if (this.taken >= this.size) return null;
    this.taken++;
    let given = false;
    return () => {
      if (given) return;
      given = true;
      this.taken--;
    };
  }
}

export const busyWithUploads = () => new HttpError(503, { message: bodyTexts.busy }, { "retry-after": "1" });
