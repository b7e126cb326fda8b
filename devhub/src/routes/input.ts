// Reading fields of a JSON body: shapes checked, messages in the hub's own words.
import { badRequest, type Body } from "../http.ts";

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
