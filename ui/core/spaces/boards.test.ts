// Hiding and showing boards keeps both cached lists in step, and puts them back on failure.
import { beforeEach, describe, expect, it } from "vitest";
import { queryClient } from "../cache/queryClient.ts";
import { queryKeys } from "../cache/queryKeys.ts";
import { configureHub, resetHub } from "../hub/session.ts";
import type { Board } from "../hub/records.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../toast/store.ts";
import { boardCount, hideBoard, markHidden } from "./boards.ts";

const board = (id: string, hidden = false, connection_id = "1") => ({ connection_id, id, name: id, hidden }) as Board;
const ids = (key: readonly unknown[]) => queryClient.getQueryData<Board[]>(key)?.map((b) => `${b.id}${b.hidden ? "-" : ""}`);

beforeEach(() => {
  queryClient.clear();
  resetToasts();
  keepToastsUntilDismissed();
  resetHub();
  queryClient.setQueryData(queryKeys.allBoards, [board("a"), board("b"), board("c", true)]);
  queryClient.setQueryData(queryKeys.boards, [board("a"), board("b")]);
});

describe("board visibility", () => {
  it("takes hidden boards out of the picker's list and brings shown ones back", () => {
    markHidden(queryClient, [board("a")], true);
    markHidden(queryClient, [board("c", true)], false);
    expect(ids(queryKeys.allBoards)).toEqual(["a-", "b", "c"]);
    expect(ids(queryKeys.boards)).toEqual(["b", "c"]);
  });

  it("puts both lists back and says why when the hub refuses", async () => {
    configureHub({
      getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
      fetch: async () => Response.json({ message: "That board is gone." }, { status: 404 }),
    });
    expect(await hideBoard(board("a"), true)).toBe(false);
    expect(ids(queryKeys.allBoards)).toEqual(["a", "b", "c-"]);
    expect(ids(queryKeys.boards)).toEqual(["a", "b"]);
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual(["That board is gone."]);
  });

  it("counts a connection's boards once the list is there", () => {
    expect(boardCount(undefined, "1")).toBeNull();
    expect(boardCount([board("a"), board("b", true), board("x", false, "2")], "1")).toEqual({ shown: 1, total: 2 });
  });
});
