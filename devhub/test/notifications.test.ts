// Notification preferences, phones and the push outbox over real HTTP.
import { describe, expect, it } from "vitest";
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();
const prefs = (token: string, body?: unknown) =>
  body === undefined ? hub.call("GET", "/api/me/notifications/prefs", { token }) : hub.call("PUT", "/api/me/notifications/prefs", { token, body });

describe("preferences", () => {
  it("starts with every kind on and no quiet hours, and keeps a change", async () => {
    const { token } = await hub.register();
    expect((await prefs(token)).body.data).toEqual({ kinds: { request: true, test: true, timer: true, comment: true, mention: true, job: true }, quiet: null });
    expect((await prefs(token, { kinds: { comment: false } })).body.data.kinds.comment).toBe(false);
    expect((await prefs(token, { quiet: { from: "22:00", to: "07:00" } })).body.data).toMatchObject({
      quiet: { from: "22:00", to: "07:00" },
      kinds: { comment: false },
    });
    expect((await prefs(token)).body.data.quiet).toEqual({ from: "22:00", to: "07:00" });
  });

  it.each([
    ["an unknown kind", { kinds: { birthday: true } }, "kinds"],
    ["a kind given as text", { kinds: { comment: "off" } }, "kinds"],
    ["quiet hours off the hour", { quiet: { from: "22:30", to: "07:00" } }, "quiet"],
    ["quiet hours past 23", { quiet: { from: "24:00", to: "07:00" } }, "quiet"],
    ["quiet hours as text", { quiet: "22-07" }, "quiet"],
  ])("refuses %s with a 422 and stores nothing", async (_name, body, key) => {
    const { token } = await hub.register();
    const answer = await prefs(token, body);
    expect(answer.status).toBe(422);
    expect(Object.keys(answer.body.errors)).toEqual([key]);
    expect((await prefs(token)).body.data.quiet).toBeNull();
    expect((await prefs(token)).body.data.kinds.comment).toBe(true);
  });
});

describe("test notification and the push outbox", () => {
  it("answers the phones reached, keeps it in the inbox and announces it", async () => {
    const { token } = await hub.register();
    expect((await hub.call("POST", "/api/me/notifications/test", { token })).body).toEqual({ devices: 0 });
    for (const phone of ["phone-a", "phone-b", "phone-c", "phone-a"]) await hub.call("PUT", "/api/me/push-token", { token, body: { token: phone } });
    expect((await hub.call("POST", "/api/me/notifications/test", { token })).body).toEqual({ devices: 3 });
    const inbox = (await hub.call("GET", "/api/me/notifications", { token })).body;
    expect(inbox.data.map((n: { kind: string }) => n.kind)).toEqual(["test", "test"]);
    expect(inbox.unread).toBe(2);
    expect((await hub.call("GET", "/__test/push", { token })).body.data.map((p: { state: string }) => p.state)).toEqual(["sent", "sent", "sent"]);
  });

  it.each([
    ["a kind switched off is skipped", { kinds: { test: false } }, Date.UTC(2026, 0, 5, 12), "skipped"],
    ["inside quiet hours it is held", { quiet: { from: "22:00", to: "07:00" } }, Date.UTC(2026, 0, 5, 23), "held"],
    ["outside quiet hours it is sent", { quiet: { from: "22:00", to: "07:00" } }, Date.UTC(2026, 0, 5, 7), "sent"],
  ])("%s", async (_name, change, at, state) => {
    const { token } = await hub.register();
    await hub.call("PUT", "/api/me/settings", { token, body: { timezone: "UTC" } });
    await hub.call("PUT", "/api/me/push-token", { token, body: { token: "phone-a" } });
    await prefs(token, change);
    await hub.call("PUT", "/__test/clock", { body: { now: at } });
    await hub.call("POST", "/api/me/notifications/test", { token });
    expect((await hub.call("GET", "/__test/push", { token })).body.data).toEqual([{ kind: "test", title: "Test notification", state }]);
    expect((await hub.call("GET", "/api/me/notifications", { token })).body.data).toHaveLength(1);
  });

  it("refuses a blank or oversized push token", async () => {
    const { token } = await hub.register();
    expect((await hub.call("PUT", "/api/me/push-token", { token, body: { token: " " } })).status).toBe(422);
    expect((await hub.call("PUT", "/api/me/push-token", { token, body: { token: "x".repeat(4097) } })).status).toBe(422);
  });
});
