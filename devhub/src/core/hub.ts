// The hub's shared state handed to every route: storage, clock, settings, faults and the outbox.
import { Clock } from "./clock.ts";
import { openDb, type Db } from "./db.ts";
import { FaultTable } from "./faults.ts";
import { RateLimiter } from "./rateLimit.ts";
import { UploadSlots } from "./http.ts";
import { Realtime } from "./channels.ts";
import type { HubSettings } from "./settings.ts";

export type Mail = { to: string; kind: string; code?: string };

export class Hub {
  readonly db: Db;
  readonly clock = new Clock();
  readonly faults = new FaultTable();
  /** Failed sign-ins and code attempts, per e-mail address (and password checks per user). */
  readonly limits = new RateLimiter(this.clock);
  /** Per client address: registrations (every one counts) and failed sign-ins (to any address). */
  readonly clientLimits = {
    register: new RateLimiter(this.clock, 10, 10 * 60_000),
    signIn: new RateLimiter(this.clock, 20, 60_000),
  };
  /** Forms of files read at once; each may hold a 20 MB file while it is read and stored. */
  readonly uploads = new UploadSlots(4);
  /** Mail the hub would have sent; kept for the test-control API, printed when asked to. */
  outbox: Mail[] = [];
  /** The live channels; writes announce themselves through `realtime/events.ts`. */
  readonly realtime: Realtime;

  constructor(readonly settings: HubSettings) {
    this.db = openDb(settings.database);
    this.realtime = new Realtime(settings.realtime);
  }

  /** Mail kept for the test-control API: the newest ones only. */
  static readonly outboxSize = 1000;

  mail(message: Mail): void {
    this.outbox.push(message);
    if (this.outbox.length > Hub.outboxSize) this.outbox.splice(0, this.outbox.length - Hub.outboxSize);
    if (this.settings.printMail) {
      console.log(`devhub mail to ${message.to}: ${message.kind}${message.code ? ` code ${message.code}` : ""}`);
    }
  }
}
