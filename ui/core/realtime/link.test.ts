// The live link's rules with a hand-driven client and fake timers: the client's options, channel
// authorisation, the live status through connect, subscribe, drop and stop, the rebuild after
// 60 s, and what each event does to the cache.
import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queryClient } from "../cache/queryClient.ts";
import { queryKeys } from "../cache/queryKeys.ts";
import { HubError, type PresenceRow, type RealtimeConfig } from "../hub/index.ts";
import { liveStatusWord, useLiveStatusStore } from "../stores/liveStatusStore.ts";
import { beginSkip, beginWrite, resetWriteChain } from "../../sessions/chain.ts";
import { timerDeps } from "../../sessions/links.ts";
import { authFailedText, clientOptions, connectRealtime, REBUILD_MS } from "./connect.ts";
import { SESSIONS_DEBOUNCE_MS } from "./events.ts";
import { onLiveEvent } from "./links.ts";
import { fakeClients } from "./test/fakeClient.ts";
import { resetAll } from "../links/index.ts";

const config: RealtimeConfig = { key: "app-key", host: "127.0.0.1", port: 6001, scheme: "http", channel: "private-user.7" };

let qc: QueryClient;
let clients: ReturnType<typeof fakeClients>;
let realtime: ReturnType<typeof vi.fn<() => Promise<RealtimeConfig | null>>>;
let broadcastAuth: ReturnType<typeof vi.fn<(socketId: string, channel: string) => Promise<unknown>>>;
let notify: ReturnType<typeof vi.fn<(title: string, body: string) => void>>;
const stops: Array<() => void> = [];
const removers: Array<() => void> = [];

beforeEach(() => {
  vi.useFakeTimers();
  qc = new QueryClient();
  timerDeps.set({ qc });
  resetWriteChain();
  clients = fakeClients();
  realtime = vi.fn(async () => config as RealtimeConfig | null);
  broadcastAuth = vi.fn(async () => ({ auth: "app-key:sig" }));
  notify = vi.fn();
  useLiveStatusStore.setState({ live: "off", lastEventAt: null, silent: false });
});
afterEach(() => {
  queryClient.clear();
  for (const stop of stops.splice(0)) stop();
  for (const remove of removers.splice(0)) remove();
  resetAll();
  vi.useRealTimers();
});

async function connect() {
  const stop = connectRealtime({ hub: () => ({ realtime, broadcastAuth }), qc, notify, now: () => Date.now(), createClient: clients.createClient });
  stops.push(stop);
  await vi.advanceTimersByTimeAsync(0);
  return stop;
}

const live = () => useLiveStatusStore.getState().live;
const word = () => liveStatusWord(useLiveStatusStore.getState());
const stale = (key: readonly unknown[]) => qc.getQueryState(key)?.isInvalidated ?? null;
const seed = (...keys: ReadonlyArray<readonly unknown[]>) => keys.forEach((key) => qc.setQueryData(key, { seeded: true }));

async function subscribed() {
  await connect();
  clients.last().emit("pusher:subscription_succeeded");
  return clients.last();
}

describe("the realtime client", () => {
  it.each([
    ["plain", "http", false],
    ["TLS", "https", true],
  ])("connects %s to the hub's host and port only, without statistics", (_name, scheme, tls) => {
    const options = clientOptions({ ...config, scheme }, { broadcastAuth });
    expect(options).toMatchObject({
      cluster: "",
      wsHost: "127.0.0.1",
      wsPort: 6001,
      wssPort: 6001,
      forceTLS: tls,
      enabledTransports: ["ws", "wss"],
      enableStats: false,
    });
  });

  async function authorise(answer: () => Promise<unknown>) {
    broadcastAuth.mockImplementation(answer);
    const { channelAuthorization } = clientOptions(config, { broadcastAuth });
    const handler = (channelAuthorization as { customHandler: (params: { socketId: string; channelName: string }, callback: unknown) => void }).customHandler;
    const callback = vi.fn();
    handler({ socketId: "1.2", channelName: "private-user.7" }, callback);
    await vi.advanceTimersByTimeAsync(0);
    expect(broadcastAuth).toHaveBeenCalledWith("1.2", "private-user.7");
    return callback.mock.calls[0];
  }

  it("hands the hub's authorisation to the client unchanged", async () => {
    const answer = { auth: "app-key:abc", channel_data: "x" };
    expect(await authorise(async () => answer)).toEqual([null, answer]);
  });

  it("hands a refusal on as the error itself", async () => {
    const refusal = new HubError(403, { message: "You can't listen on that channel." });
    const [error, data] = await authorise(async () => Promise.reject(refusal));
    expect(error).toBe(refusal);
    expect(data).toBeNull();
  });

  it("turns a failure that is no error into one", async () => {
    const [error] = await authorise(async () => Promise.reject("nope"));
    expect(error).toBeInstanceOf(Error);
    expect(error.message).toBe(authFailedText);
  });
});

describe("the live status and the rebuild", () => {
  it("connects to the channel the hub names, then is unproven on subscription and live at the first event", async () => {
    await connect();
    expect(live()).toBe("connecting");
    expect(clients.last().key).toBe("app-key");
    expect(clients.last().subscribedTo).toBe("private-user.7");
    seed(["session", "active"], ["requests", 3, "inbox"], ["sprint"], ["myQueue"]);
    clients.last().emit("pusher:subscription_succeeded");
    expect(word()).toBe("unproven");
    expect([stale(["session", "active"]), stale(["requests", 3, "inbox"]), stale(["sprint"]), stale(["myQueue"])]).toEqual([true, true, true, false]);
    clients.last().emit("queue.changed");
    expect(word()).toBe("live");

    await vi.advanceTimersByTimeAsync(REBUILD_MS * 2);
    expect(realtime).toHaveBeenCalledTimes(1);
  });

  it("stays off for good when the hub has no live updates", async () => {
    realtime.mockResolvedValue(null);
    await connect();
    expect(live()).toBe("off");
    await vi.advanceTimersByTimeAsync(REBUILD_MS * 3);
    expect(realtime).toHaveBeenCalledTimes(1);
    expect(clients.made).toEqual([]);
  });

  it.each([
    ["cannot be reached", () => Promise.reject(new TypeError("fetch failed"))],
    ["names no usable host", async () => ({ ...config, port: "6001" })],
  ])("is off when the hub %s, and tries again after 60 s", async (_name, answer) => {
    realtime.mockImplementationOnce(answer as unknown as () => Promise<RealtimeConfig>);
    await connect();
    expect(live()).toBe("off");
    expect(clients.made).toEqual([]);
    await vi.advanceTimersByTimeAsync(REBUILD_MS - 1);
    expect(realtime).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(realtime).toHaveBeenCalledTimes(2);
    expect(live()).toBe("connecting");
  });

  it("rebuilds after 60 s when the subscription never succeeds", async () => {
    await connect();
    const first = clients.last();
    await vi.advanceTimersByTimeAsync(REBUILD_MS);
    expect(first.disconnected).toBe(true);
    expect(first.unbound).toBe(true);
    expect(clients.made).toHaveLength(2);
    clients.last().emit("pusher:subscription_succeeded");
    expect(live()).toBe("live");
  });

  it.each([
    ["a refused subscription", (c: ReturnType<typeof clients.last>) => c.emit("pusher:subscription_error", { type: "AuthError", status: 403 })],
    ["a dropped connection", (c: ReturnType<typeof clients.last>) => c.state("connecting")],
    ["an unavailable connection", (c: ReturnType<typeof clients.last>) => c.state("unavailable", "connecting")],
  ])("moves to connecting on %s and rebuilds once after 60 s", async (_name, trouble) => {
    const client = await subscribed();
    trouble(client);
    expect(live()).toBe("connecting");
    trouble(client);
    await vi.advanceTimersByTimeAsync(REBUILD_MS);
    expect(client.disconnected).toBe(true);
    expect(realtime).toHaveBeenCalledTimes(2);
    expect(clients.made).toHaveLength(2);
  });

  it("needs a new subscription after the connection comes back", async () => {
    const client = await subscribed();
    client.state("connecting");
    client.state("connected", "connecting");
    expect(live()).toBe("connecting");
    client.emit("pusher:subscription_succeeded");
    expect(live()).toBe("live");
    await vi.advanceTimersByTimeAsync(REBUILD_MS);
    expect(realtime).toHaveBeenCalledTimes(1);
  });

  it("leaves a connected, subscribed link alone", async () => {
    const client = await subscribed();
    client.state("connected", "connecting");
    expect(live()).toBe("live");
    await vi.advanceTimersByTimeAsync(REBUILD_MS);
    expect(clients.made).toHaveLength(1);
  });

  it("stops: off, torn down, no rebuild, and a late answer opens nothing", async () => {
    let answer!: (c: RealtimeConfig) => void;
    realtime.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const stop = await connect();
    stop();
    answer(config);
    await vi.advanceTimersByTimeAsync(REBUILD_MS * 2);
    expect(clients.made).toEqual([]);
    expect(live()).toBe("off");

    const stopLive = await connect();
    const client = clients.last();
    client.emit("pusher:subscription_succeeded");
    stopLive();
    expect(client.disconnected).toBe(true);
    expect(live()).toBe("off");
    await vi.advanceTimersByTimeAsync(REBUILD_MS * 2);
    expect(clients.made).toHaveLength(1);
  });

  it("turns silent 6000 ms after a write that no event answers, and the next event clears it", async () => {
    const client = await subscribed();
    client.emit("sprint.changed");
    useLiveStatusStore.getState().expectLiveEvent();
    await vi.advanceTimersByTimeAsync(5999);
    expect(word()).toBe("live");
    await vi.advanceTimersByTimeAsync(1);
    expect(word()).toBe("silent");
    client.emit("boards.changed");
    expect(word()).toBe("live");
  });
});

describe("what each event does to the cache", () => {
  const taskKeys = [
    queryKeys.tasks("3", "b1"),
    queryKeys.doing,
    queryKeys.task("3", "b1", "t1"),
    queryKeys.taskTime("3", "b1", "t1"),
    ["comments", "3", "b1", "t1"],
    queryKeys.job("3", "b1"),
  ];
  const bystanders = [queryKeys.tasks("3", "b2"), queryKeys.task("3", "b1", "t2"), ["myQueue"], ["sprint"], queryKeys.boards, ["sessions", "unbilled"]];

  it.each([
    ["task.changed", { connection_id: 3, board_id: "b1", task_id: "t1" }, taskKeys],
    ["queue.changed", {}, [["myQueue"]]],
    ["sprint.changed", {}, [["sprint"]]],
    ["boards.changed", {}, [queryKeys.boards, queryKeys.allBoards, queryKeys.doing]],
  ])("%s marks only its entries stale", async (event, payload, expected) => {
    const client = await subscribed();
    const all = [...taskKeys, ...bystanders, queryKeys.allBoards];
    seed(...all);
    const invalidate = vi.spyOn(qc, "invalidateQueries");
    client.emit(event, payload);
    // However many entries an event names, the cache is walked once.
    expect(invalidate).toHaveBeenCalledTimes(1);
    const wanted = new Set(expected.map((k) => JSON.stringify(k)));
    for (const key of all) expect([key, stale(key)]).toEqual([key, wanted.has(JSON.stringify(key))]);
    expect(useLiveStatusStore.getState().lastEventAt).not.toBeNull();
  });

  it("refreshes the session lists and jobs once, 400 ms after a burst of sessions.changed", async () => {
    const client = await subscribed();
    seed(["sessions", "unbilled"], ["sessions", "tracked", "days", "UTC"], queryKeys.job(1, "b"), ["myQueue"]);
    for (let i = 0; i < 5; i++) {
      client.emit("sessions.changed");
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(stale(["sessions", "unbilled"])).toBe(false);
    await vi.advanceTimersByTimeAsync(SESSIONS_DEBOUNCE_MS - 101);
    expect(stale(["sessions", "unbilled"])).toBe(false);
    const invalidate = vi.spyOn(qc, "invalidateQueries");
    await vi.advanceTimersByTimeAsync(1);
    expect(invalidate).toHaveBeenCalledTimes(1);
    expect([stale(["sessions", "unbilled"]), stale(["sessions", "tracked", "days", "UTC"]), stale(queryKeys.job(1, "b")), stale(["myQueue"])]).toEqual([
      true,
      true,
      true,
      false,
    ]);
  });

  const running = { id: 5, status: "running" };
  const held = { id: 4, status: "parked" };
  const pause = { minutes: 5, until: 1 };

  it.each([
    ["no writes under way", () => {}, { active: running, held, break: pause }],
    ["a session write under way", () => beginWrite(), { active: "old", held: "old", break: pause }],
    ["a break skip under way", () => beginSkip(), { active: running, held, break: "old" }],
  ])("session.changed with %s replaces the entries it may", async (_name, pending, expected) => {
    const client = await subscribed();
    for (const key of [
      ["session", "active"],
      ["session", "held"],
      ["session", "break"],
    ])
      qc.setQueryData(key, "old");
    pending();
    client.emit("session.changed", { session: running, held, break: pause });
    expect({
      active: qc.getQueryData(["session", "active"]),
      held: qc.getQueryData(["session", "held"]),
      break: qc.getQueryData(["session", "break"]),
    }).toEqual(expected);
  });

  it("session.changed without a session clears the running entries", async () => {
    const client = await subscribed();
    qc.setQueryData(["session", "active"], running);
    client.emit("session.changed", { session: null, held: null, break: null });
    expect(qc.getQueryData(["session", "active"])).toBeNull();
    expect(qc.getQueryData(["session", "held"])).toBeNull();
  });

  const row = (user_id: number, state: PresenceRow["state"], name: string): PresenceRow => ({
    user_id,
    name,
    colour: null,
    state,
    session: null,
    break_until: null,
    last_active_at: null,
  });

  it("team.presence replaces the member's row in the cached presence, sorts it and tells the requests", async () => {
    const client = await subscribed();
    const heard = vi.fn();
    removers.push(onLiveEvent("presence", heard));
    const ada = { ...row(1, "focus", "Ada"), session: { started_at: 500 } } as unknown as PresenceRow;
    // Presence lives in the window's one cache, which the spaces' patch writes.
    queryClient.setQueryData(queryKeys.presence(9), [ada, row(2, "idle", "Bo")]);
    // Bo's timer started earlier than Ada's: Bo goes first.
    const member = { ...row(2, "focus", "Bo"), session: { started_at: 100 }, workspace_id: 9 };
    client.emit("team.presence", { member });
    expect(queryClient.getQueryData<PresenceRow[]>(queryKeys.presence(9))!.map((r) => [r.user_id, r.state])).toEqual([
      [2, "focus"],
      [1, "focus"],
    ]);
    expect(heard).toHaveBeenCalledWith(member);
  });

  it("team.presence for a space whose presence is not cached changes nothing", async () => {
    const client = await subscribed();
    client.emit("team.presence", { member: { ...row(2, "focus", "Bo"), workspace_id: 9 } });
    expect(queryClient.getQueryData(queryKeys.presence(9))).toBeUndefined();
  });

  it.each([
    ["timer", false, true],
    ["job", false, true],
    ["request", false, false],
    ["comment", true, false],
    ["mention", true, false],
  ])("notification.created of kind %s", async (kind, cardNotice, systemNotice) => {
    const client = await subscribed();
    const notices = vi.fn();
    removers.push(onLiveEvent("taskNotice", notices));
    seed(["notifications"]);
    const notification = { id: 1, kind, title: "Ada commented", body: "Looks good", path: "/task/3/b1/t1" };
    client.emit("notification.created", { notification });
    expect(stale(["notifications"])).toBe(true);
    expect(notices.mock.calls).toEqual(cardNotice ? [[notification]] : []);
    expect(notify.mock.calls).toEqual(systemNotice ? [["Ada commented", "Looks good"]] : []);
  });

  it("a comment notice without the card notices in place comes as a system notification", async () => {
    const client = await subscribed();
    client.emit("notification.created", { notification: { id: 1, kind: "comment", title: "Ada commented", body: "Looks good" } });
    expect(notify).toHaveBeenCalledWith("Ada commented", "Looks good");
  });

  it("team.request refreshes that space's requests and hands the request to the requests feature", async () => {
    const client = await subscribed();
    const heard = vi.fn();
    removers.push(onLiveEvent("request", heard));
    seed(["requests", 9, "inbox"], ["requests", 9, "sent"], ["requests", 8, "inbox"]);
    const request = { id: 3, workspace_id: 9, status: "open" };
    client.emit("team.request", { request });
    expect([stale(["requests", 9, "inbox"]), stale(["requests", 9, "sent"]), stale(["requests", 8, "inbox"])]).toEqual([true, true, false]);
    expect(heard).toHaveBeenCalledWith(request);
  });

  it("team.changed refreshes that space", async () => {
    const client = await subscribed();
    seed(
      queryKeys.workspaces,
      queryKeys.workspace(9),
      queryKeys.presence(9),
      queryKeys.sharedQueues(9),
      ["spaceTeams", 9],
      queryKeys.boards,
      queryKeys.doing,
      queryKeys.workspace(8),
    );
    client.emit("team.changed", { workspace_id: 9 });
    const keys = [
      queryKeys.workspaces,
      queryKeys.workspace(9),
      queryKeys.presence(9),
      queryKeys.sharedQueues(9),
      ["spaceTeams", 9],
      queryKeys.boards,
      queryKeys.doing,
    ];
    expect(keys.map(stale)).toEqual(keys.map(() => true));
    expect(stale(queryKeys.workspace(8))).toBe(false);
  });

  it("a malformed payload changes nothing and breaks nothing", async () => {
    const client = await subscribed();
    seed(queryKeys.tasks("3", "b1"));
    for (const event of ["task.changed", "team.presence", "team.request", "session.changed"]) client.emit(event, "not an object");
    expect(stale(queryKeys.tasks("3", "b1"))).toBe(false);
    expect(word()).toBe("live");
  });
});
