// The window's live link to the hub: the user's private channel over the Pusher channels protocol,
// at the host the hub names. It keeps the live-status store up to date and rebuilds itself when the
// hub cannot be reached, the subscription fails or the connection drops.
import type { QueryClient } from "@tanstack/react-query";
import Pusher, { type ChannelAuthorizationCallback, type Options } from "pusher-js";
import { notify } from "../bridge/index.ts";
import { queryClient } from "../cache/queryClient.ts";
import type { HubClient, RealtimeConfig } from "../hub/index.ts";
import { getHub } from "../hub/session.ts";
import { useLiveStatusStore } from "../stores/liveStatusStore.ts";
import { handleLiveEvent, invalidatePrefixes, liveEventNames, SESSIONS_DEBOUNCE_MS, type LiveContext } from "./events.ts";

/** After this long without a working subscription the link is torn down and built again. */
export const REBUILD_MS = 60_000;
export const authFailedText = "Channel authorization failed";

/** The parts of a pusher-js channel the link uses. */
export interface LiveChannel {
  bind(event: string, callback: (data: unknown) => void): unknown;
  unbind_all(): unknown;
}

/** The parts of a pusher-js client the link uses. */
export interface LiveClient {
  subscribe(channel: string): LiveChannel;
  connection: {
    bind(event: "state_change", callback: (states: { previous: string; current: string }) => void): unknown;
    unbind_all(): unknown;
  };
  unbind_all(): unknown;
  disconnect(): void;
}

export type RealtimeDeps = {
  hub: () => Pick<HubClient, "realtime" | "broadcastAuth">;
  qc: QueryClient;
  now: () => number;
  notify: (title: string, body: string) => void;
  createClient: (key: string, options: Options) => LiveClient;
};

const defaults: RealtimeDeps = {
  hub: () => getHub(),
  qc: queryClient,
  now: () => Date.now(),
  notify: (title, body) => void notify(title, body),
  createClient: (key, options) => new Pusher(key, options),
};

/** The client options: only the hub's host and port, plain or TLS as it says, no statistics. */
export function clientOptions(config: RealtimeConfig, hub: Pick<HubClient, "broadcastAuth">): Options {
  return {
    cluster: "",
    wsHost: config.host,
    wsPort: config.port,
    wssPort: config.port,
    forceTLS: config.scheme === "https",
    enabledTransports: ["ws", "wss"],
    enableStats: false,
    channelAuthorization: {
      customHandler: ({ socketId, channelName }, callback) => {
        hub.broadcastAuth(socketId, channelName).then(
          (answer) => callback(null, answer as Parameters<ChannelAuthorizationCallback>[1]),
          (error: unknown) => callback(error instanceof Error ? error : new Error(authFailedText), null),
        );
      },
    },
  };
}

/** Records that a live event arrived: the link is proven, and no longer silent. */
export function noteLiveEvent(now: number = Date.now()): void {
  useLiveStatusStore.getState().noteEvent(now);
}

/** A config the client can be built from; anything else counts as a failed fetch. */
export function usableConfig(value: unknown): value is RealtimeConfig {
  const c = value as Partial<RealtimeConfig> | null;
  return (
    typeof c === "object" &&
    c !== null &&
    typeof c.key === "string" &&
    c.key !== "" &&
    typeof c.host === "string" &&
    c.host !== "" &&
    typeof c.port === "number" &&
    Number.isInteger(c.port) &&
    c.port > 0 &&
    c.port < 65536 &&
    typeof c.channel === "string" &&
    c.channel !== ""
  );
}

const setLive = (live: "off" | "connecting" | "live") => useLiveStatusStore.getState().setLive(live);

/** Opens the live link; answers the function that stops it. */
export function connectRealtime(overrides: Partial<RealtimeDeps> = {}): () => void {
  const deps: RealtimeDeps = { ...defaults, ...overrides };
  let stopped = false;
  let rebuildTimer: ReturnType<typeof setTimeout> | null = null;
  let sessionsTimer: ReturnType<typeof setTimeout> | null = null;
  /** Each attempt has a number; answers of an older attempt are dropped. */
  let attempt = 0;
  let link: { client: LiveClient; channel: LiveChannel } | null = null;
  let subscribed = false;

  const ctx: LiveContext = {
    qc: deps.qc,
    notify: deps.notify,
    debounceSessions: (run) => {
      if (sessionsTimer !== null) clearTimeout(sessionsTimer);
      sessionsTimer = setTimeout(() => {
        sessionsTimer = null;
        run();
      }, SESSIONS_DEBOUNCE_MS);
    },
  };

  const cancelRebuild = () => {
    if (rebuildTimer !== null) clearTimeout(rebuildTimer);
    rebuildTimer = null;
  };

  const scheduleRebuild = () => {
    if (stopped || rebuildTimer !== null) return;
    rebuildTimer = setTimeout(() => {
      rebuildTimer = null;
      tearDown();
      void start();
    }, REBUILD_MS);
  };

  const tearDown = () => {
    subscribed = false;
    if (!link) return;
    const { client, channel } = link;
    link = null;
    channel.unbind_all();
    client.connection.unbind_all();
    client.unbind_all();
    client.disconnect();
  };

  const open = (config: RealtimeConfig) => {
    const client = deps.createClient(config.key, clientOptions(config, deps.hub()));
    const channel = client.subscribe(config.channel);
    link = { client, channel };

    channel.bind("pusher:subscription_succeeded", () => {
      subscribed = true;
      useLiveStatusStore.setState({ lastEventAt: null, silent: false });
      setLive("live");
      cancelRebuild();
      invalidatePrefixes(deps.qc, [["session", "active"], ["requests"], ["sprint"]]);
    });
    channel.bind("pusher:subscription_error", () => {
      subscribed = false;
      setLive("connecting");
      scheduleRebuild();
    });
    for (const name of liveEventNames) {
      channel.bind(name, (payload) => {
        noteLiveEvent(deps.now());
        // A fault in one event's handling must not reach the client's socket callbacks.
        try {
          handleLiveEvent(name, payload, ctx);
        } catch (error) {
          console.error(`live event ${name} failed`, error);
        }
      });
    }

    client.connection.bind("state_change", ({ current }) => {
      if (current === "connected" && subscribed) return;
      if (current !== "connected") subscribed = false;
      setLive("connecting");
      scheduleRebuild();
    });
  };

  const start = async () => {
    const mine = ++attempt;
    const failed = () => {
      setLive("off");
      scheduleRebuild();
    };
    let config: unknown;
    try {
      config = await deps.hub().realtime();
    } catch {
      if (!stopped && mine === attempt) failed();
      return;
    }
    if (stopped || mine !== attempt) return;
    if (config === null) {
      // This hub has no live updates: poll for good.
      setLive("off");
      return;
    }
    if (!usableConfig(config)) return failed();
    setLive("connecting");
    scheduleRebuild();
    try {
      open(config);
    } catch {
      tearDown();
      failed();
    }
  };

  void start();

  return () => {
    if (stopped) return;
    stopped = true;
    attempt++;
    cancelRebuild();
    if (sessionsTimer !== null) clearTimeout(sessionsTimer);
    sessionsTimer = null;
    tearDown();
    setLive("off");
  };
}
