// A stand-in for the pusher-js client that the tests drive by hand: events on the channel,
// connection state changes, and what the link did to it (options, channel, teardown).
import type { Options } from "pusher-js";
import type { LiveChannel, LiveClient } from "../connect.ts";

export class FakeClient implements LiveClient {
  readonly handlers = new Map<string, Array<(data: unknown) => void>>();
  readonly stateHandlers: Array<(s: { previous: string; current: string }) => void> = [];
  subscribedTo: string | null = null;
  disconnected = false;
  unbound = false;

  constructor(
    readonly key: string,
    readonly options: Options,
  ) {}

  subscribe(channel: string): LiveChannel {
    this.subscribedTo = channel;
    return {
      bind: (event, callback) => {
        this.handlers.set(event, [...(this.handlers.get(event) ?? []), callback]);
      },
      unbind_all: () => {
        this.handlers.clear();
        this.unbound = true;
      },
    };
  }

  connection = {
    bind: (_event: "state_change", callback: (s: { previous: string; current: string }) => void) => {
      this.stateHandlers.push(callback);
    },
    unbind_all: () => {
      this.stateHandlers.length = 0;
    },
  };

  unbind_all(): void {}

  disconnect(): void {
    this.disconnected = true;
  }

  /** An event on the channel, as the hub would send it. */
  emit(event: string, data: unknown = {}): void {
    for (const handler of this.handlers.get(event) ?? []) handler(data);
  }

  state(current: string, previous = "connected"): void {
    for (const handler of [...this.stateHandlers]) handler({ previous, current });
  }
}

/** Records every client the link creates; `last` is the live one. */
export function fakeClients() {
  const made: FakeClient[] = [];
  return {
    made,
    last: () => made[made.length - 1],
    createClient: (key: string, options: Options) => {
      const client = new FakeClient(key, options);
      made.push(client);
      return client;
    },
  };
}
