// @vitest-environment jsdom
// The hook runs the link only while signed in, and builds it again for a new token or hub.
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it } from "vitest";
import { configureHub, resetHub } from "../hub/session.ts";
import { recordingFetch } from "../hub/test/recordingFetch.ts";
import { useAuthStore } from "../stores/authStore.ts";
import { useLiveStatusStore } from "../stores/liveStatusStore.ts";
import { useRealtime } from "./useRealtime.ts";

let rec: ReturnType<typeof recordingFetch>;
beforeEach(() => {
  // A hub without live updates: each start of the link is one GET /realtime and nothing more.
  rec = recordingFetch(() => Response.json({ data: null }));
  useAuthStore.setState({ hubUrl: "http://one.test", token: null });
  configureHub({ getAuth: () => ({ hubUrl: useAuthStore.getState().hubUrl, token: useAuthStore.getState().token }), fetch: rec.fetch });
  useLiveStatusStore.setState({ live: "off", lastEventAt: null, silent: false });
});
afterEach(() => resetHub());

const asked = () => rec.calls.map((c) => `${c.method} ${c.url}`);
const settle = () => act(async () => await new Promise((resolve) => setTimeout(resolve, 0)));

it("runs the link while a token is held, again for a new token or hub, and stops on sign-out", async () => {
  const { unmount } = renderHook(() => useRealtime());
  await settle();
  expect(asked()).toEqual([]);

  act(() => useAuthStore.setState({ token: "t1" }));
  await settle();
  expect(asked()).toEqual(["GET http://one.test/api/realtime"]);

  act(() => useAuthStore.setState({ token: "t2" }));
  await settle();
  act(() => useAuthStore.setState({ hubUrl: "http://two.test" }));
  await settle();
  expect(asked()).toEqual(["GET http://one.test/api/realtime", "GET http://one.test/api/realtime", "GET http://two.test/api/realtime"]);

  useLiveStatusStore.setState({ live: "live" });
  act(() => useAuthStore.setState({ token: null }));
  await settle();
  expect(useLiveStatusStore.getState().live).toBe("off");
  expect(rec.calls).toHaveLength(3);
  unmount();
});
