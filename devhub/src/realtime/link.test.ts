// The page's live link (pusher-js, its Node build over a real WebSocket) against the stand-in hub
// on 127.0.0.1: what another device changes reaches this window's cache without a poll, another
// user's channel stays shut, a dropped socket comes back, and the live status says what happened.
import { QueryClient } from "@tanstack/react-query";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { HubClient, type RealtimeConfig } from "../../../ui/core/hub/index.ts";
import { connectRealtime, REBUILD_MS, type RealtimeDeps } from "../../../ui/core/realtime/index.ts";
import { liveStatusWord, QUIET_AFTER_WRITE_MS, useLiveStatusStore } from "../../../ui/core/stores/liveStatusStore.ts";
import { resetWriteChain } from "../../../ui/sessions/chain.ts";
import { resetAll } from "../../../ui/core/links/index.ts";
import { timerDeps } from "../../../ui/sessions/links.ts";
import { testHub } from "../../test/helpers.ts";

type TestHub = Awaited<ReturnType<typeof testHub>>;
let hub: TestHub;
beforeAll(async () => {
  hub = await testHub();
});
afterAll(() => hub.close());

const stops: Array<() => void> = [];
beforeEach(async () => {
  await hub.call("POST", "/__test/reset");
  useLiveStatusStore.setState({ live: "off", lastEventAt: null, silent: false });
  resetWriteChain();
});
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
  vi.useRealTimers();
  resetAll();
});

const status = () => liveStatusWord(useLiveStatusStore.getState());
const until = (check: () => void, timeout = 5000) => vi.waitFor(check, { timeout, interval: 20 });

/** One window: its own hub client (every request it sends is recorded), its cache and its link. */
function openWindow(on: TestHub, token: string, overrides: Partial<RealtimeDeps> = {}) {
  const requests: string[] = [];
  const client = new HubClient({
    baseUrl: on.url,
    getToken: () => token,
    fetch: (input, init) => {
      requests.push(`${init?.method ?? "GET"} ${new URL(String(input)).pathname}`);
      return fetch(input, init);
    },
  });
  const qc = new QueryClient();
  // The running session's entries are written through the timer's own receiver: same cache.
  timerDeps.set({ qc, hub: () => client });
  const notify = vi.fn();
  const stop = connectRealtime({ hub: () => client, qc, notify, ...overrides });
  stops.push(stop);
  return { client, qc, requests, stop, notify };
}

async function signIn(email: string) {
  const { token, user } = await hub.register(email);
  return { token, id: user.id };
}

// Sockets reconnect in real time; a slow machine gets room beyond the default five seconds.
describe("the live link against the stand-in hub", { timeout: 20_000 }, () => {
  it("puts a session started on another device into this window's cache through session.changed, with no poll", async () => {
    const ada = await signIn("ada@example.com");
    const other = (await hub.call("POST", "/api/auth/login", { body: { email: "ada@example.com", password: "correct horse", device_name: "Phone" } })).body
      .token;
    const win = openWindow(hub, ada.token);
    await until(() => expect(status()).toBe("unproven"));

    const started = await hub.call("POST", "/api/sessions", { token: other, body: { mode: "open", task_title: "Draft" } });
    await until(() => expect(win.qc.getQueryData<{ id: number }>(["session", "active"])?.id).toBe(started.body.data.id));
    expect(win.qc.getQueryData(["session", "held"])).toBeNull();
    expect(win.qc.getQueryData(["session", "break"])).toBeNull();
    expect(status()).toBe("live");
    expect(win.requests).toEqual(["GET /api/realtime", "POST /api/broadcasting/auth"]);

    await hub.call("POST", `/api/sessions/${started.body.data.id}/events`, { token: other, body: { type: "stop" } });
    await until(() => expect(win.qc.getQueryData(["session", "active"])).toBeNull());
  });

  it("is refused another user's channel: the status stays connecting and that user's events never arrive", async () => {
    const ada = await signIn("ada@example.com");
    const bo = await signIn("bo@example.com");
    const real = await new HubClient({ baseUrl: hub.url, getToken: () => ada.token }).realtime();
    const client = new HubClient({ baseUrl: hub.url, getToken: () => ada.token });
    const qc = new QueryClient();
    timerDeps.set({ qc });
    const auth = vi.spyOn(client, "broadcastAuth");
    stops.push(
      connectRealtime({
        qc,
        notify: vi.fn(),
        hub: () => ({ realtime: async () => ({ ...(real as RealtimeConfig), channel: `private-user.${bo.id}` }), broadcastAuth: client.broadcastAuth }),
      }),
    );
    await until(() => expect(auth).toHaveBeenCalledTimes(1));
    expect(auth.mock.calls[0][1]).toBe(`private-user.${bo.id}`);
    await expect(auth.mock.results[0].value).rejects.toMatchObject({ status: 403 });
    await until(() => expect(useLiveStatusStore.getState().live).toBe("connecting"));

    await hub.call("POST", "/api/sessions", { token: bo.token, body: { mode: "open" } });
    const pushed = await hub.call("POST", "/__test/realtime/push", { body: { user_ids: [bo.id], event: "queue.changed" } });
    expect(pushed.body.subscribed).toEqual([]);
    expect(qc.getQueryData(["session", "active"])).toBeUndefined();
    expect(status()).toBe("connecting");
  });

  it("moves to connecting when the socket drops, then subscribes again and carries events", async () => {
    const ada = await signIn("ada@example.com");
    const win = openWindow(hub, ada.token);
    await until(() => expect(status()).toBe("unproven"));

    const seen: string[] = [];
    const unsubscribe = useLiveStatusStore.subscribe((s) => seen.push(s.live));
    expect((await hub.call("POST", "/__test/realtime/drop", { body: { user_id: ada.id } })).body.dropped).toBe(1);
    await until(() => expect(seen).toContain("connecting"));
    await until(() => expect(useLiveStatusStore.getState().live).toBe("live"), 8000);
    unsubscribe();
    expect(win.requests.filter((r) => r === "POST /api/broadcasting/auth")).toHaveLength(2);

    win.qc.setQueryData(["myQueue"], []);
    await hub.call("PUT", "/api/me/queue", { token: ada.token, body: { items: [] } });
    await until(() => expect(win.qc.getQueryState(["myQueue"])?.isInvalidated).toBe(true));
    expect(status()).toBe("live");
  });

  it("turns live updates off for good when the hub answers null, and never opens a socket", async () => {
    const off = await testHub({ realtime: { enabled: false, key: "k", secret: "s" } });
    try {
      const { token } = await off.register();
      vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
      const createClient = vi.fn();
      const win = openWindow(off, token, { createClient });
      await until(() => expect(win.requests).toEqual(["GET /api/realtime"]));
      await Promise.resolve();
      expect(useLiveStatusStore.getState().live).toBe("off");
      vi.advanceTimersByTime(REBUILD_MS * 3);
      expect(win.requests).toEqual(["GET /api/realtime"]);
      expect(createClient).not.toHaveBeenCalled();
      expect(status()).toBe("off");
    } finally {
      vi.useRealTimers();
      await off.close();
    }
  });

  it("turns silent when a write is not echoed within the quiet limit, and the next event clears it", async () => {
    const ada = await signIn("ada@example.com");
    openWindow(hub, ada.token);
    await until(() => expect(status()).toBe("unproven"));
    await hub.call("PUT", "/api/me/queue", { token: ada.token, body: { items: [] } });
    await until(() => expect(status()).toBe("live"));

    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    useLiveStatusStore.getState().expectLiveEvent();
    vi.advanceTimersByTime(QUIET_AFTER_WRITE_MS - 1);
    expect(status()).toBe("live");
    vi.advanceTimersByTime(1);
    expect(status()).toBe("silent");

    await hub.call("PUT", "/api/me/sprint", { token: ada.token, body: { sprint: null } });
    await until(() => expect(status()).toBe("live"));

    // An echo inside the limit keeps it live.
    const before = useLiveStatusStore.getState().lastEventAt;
    useLiveStatusStore.getState().expectLiveEvent();
    vi.advanceTimersByTime(QUIET_AFTER_WRITE_MS - 1000);
    await hub.call("PUT", "/api/me/sprint", { token: ada.token, body: { sprint: null } });
    await until(() => expect(useLiveStatusStore.getState().lastEventAt).not.toBe(before));
    vi.advanceTimersByTime(QUIET_AFTER_WRITE_MS);
    expect(status()).toBe("live");
  });
});
