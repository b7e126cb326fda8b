// What one client can hold on the live channel, over real WebSockets on loopback: sockets that never
// subscribe count toward no cap and are closed in time, a client keeps only a few of them at once,
// and the hub's cap counts subscribed sockets, a few per account. 127.0.0.2 plays another client.
import { afterEach, describe, expect, it } from "vitest";
import { testHub, type TestHub } from "../../test/helpers.ts";
import { closeCodes, type SocketLimits } from "./channels.ts";
import { TestSocket } from "../../test/testSocket.ts";

const open: TestSocket[] = [];
const hubs: TestHub[] = [];
afterEach(async () => {
  for (const s of open.splice(0)) s.close();
  for (const h of hubs.splice(0)) await h.close();
});

async function hubWith(limits: Partial<SocketLimits>) {
  const hub = await testHub({ realtime: { enabled: true, key: "limits-test", secret: "s3cret", limits } });
  hubs.push(hub);
  return hub;
}

async function connect(hub: TestHub, from?: string): Promise<TestSocket> {
  const socket = await TestSocket.open(hub.port, "limits-test", from);
  open.push(socket);
  return socket;
}

/** Resolves with the socket id, or with the close code when the hub refused it. */
async function established(socket: TestSocket): Promise<{ id: string } | { closed: number }> {
  return Promise.race([socket.established().then((id) => ({ id })), socket.whenClosed().then((closed) => ({ closed }))]);
}

/** A signed-in user's socket subscribed to their own channel; answers the subscription's outcome. */
async function subscribed(hub: TestHub, token: string, userId: number, from?: string) {
  const socket = await connect(hub, from);
  const id = await socket.established();
  const channel = `private-user.${userId}`;
  const auth = await hub.call("POST", "/api/broadcasting/auth", { token, body: { socket_id: id, channel_name: channel } });
  socket.send("pusher:subscribe", { channel, auth: auth.body.auth });
  const outcome = await Promise.race([
    socket.next((f) => f.event === "pusher_internal:subscription_succeeded").then(() => "subscribed"),
    socket.whenClosed().then((code) => `closed ${code}`),
  ]);
  return { socket, outcome };
}

describe("sockets one client holds", () => {
  it("refuses an anonymous client's sockets past its allowance, and another user's channel still connects and hears", { timeout: 20_000 }, async () => {
    const hub = await hubWith({ sockets: 4, perUser: 2, pendingPerClient: 3, subscribeWithinMs: 60_000 });
    const held = await Promise.all(Array.from({ length: 6 }, () => connect(hub, "127.0.0.2")));
    const outcomes = [];
    for (const socket of held) outcomes.push(await established(socket));
    expect(outcomes.filter((o) => "id" in o)).toHaveLength(3);
    expect(outcomes.filter((o) => "closed" in o)).toEqual(Array(3).fill({ closed: closeCodes.overQuota }));

    const ada = await hub.register("ada@example.com");
    const { socket, outcome } = await subscribed(hub, ada.token, ada.user.id);
    expect(outcome).toBe("subscribed");
    await hub.call("POST", "/__test/realtime/push", { body: { user_ids: [ada.user.id], event: "ping-test", data: { n: 1 } } });
    expect((await socket.next((f) => f.event === "ping-test")).data).toEqual({ n: 1 });
  });

  it("closes a socket that has not subscribed in time, and one that unsubscribed from its last channel", { timeout: 20_000 }, async () => {
    // Long enough for the listening socket to subscribe on a busy machine.
    const hub = await hubWith({ subscribeWithinMs: 1500 });
    const ada = await hub.register("ada@example.com");
    const idle = await connect(hub);
    const { socket: listening, outcome } = await subscribed(hub, ada.token, ada.user.id);
    expect(outcome).toBe("subscribed");

    expect(await idle.whenClosed()).toBe(closeCodes.notSubscribed);
    // The subscribed socket outlived the allowance and still answers.
    await listening.settle();
    expect(listening.closed).toBeNull();

    listening.send("pusher:unsubscribe", { channel: `private-user.${ada.user.id}` });
    expect(await listening.whenClosed()).toBe(closeCodes.notSubscribed);
  });

  it("counts subscribed sockets toward the hub's cap, a few per account", { timeout: 20_000 }, async () => {
    const hub = await hubWith({ sockets: 3, perUser: 2, pendingPerClient: 10, subscribeWithinMs: 60_000 });
    const [ada, bo, cy] = await Promise.all(["ada", "bo", "cy"].map((name) => hub.register(`${name}@example.com`)));
    const outcomes = [];
    for (const user of [ada, ada, ada, bo, cy]) outcomes.push((await subscribed(hub, user.token, user.user.id)).outcome);
    const over = `closed ${closeCodes.overQuota}`;
    expect(outcomes).toEqual(["subscribed", "subscribed", over, "subscribed", over]);
  });
});
