// The gate every optimistic write passes: at most two on the wire at once, first come first served,
// each retried after 800 ms and again after 2000 ms while the hub cannot be reached or its gateway
// answers 502, 503 or 504.
import { HubError, isHubUnreachable } from "../hub/errors";

export const WRITE_SLOTS = 2;
export const RETRY_WAITS_MS = [800, 2000] as const;

let running = 0;
const line: Array<() => void> = [];

function acquire(): Promise<void> {
  if (running < WRITE_SLOTS) {
    running += 1;
    return Promise.resolve();
  }
  return new Promise((resolve) => line.push(resolve));
}

function release(): void {
  const next = line.shift();
  if (next)
    next(); // the slot passes straight to the first in line
  else running -= 1;
}

/** No answer from the hub (network failure or time-out), or a gateway that could not reach it. */
export function isRetryable(error: unknown): boolean {
  if (error instanceof HubError) return error.status === 502 || error.status === 503 || error.status === 504;
  return isHubUnreachable(error);
}

/**
 * The hub did not answer in time. The request may have reached it and been carried out, so a write
 * is not sent again on its own: a create would be made twice.
 */
export function isTimedOut(error: unknown): boolean {
  if (!isHubUnreachable(error)) return false;
  const flagged = (error as { timedOut?: unknown }).timedOut;
  if (typeof flagged === "boolean") return flagged;
  // The transport wraps failures to connect around the platform's error; its time-outs have no cause.
  return error.cause === undefined;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Runs `fn` inside the gate, retrying a retryable failure twice (the waits keep the slot). */
export async function withRetry<T>(fn: () => Promise<T>, options: { retry?: boolean } = {}): Promise<T> {
  const retry = options.retry ?? true;
  await acquire();
  try {
    for (let attempt = 0; ; attempt += 1) {
      try {
        return await fn();
      } catch (error) {
        const wait = RETRY_WAITS_MS[attempt];
        if (!retry || wait === undefined || !isRetryable(error) || isTimedOut(error)) throw error;
        await sleep(wait);
      }
    }
  } finally {
    release();
  }
}
