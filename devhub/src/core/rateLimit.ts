// Attempt limits: after too many failures (or attempts) inside the window, answer 429 with retry-after.
import type { IncomingMessage } from "node:http";
import type { Clock } from "./clock.ts";
import { HttpError } from "./http.ts";

export class RateLimiter {
  private failures = new Map<string, { count: number; since: number }>();

  constructor(
    private readonly clock: Clock,
    readonly maxFailures = 5,
    readonly windowMs = 60_000,
  ) {}

  /** Throws 429 while the key is locked out. */
  check(key: string): void {
    const entry = this.failures.get(key);
    if (!entry) return;
    const left = entry.since + this.windowMs - this.clock.now();
    if (left <= 0) {
      this.failures.delete(key);
      return;
    }
    if (entry.count >= this.maxFailures) {
      throw new HttpError(429, { message: "Too many attempts. Try again later." }, { "retry-after": String(Math.ceil(left / 1000)) });
    }
  }

  /**
   * Checks and counts one attempt at once, before any awaited work, so attempts sent together are
   * counted together; `forgive` takes back one that succeeded, `clear` all of a key.
   */
  attempt(key: string): void {
    this.check(key);
    this.fail(key);
  }

  forgive(key: string): void {
    const entry = this.failures.get(key);
    if (entry && entry.count > 0) entry.count -= 1;
  }

  fail(key: string): void {
    if (!this.failures.has(key) && this.failures.size >= RateLimiter.mostKeys) this.prune();
    const entry = this.failures.get(key);
    if (!entry || entry.since + this.windowMs <= this.clock.now()) this.failures.set(key, { count: 1, since: this.clock.now() });
    else entry.count += 1;
  }

  /** Keys held at once: a client sending endless new addresses must not grow the table without end. */
  static readonly mostKeys = 10_000;

  /**
   * Drops the entries whose window has passed, then the oldest that lock nothing out, and only then
   * the oldest lockouts, while the table is still full.
   */
  private prune(): void {
    const now = this.clock.now();
    for (const [key, entry] of this.failures) if (entry.since + this.windowMs <= now) this.failures.delete(key);
    for (const spare of [(count: number) => count < this.maxFailures, () => true]) {
      for (const [key, entry] of this.failures) {
        if (this.failures.size < RateLimiter.mostKeys) return;
        if (spare(entry.count)) this.failures.delete(key);
      }
    }
  }

  clear(key?: string): void {
    if (key === undefined) this.failures.clear();
    else this.failures.delete(key);
  }
}

/** The client a request comes from, as auth limits count it: its network address. */
export const clientOf = (req: IncomingMessage): string => req.socket.remoteAddress ?? "unknown";
