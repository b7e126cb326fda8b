// Space actions against a recording hub: the logo's limits, leaving a space, optimistic edits put back.
import { beforeEach, describe, expect, it } from "vitest";
import { queryClient } from "../cache/queryClient.ts";
import { queryKeys } from "../cache/queryKeys.ts";
import { configureHub } from "../hub/session.ts";
import type { Workspace } from "../hub/records.ts";
import { useUiStore } from "../stores/uiStore.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../toast/store.ts";
import { leaveSpace, saveSpaceChanges, setSpaceBlocks, uploadSpaceLogo } from "./actions.ts";

let calls: string[];
let status: number;

const space = (id: number, extra: Partial<Workspace> = {}) =>
  ({ id, name: `Space ${id}`, colour: "#123456", role: "owner", seats: { used: 1, limit: null }, members: [], invites: [], ...extra }) as Workspace;

beforeEach(() => {
  calls = [];
  status = 204;
  queryClient.clear();
  resetToasts();
  keepToastsUntilDismissed();
  configureHub({
    getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
    fetch: async (input, init) => {
      calls.push(`${init.method} ${new URL(String(input)).pathname}`);
      if (status >= 400) return Response.json({ message: "The hub said no." }, { status });
      return status === 204 ? new Response(null, { status }) : Response.json({ data: space(3, { name: "Renamed" }) });
    },
  });
  queryClient.setQueryData(queryKeys.workspaces, [space(3), space(4)]);
  queryClient.setQueryData(queryKeys.workspace(3), space(3));
  useUiStore.setState({ spaceId: 3, workspaceId: 3 });
});

const toasts = () => useToastStore.getState().toasts.map((t) => t.message);
const file = (type: string, bytes: number) => new File([new Uint8Array(bytes)], "logo", { type });

describe("uploadSpaceLogo", () => {
  it.each([
    ["a 600 KB PNG", file("image/png", 600 * 1024), "That image is larger than 512 KB. Choose a smaller one."],
    ["a GIF", file("image/gif", 10), "A logo needs to be a PNG, JPG or WebP image."],
  ])("refuses %s without calling the hub", async (_name, logo, text) => {
    expect(await uploadSpaceLogo(space(3), logo)).toBe(false);
    expect(calls).toEqual([]);
    expect(toasts()).toEqual([text]);
  });
});

describe("leaving the current space", () => {
  it("falls back to personal and clears the chosen workspace", async () => {
    expect(await leaveSpace(space(3), 9)).toBe(true);
    expect(calls).toEqual(["DELETE /api/workspaces/3/members/9"]);
    expect(useUiStore.getState()).toMatchObject({ spaceId: null, workspaceId: null });
    expect(queryClient.getQueryData<Workspace[]>(queryKeys.workspaces)?.map((w) => w.id)).toEqual([4]);
  });
});

describe("saveSpaceChanges", () => {
  it("shows the change at once and keeps the hub's answer", async () => {
    status = 200;
    const saving = saveSpaceChanges(space(3), { name: "Renamed" });
    expect(queryClient.getQueryData<Workspace[]>(queryKeys.workspaces)?.[0].name).toBe("Renamed");
    expect(await saving).toBe(true);
    expect(queryClient.getQueryData<Workspace>(queryKeys.workspace(3))?.name).toBe("Renamed");
  });

  it("puts the space back exactly when the hub refuses, and says so", async () => {
    status = 403;
    expect(await saveSpaceChanges(space(3), { name: "Nope", colour: null })).toBe(false);
    expect(queryClient.getQueryData<Workspace>(queryKeys.workspace(3))).toEqual(space(3));
    expect(queryClient.getQueryData<Workspace[]>(queryKeys.workspaces)?.map((w) => w.name)).toEqual(["Space 3", "Space 4"]);
    expect(toasts()).toEqual(["The hub said no."]);
  });
});

describe("setSpaceBlocks", () => {
  const blocksOf = () => queryClient.getQueryData<Workspace>(queryKeys.workspace(3))?.blocks;

  it.each([[true], [false], [null]])("sends blocks %s, shows it at once and keeps the hub's answer", async (blocks) => {
    const bodies: unknown[] = [];
    configureHub({
      getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
      fetch: async (input, init) => {
        calls.push(`${init.method} ${new URL(String(input)).pathname}`);
        bodies.push(JSON.parse(String(init.body)));
        return Response.json({ data: space(3, { blocks }) });
      },
    });
    queryClient.setQueryData(queryKeys.workspace(3), space(3, { blocks: blocks === null ? true : null }));
    const saving = setSpaceBlocks(space(3, { blocks: blocks === null ? true : null }), blocks);
    expect(blocksOf()).toBe(blocks);
    expect(await saving).toBe(true);
    expect(calls).toEqual(["PATCH /api/workspaces/3"]);
    expect(bodies).toEqual([{ blocks }]);
    expect(blocksOf()).toBe(blocks);
  });

  it("puts the old choice back when the hub refuses", async () => {
    status = 403;
    queryClient.setQueryData(queryKeys.workspace(3), space(3, { blocks: false }));
    expect(await setSpaceBlocks(space(3, { blocks: false }), null)).toBe(false);
    expect(blocksOf()).toBe(false);
    expect(toasts()).toEqual(["The hub said no."]);
  });
});
