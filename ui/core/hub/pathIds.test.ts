// Ids that come from the hub's answers go into paths encoded, so an id holding "/", "?" or "#" can
// never reach another route.
import { expect, it } from "vitest";
import { HubClient } from "./client.ts";
import { recordingFetch } from "./test/recordingFetch.ts";

const hub = () => {
  const rec = recordingFetch(() => new Response(null, { status: 204 }));
  return { hub: new HubClient({ baseUrl: "https://hub.test/", fetch: rec.fetch, getToken: () => "tok" }), rec };
};

it.each([
  ["deleteConnection", (h: HubClient) => h.deleteConnection("7/../../me"), "/api/connections/7%2F..%2F..%2Fme"],
  ["testConnection", (h: HubClient) => h.testConnection("7?x=1"), "/api/connections/7%3Fx%3D1/test"],
  ["billingClients", (h: HubClient) => h.billingClients("7#a"), "/api/connections/7%23a/clients"],
  ["setBoardTracking", (h: HubClient) => h.setBoardTracking("7/8", "b/1", true), "/api/connections/7%2F8/boards/b%2F1/tracking"],
  [
    "setBoardRhythm",
    (h: HubClient) => h.setBoardRhythm("7", "b?1", { work_minutes: null, short_break_minutes: null, long_break_minutes: null, long_break_every: null }),
    "/api/connections/7/boards/b%3F1/rhythm",
  ],
  ["startSignIn", (h: HubClient) => h.startSignIn("click/up"), "/api/connect/click%2Fup"],
  ["signInStatus", (h: HubClient) => h.signInStatus("clickup", "t/../x"), "/api/connect/clickup/t%2F..%2Fx"],
])("%s encodes its ids", async (_name, call, path) => {
  const { hub: h, rec } = hub();
  await call(h).catch(() => {});
  expect(new URL(rec.last()!.url).pathname).toBe(path);
});
