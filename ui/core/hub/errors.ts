// The two ways a hub call fails: the hub answered with an error status (`HubError`), or no usable
// answer came back at all (`HubUnreachableError`, a TypeError: network failure or time-out).

export type HubErrorBody = {
  message?: string;
  errors?: Record<string, string[] | undefined>;
  code?: string;
  [key: string]: unknown;
};

export class HubError extends Error {
  readonly status: number;
  readonly body: HubErrorBody;
  readonly retryAfter: number | undefined;

  constructor(status: number, body: HubErrorBody, retryAfter?: number) {
    const message = typeof body.message === "string" && body.message !== "" ? body.message : `Request failed (${status})`;
    super(message);
    this.name = "HubError";
    this.status = status;
    this.body = body;
    this.retryAfter = retryAfter;
  }

  /** The first message the hub listed for a form field, if any. */
  field(name: string): string | undefined {
    const list = this.body.errors?.[name];
    return Array.isArray(list) && typeof list[0] === "string" ? list[0] : undefined;
  }
}

/**
 * No usable answer from the hub: the connection failed, or the hub did not answer (or finish
 * answering) within the limit. It is a TypeError like the platform's own network failures, but only
 * failures of the transport are ever wrapped in it, so a programming error elsewhere that happens to
 * be a TypeError is never mistaken for an unreachable hub.
 */
export class HubUnreachableError extends TypeError {
  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
    this.name = "HubUnreachableError";
  }
}

export function isHubUnreachable(error: unknown): error is HubUnreachableError {
  return error instanceof HubUnreachableError;
}

/** The "retry-after" header as seconds: only a finite number above 0 counts. */
export function parseRetryAfter(header: string | null): number | undefined {
  if (header === null || header.trim() === "") return undefined;
  const seconds = Number(header);
  return Number.isFinite(seconds) && seconds > 0 ? seconds : undefined;
}
