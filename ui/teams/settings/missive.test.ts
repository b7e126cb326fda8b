// A space's Missive link: linking brings teams, their boards and the shared queues over them, so a
// link that took reads all of them again; the link itself is read again whatever the answer.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useToastStore } from "../../core/toast/store.ts";
import { spaceTeamsKey } from "../people/index.ts";
import { connectSpaceMissive, spaceMissiveKey } from "./index.ts";

const space = { id: 3 };
const keys = {
  link: spaceMissiveKey(3),
  teams: spaceTeamsKey(3),
  boards: queryKeys.boards,
  sharedQueues: queryKeys.sharedQueues(3),
  otherSpacesQueues: queryKeys.sharedQueues(4),
};
let sent: { method: string; path: string; body: unknown }[];
let status: number;

beforeEach(() => {
  sent = [];
  status = 200;
  queryClient.clear();
  for (const key of Object.values(keys)) queryClient.setQueryData(key, []);
  useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user: { id: 1 } as never });
  configureHub({
    getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
    fetch: async (url: RequestInfo | URL, init?: RequestInit) => {
      sent.push({ method: init?.method ?? "GET", path: new URL(String(url)).pathname, body: init?.body ? JSON.parse(String(init.body)) : null });
      const body = status === 200 ? { data: { linked: { organization_name: "Acme", by: 1 } } } : { message: "That organisation is linked to another space." };
      return new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
    },
  });
});

afterEach(() => {
  resetHub();
  queryClient.clear();
  useToastStore.setState({ toasts: [], confirm: null });
});

const reread = () => Object.fromEntries(Object.entries(keys).map(([name, key]) => [name, queryClient.getQueryState(key)?.isInvalidated ?? false]));

describe("connectSpaceMissive", () => {
  it.each<[string, number, string | null, Record<string, boolean>, unknown]>([
    [
      "a link that took reads the teams, the boards, the space's shared queues and the link again",
      200,
      null,
      { link: true, teams: true, boards: true, sharedQueues: true, otherSpacesQueues: false },
      { linked: { organization_name: "Acme", by: 1 } },
    ],
    [
      "a refused link says why and reads only the link again",
      422,
      "That organisation is linked to another space.",
      { link: true, teams: false, boards: false, sharedQueues: false, otherSpacesQueues: false },
      null,
    ],
  ])("%s", async (_name, answer, toast, expected, result) => {
    status = answer;
    expect(await connectSpaceMissive(space, "c9", "org-1")).toEqual(result);
    expect(sent).toEqual([{ method: "PUT", path: "/api/workspaces/3/missive", body: { connection_id: "c9", organization_id: "org-1" } }]);
    expect(reread()).toEqual(expected);
    expect(useToastStore.getState().toasts.at(-1)?.message ?? null).toBe(toast);
  });

  it("unlinks with both ids null", async () => {
    await connectSpaceMissive(space, null, null);
    expect(sent[0]!.body).toEqual({ connection_id: null, organization_id: null });
    expect(reread()).toMatchObject({ link: true, teams: true, boards: true, sharedQueues: true });
  });
});
