// The two cores every hub operation runs on: the JSON request core and the multipart upload core.
// They build the URL, add the bearer token, limit the wait (for the answer's head and, separately,
// for reading its body) and turn every failure into a HubError or a HubUnreachableError.
import { HubError, HubUnreachableError, parseRetryAfter, type HubErrorBody } from "./errors.ts";

export type FetchLike = (input: string, init: RequestInit) => Promise<Response>;

export type HubClientOptions = {
  /** The hub URL as stored; trailing "/" are dropped and "/api" appended to form the API root. */
  baseUrl: string;
  /** Asked before every request; may be asynchronous. */
  getToken?: () => string | null | undefined | Promise<string | null | undefined>;
  fetch?: FetchLike;
  /** Limit for ordinary requests (for the head, and again for reading the body). */
  timeoutMs?: number;
  onUnauthorized?: () => void;
  /** The device clock, for the "now" of session and request operations. */
  now?: () => number;
};

export type QueryValue = string | number | boolean | null | undefined | ReadonlyArray<string | number | boolean>;
export type Query = Record<string, QueryValue>;
export type HttpMethod = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

export interface HubCore {
  request<T = unknown>(method: HttpMethod, path: string, body?: unknown, query?: Query): Promise<T>;
  upload<T = unknown>(path: string, file: Blob | string, fileName?: string, field?: string): Promise<T>;
  now(): number;
}

export const defaultTimeoutMs = 15000;
export const uploadTimeoutMs = 120000;
export const uploadTooLongText = "The upload took too long and was stopped.";
export const uploadTooLargeText = "That file is larger than this hub accepts.";

export function apiRoot(baseUrl: string): string {
  return baseUrl.replace(/\/+$/, "") + "/api";
}

/** Query object to "?a=1&c[]=2…": null, absent and empty values are left out; arrays repeat "key[]". */
export function encodeQuery(query: Query | undefined): string {
  if (!query) return "";
  const pairs: string[] = [];
  for (const [key, value] of Object.entries(query)) {
    if (value === null || value === undefined || value === "") continue;
    if (Array.isArray(value)) {
      for (const item of value) pairs.push(`${encodeURIComponent(key)}[]=${encodeURIComponent(String(item))}`);
    } else {
      pairs.push(`${encodeURIComponent(key)}=${encodeURIComponent(String(value))}`);
    }
  }
  return pairs.length > 0 ? "?" + pairs.join("&") : "";
}

/** Runs `work` with a time limit; on expiry aborts `controller` and rejects with `message`. */
function withinLimit<T>(work: Promise<T>, ms: number, controller: AbortController, message: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expired = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      controller.abort();
      reject(new HubUnreachableError(message));
    }, ms);
  });
  return Promise.race([work, expired]).finally(() => clearTimeout(timer));
}

/** A failure of the fetch itself: the platform's TypeError means the hub could not be reached. */
function transportFailure(error: unknown): unknown {
  if (error instanceof TypeError && !(error instanceof HubUnreachableError)) {
    return new HubUnreachableError(error.message, { cause: error });
  }
  return error;
}

function parseJson(text: string): unknown {
  if (text === "") return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function createCore(options: HubClientOptions): HubCore {
  const root = apiRoot(options.baseUrl);
  const timeoutMs = options.timeoutMs ?? defaultTimeoutMs;
  const fetchFn: FetchLike = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  const lateText = `The hub at ${options.baseUrl} didn't respond in time.`;

  async function authHeader(headers: Record<string, string>): Promise<void> {
    const token = options.getToken ? await options.getToken() : null;
    if (token) headers.Authorization = `Bearer ${token}`;
  }

  // Reads the answer (steps shared by both cores) with its own time limit for the body.
  async function settle<T>(response: Response, controller: AbortController, limitMs: number, message: string, upload: boolean): Promise<T> {
    if (!upload && response.status === 204) return undefined as T;
    let text: string;
    try {
      text = await withinLimit(response.text(), limitMs, controller, message);
    } catch (error) {
      throw transportFailure(error);
    }
    const value = parseJson(text);
    if (response.status >= 200 && response.status <= 299) return value as T;
    if (response.status === 401) options.onUnauthorized?.();
    let body: HubErrorBody = isObject(value) ? (value as HubErrorBody) : { message: text.slice(0, 200) };
    if (upload && response.status === 413) body = { message: uploadTooLargeText };
    throw new HubError(response.status, body, parseRetryAfter(response.headers.get("retry-after")));
  }

  async function send<T>(url: string, init: RequestInit, limitMs: number, message: string, upload: boolean): Promise<T> {
    const controller = new AbortController();
    let response: Response;
    try {
      response = await withinLimit(fetchFn(url, { ...init, signal: controller.signal }), limitMs, controller, message);
    } catch (error) {
      throw transportFailure(error);
    }
    return settle<T>(response, controller, limitMs, message, upload);
  }

  return {
    now: options.now ?? (() => Date.now()),

    async request<T>(method: HttpMethod, path: string, body?: unknown, query?: Query): Promise<T> {
      const headers: Record<string, string> = { Accept: "application/json" };
      if (body !== undefined) headers["Content-Type"] = "application/json";
      await authHeader(headers);
      const init: RequestInit = { method, headers };
      if (body !== undefined) init.body = JSON.stringify(body);
      return send<T>(root + path + encodeQuery(query), init, timeoutMs, lateText, false);
    },

    async upload<T>(path: string, file: Blob | string, fileName?: string, field = "file"): Promise<T> {
      const form = new FormData();
      if (file instanceof Blob) form.append(field, file, fileName ?? (file instanceof File ? file.name : "file"));
      else form.append(field, file);
      const headers: Record<string, string> = { Accept: "application/json" };
      await authHeader(headers);
      return send<T>(root + path, { method: "POST", headers, body: form }, uploadTimeoutMs, uploadTooLongText, true);
    },
  };
}
