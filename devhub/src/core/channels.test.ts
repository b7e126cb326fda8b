// The hub's live channel over a real WebSocket on 127.0.0.1: the connection handshake, ping and
// pong, subscriptions that only the user's own signature opens, unsubscribing, and refusals.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { testHub } from "../../test/helpers.ts";
import { TestSocket } from "../../test/testSocket.ts";

let hub: Awaited<ReturnType<typeof testHub>>;
const sockets: TestSocket[] = [];
beforeAll(async () => {
  hub = await testHub();
});
afterAll(() => hub.close());
beforeEach(async () => {
  for (const s of sockets.splice(0)) s.close();
  await hub.call("POST", "/__test/reset");
});

const key = () => hub.hub.settings.realtime.key;

async function connect(): Promise<TestSocket> {
  const socket = await TestSocket.open(hub.port, key());
  sockets.push(socket);
  await socket.established();
  return socket;
}

async function users() {
  const [ada, bo] = await Promise.all([hub.register("ada@example.com"), hub.register("bo@example.com")]);
  return { ada, bo };
}

const auth = (token: string, socketId: string, channel: string) =>
  hub.call("POST", "/api/broadcasting/auth", { token, body: { socket_id: socketId, channel_name: channel } });

async function subscribe(socket: TestSocket, channel: string, signature: string) {
  socket.send("pusher:subscribe", { channel, auth: signature });
  return socket.next((f) => f.channel === channel && (f.event.endsWith("subscription_succeeded") || f.event === "pusher:subscription_error"));
}

describe("the live channel's handshake", () => {
  it("announces where it is and the user's own channel", async () => {
    const { ada } = await users();
    const { body } = await hub.call("GET", "/api/realtime", { token: ada.token });
    expect(body.data).toEqual({ key: key(), host: "127.0.0.1", port: hub.port, scheme: "http", channel: `private-user.${ada.user.id}` });
  });

  it("establishes a connection with a socket id and answers a ping with a pong", async () => {
    const socket = await connect();
    expect(socket.socketId).toMatch(/^\d+\.\d+$/);
    socket.send("pusher:ping", {});
    expect(await socket.next((f) => f.event === "pusher:pong")).toMatchObject({ event: "pusher:pong" });
  });

  it("gives every socket an id of its own", async () => {
    const [a, b] = await Promise.all([connect(), connect()]);
    expect(a.socketId).not.toBe(b.socketId);
  });

  it("refuses an unknown app key with an error frame and closes", async () => {
    const socket = await TestSocket.open(hub.port, "not-the-key");
    sockets.push(socket);
    const error = await socket.next((f) => f.event === "pusher:error");
    expect(error.data.code).toBe(4001);
    expect(await socket.whenClosed()).toBe(4001);
  });

  it.each([
    ["a path that is not an app", "/apps/x"],
    ["an app key that is not properly encoded", "/app/%E0%A4%A"],
  ])("refuses the upgrade for %s and keeps serving", async (_name, path) => {
    const { WebSocket } = await import("ws");
    const ws = new WebSocket(`ws://127.0.0.1:${hub.port}${path}`);
    await expect(new Promise((resolve, reject) => (ws.once("open", resolve), ws.once("error", reject)))).rejects.toThrow(/40[04]/);
    await connect();
  });

  it("answers a frame that is not a protocol message with an error and stays open", async () => {
    const socket = await connect();
    socket.ws.send("not json");
    expect((await socket.next((f) => f.event === "pusher:error")).data.message).toBe("That frame is not a protocol message.");
    await socket.settle();
  });
});

describe("subscriptions", () => {
  it("opens the user's own channel with the signature the hub gave and delivers its events until unsubscribed", async () => {
    const { ada } = await users();
    const socket = await connect();
    const channel = `private-user.${ada.user.id}`;
    const { status, body } = await auth(ada.token, socket.socketId, channel);
    expect(status).toBe(200);
    expect(body.auth).toMatch(new RegExp(`^${key()}:[0-9a-f]{64}$`));
    expect((await subscribe(socket, channel, body.auth)).event).toBe("pusher_internal:subscription_succeeded");

    await hub.call("PUT", "/api/me/queue", { token: ada.token, body: { items: [] } });
    expect(await socket.next((f) => f.event === "queue.changed")).toMatchObject({ channel, data: {} });

    socket.send("pusher:unsubscribe", { channel });
    await socket.settle();
    await hub.call("PUT", "/api/me/queue", { token: ada.token, body: { items: [] } });
    await socket.settle();
    expect(socket.events("queue.changed")).toEqual([]);
  });

  it.each([
    ["another user's channel", (ada: number, bo: number) => `private-user.${bo}`, 403],
    ["a channel that is no user's", () => "private-billing", 403],
    ["a public channel", (ada: number) => `user.${ada}`, 403],
  ])("the hub signs nothing for %s", async (_name, channelOf, status) => {
    const { ada, bo } = await users();
    const socket = await connect();
    const answer = await auth(ada.token, socket.socketId, channelOf(ada.user.id, bo.user.id));
    expect(answer.status).toBe(status);
    expect(answer.body.auth).toBeUndefined();
  });

  it.each([
    ["no socket id", ""],
    ["a socket id that is no socket id", "abc"],
  ])("the hub signs nothing for %s", async (_name, socketId) => {
    const { ada } = await users();
    const answer = await auth(ada.token, socketId, `private-user.${ada.user.id}`);
    expect(answer.status).toBe(422);
  });

  it("signs nothing without a bearer token", async () => {
    const socket = await connect();
    expect((await hub.call("POST", "/api/broadcasting/auth", { body: { socket_id: socket.socketId, channel_name: "private-user.1" } })).status).toBe(401);
  });

  it.each([
    [
      "another user's channel with the user's own signature",
      async (s: TestSocket, ada: string, adaId: number, boId: number) => ({
        channel: `private-user.${boId}`,
        signature: (await auth(ada, s.socketId, `private-user.${adaId}`)).body.auth,
      }),
    ],
    [
      "the user's channel with a signature made for another socket",
      async (_s: TestSocket, ada: string, adaId: number) => {
        const other = await connect();
        return { channel: `private-user.${adaId}`, signature: (await auth(ada, other.socketId, `private-user.${adaId}`)).body.auth };
      },
    ],
    [
      "the user's channel with a forged signature",
      async (_s: TestSocket, _ada: string, adaId: number) => ({ channel: `private-user.${adaId}`, signature: `${key()}:${"0".repeat(64)}` }),
    ],
    [
      "the user's channel without a signature",
      async (_s: TestSocket, _ada: string, adaId: number) => ({ channel: `private-user.${adaId}`, signature: undefined }),
    ],
  ])("refuses a subscription to %s", async (_name, make) => {
    const { ada, bo } = await users();
    const socket = await connect();
    const { channel, signature } = await make(socket, ada.token, ada.user.id, bo.user.id);
    const answer = await subscribe(socket, channel, signature as string);
    expect(answer).toMatchObject({ event: "pusher:subscription_error", channel, data: { type: "AuthError", status: 401 } });

    // Nothing of that channel reaches the socket afterwards.
    await hub.call("POST", "/__test/realtime/push", { body: { user_ids: [ada.user.id, bo.user.id], event: "queue.changed" } });
    await socket.settle();
    expect(socket.events("queue.changed")).toEqual([]);
  });

  it("refuses client events", async () => {
    const socket = await connect();
    socket.send("client-typing", {});
    expect((await socket.next((f) => f.event === "pusher:error")).data.message).toBe("Client events are not enabled on this hub.");
  });
});

describe("the test-control calls", () => {
  it("push any event to a user's sockets and drop them", async () => {
    const { ada } = await users();
    const socket = await connect();
    const channel = `private-user.${ada.user.id}`;
    await subscribe(socket, channel, (await auth(ada.token, socket.socketId, channel)).body.auth);

    const pushed = await hub.call("POST", "/__test/realtime/push", { body: { user_ids: [ada.user.id], event: "anything.at.all", data: { n: 1 } } });
    expect(pushed.body.subscribed).toEqual([ada.user.id]);
    expect(await socket.next((f) => f.event === "anything.at.all")).toMatchObject({ channel, data: { n: 1 } });

    expect((await hub.call("POST", "/__test/realtime/drop", { body: { user_id: ada.user.id } })).body.dropped).toBe(1);
    expect(await socket.whenClosed()).toBe(1006);
  });
});

describe("a hub with live updates off", () => {
  it("answers null at /realtime and refuses the socket", async () => {
    const off = await testHub({ realtime: { enabled: false, key: "k", secret: "s" } });
    try {
      const { token } = await off.register();
      expect((await off.call("GET", "/api/realtime", { token })).body).toEqual({ data: null });
      await expect(TestSocket.open(off.port, "k")).rejects.toThrow(/404/);
    } finally {
      await off.close();
    }
  });
});
