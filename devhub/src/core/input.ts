// Reading fields of a JSON body: shapes checked, messages in the hub's own words.
import { badRequest, HttpError, type Body } from "./http.ts";

export type Fields = Record<string, unknown>;

/** The JSON body as an object ({} when there is none). */
export function fields(body: Body): Fields {
  if (body.kind === "none") return {};
  if (body.kind !== "json" || typeof body.value !== "object" || body.value === null || Array.isArray(body.value)) {
    throw badRequest("Send a JSON object.");
  }
  return body.value as Fields;
}

export const text = (f: Fields, key: string): string => (typeof f[key] === "string" ? (f[key] as string) : "");

export const emailShape = /^\S+@\S+\.\S+$/;
export const minPasswordLength = 8;

/** How many levels of objects and arrays a value holds (0 for a plain value). */
export function depthOf(value: unknown): number {
  if (typeof value !== "object" || value === null) return 0;
  let deepest = 0;
  for (const inner of Object.values(value)) deepest = Math.max(deepest, depthOf(inner));
  return deepest + 1;
}

/**
 * A record a client grows piece by piece, as the JSON text to store: refused with 413 when it would
 * pass `maxBytes`, so nothing is stored and every later read of it stays small.
 */
export function storedText(record: unknown, maxBytes: number, what: string): string {
  const textOf = JSON.stringify(record);
  if (Buffer.byteLength(textOf) > maxBytes) {
    throw new HttpError(413, { message: `${what} are kept up to ${Math.round(maxBytes / 1024)} KB; that change would pass it, so nothing was saved.` });
  }
  return textOf;
}
