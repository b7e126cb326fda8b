// Writes of the stand-in hub announce themselves on the live channels of the users they concern,
// and nobody else's: two teammates, each with a subscribed socket, and one write at a time.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { boardWithCards, testHub } from "../../test/helpers.ts";
import { notifyUser } from "../accounts/notifications.ts";
import { taskRequestChanged } from "./events.ts";
import { TestSocket, type Frame } from "../../test/testSocket.ts";

let hub: Awaited<ReturnType<typeof testHub>>;
beforeAll(async () => {
  hub = await testHub();
});
afterAll(() => hub.close());

type Member = { id: number; token: string; socket: TestSocket };
let ada: Member;
let bo: Member;
let space: number;
let adaNative: string;

async function member(email: string): Promise<Member> {
  const { token, user } = await hub.register(email);
  const socket = await TestSocket.open(hub.port, hub.hub.settings.realtime.key);
  await socket.established();
  const channel = `private-user.${user.id}`;
  const { body } = await hub.call("POST", "/api/broadcasting/auth", { token, body: { socket_id: socket.socketId, channel_name: channel } });
  socket.send("pusher:subscribe", { channel, auth: body.auth });
  await socket.next((f) => f.event === "pusher_internal:subscription_succeeded");
  return { id: user.id, token, socket };
}

beforeEach(async () => {
  ada?.socket.close();
  bo?.socket.close();
  await hub.call("POST", "/__test/reset");
  ada = await member("ada@example.com");
  bo = await member("bo@example.com");
  adaNative = await boardWithCards(hub, ada.id, "b1", ["t1"]);
  const made = await hub.call("POST", "/api/workspaces", { token: ada.token, body: { name: "Studio" } });
  space = made.body.data.id;
  await hub.call("POST", "/api/workspaces/join", { token: bo.token, body: { code: made.body.data.join_code } });
  await settle();
  ada.socket.frames.length = 0;
  bo.socket.frames.length = 0;
});

async function settle(): Promise<void> {
  await Promise.all([ada.socket.settle(), bo.socket.settle()]);
}

/** The events each socket received, protocol frames left out. */
function heard(m: Member): Frame[] {
  return m.socket.frames.filter((f) => !f.event.startsWith("pusher"));
}
const names = (m: Member) =>
  heard(m)
    .map((f) => f.event)
    .sort();

const start = (token: string, extra: Record<string, unknown> = {}) =>
  hub.call("POST", "/api/sessions", { token, body: { mode: "open", connection_id: adaNative, board_id: "b1", task_id: "t1", task_title: "Draft", ...extra } });

describe("what a write announces, and to whom", () => {
  it.each([
    ["a timer start", () => start(ada.token), ["session.changed", "sessions.changed", "team.presence"], ["team.presence"]],
    ["a queue change", () => hub.call("PUT", "/api/me/queue", { token: ada.token, body: { items: [] } }), ["queue.changed"], []],
    ["a queue run change", () => hub.call("PUT", "/api/me/queue/run", { token: ada.token, body: { run: null } }), ["queue.changed"], []],
    ["a sprint ended", () => hub.call("PUT", "/api/me/sprint", { token: ada.token, body: { sprint: null } }), ["sprint.changed"], []],
    [
      "a standalone break",
      () => hub.call("POST", "/api/break", { token: ada.token, body: { minutes: 5 } }),
      ["session.changed", "team.presence"],
      ["team.presence"],
    ],
    [
      "a space renamed",
      () => hub.call("PATCH", `/api/workspaces/${space}`, { token: ada.token, body: { name: "Atelier" } }),
      ["team.changed"],
      ["team.changed"],
    ],
    [
      "a member's colour",
      () => hub.call("PATCH", `/api/workspaces/${space}/members/${bo.id}`, { token: ada.token, body: { colour: "#2BC48A" } }),
      ["team.changed"],
      ["team.changed"],
    ],
    [
      "a member removed",
      () => hub.call("DELETE", `/api/workspaces/${space}/members/${bo.id}`, { token: ada.token }),
      ["team.changed"],
      ["boards.changed", "sessions.changed", "team.changed"],
    ],
    [
      "the team let see prices",
      () => hub.call("PATCH", `/api/workspaces/${space}`, { token: ada.token, body: { team_sees_prices: true } }),
      ["boards.changed", "sessions.changed", "team.changed"],
      ["boards.changed", "sessions.changed", "team.changed"],
    ],
    [
      "a member made a manager",
      () => hub.call("PATCH", `/api/workspaces/${space}/members/${bo.id}`, { token: ada.token, body: { role: "manager" } }),
      ["boards.changed", "sessions.changed", "team.changed"],
      ["boards.changed", "sessions.changed", "team.changed"],
    ],
    ["a space deleted", () => hub.call("DELETE", `/api/workspaces/${space}`, { token: ada.token }), ["team.changed"], ["team.changed"]],
    [
      "a board hidden",
      () => hub.call("PUT", `/api/connections/${adaNative}/boards/b1/visibility`, { token: ada.token, body: { hidden: true } }),
      ["boards.changed"],
      [],
    ],
    ["a new name", () => hub.call("PUT", "/api/me/profile", { token: ada.token, body: { name: "Ada L." } }), ["team.presence"], ["team.presence"]],
  ])("%s", async (_name, write, toAda, toBo) => {
    const answer = await write();
    expect(answer.status).toBeLessThan(300);
    await settle();
    expect(names(ada)).toEqual(toAda);
    expect(names(bo)).toEqual(toBo);
  });

  it("sends the active state with a start and the running session's end with a stop", async () => {
    const started = (await start(ada.token)).body.data;
    await settle();
    const changed = heard(ada).find((f) => f.event === "session.changed")!;
    expect(changed.data).toEqual({ session: started, break: null, held: null });
    ada.socket.frames.length = 0;

    await hub.call("POST", `/api/sessions/${started.id}/events`, { token: ada.token, body: { type: "stop" } });
    await settle();
    expect(heard(ada).find((f) => f.event === "session.changed")!.data).toEqual({ session: null, break: null, held: null });
    expect(names(ada)).toContain("sessions.changed");
  });

  it("sends a pause without marking the session lists stale", async () => {
    const started = (await start(ada.token)).body.data;
    await settle();
    ada.socket.frames.length = 0;
    await hub.call("POST", `/api/sessions/${started.id}/events`, { token: ada.token, body: { type: "pause", reason: "Call" } });
    await settle();
    expect(names(ada)).toEqual(["session.changed", "team.presence"]);
  });

  it("gives a teammate the presence row as they may see it: a private timer without its task", async () => {
    await start(ada.token, { private: true });
    await settle();
    const [own] = heard(ada).filter((f) => f.event === "team.presence");
    const [theirs] = heard(bo).filter((f) => f.event === "team.presence");
    expect(own.data.member.session.task_title).toBe("Draft");
    expect(theirs.data.member).toMatchObject({ user_id: ada.id, workspace_id: space, state: "focus" });
    expect(theirs.data.member.session.task_title).toBeNull();
  });

  it("leaves the live channels quiet when a write is refused", async () => {
    const answer = await hub.call("PUT", "/api/me/queue", { token: ada.token, body: { items: "nope" } });
    expect(answer.status).toBe(422);
    await settle();
    expect(heard(ada)).toEqual([]);
  });

  it("stores a notification for its user and announces only to them", async () => {
    notifyUser(hub.hub, bo.id, { kind: "mention", title: "Ada mentioned you", body: "On Draft", path: "/task/1/b1/t1" });
    await settle();
    expect(heard(ada)).toEqual([]);
    const [created] = heard(bo);
    const stored = (await hub.call("GET", "/api/me/notifications", { token: bo.token })).body;
    expect(stored.unread).toBe(1);
    expect(created).toMatchObject({ event: "notification.created", data: { notification: stored.data[0] } });
  });

  it("tells a task request's sender and recipient", async () => {
    const request = { id: 1, workspace_id: space, status: "open", from: { user_id: ada.id, name: "Ada" }, to: { user_id: bo.id, name: "Bo" } };
    taskRequestChanged(hub.hub, request);
    await settle();
    expect(heard(ada).map((f) => f.data)).toEqual([{ request }]);
    expect(heard(bo).map((f) => [f.event, f.data])).toEqual([["team.request", { request }]]);
  });
});
