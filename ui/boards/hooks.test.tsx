// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, render, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { useBoardActions } from "./actions.ts";
import { listKey } from "./cache.ts";
import { useParentAutoFinish, useTaskTree } from "./hooks.ts";
import { pickQuickBoard } from "./quickBoard.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import type { Board } from "../core/hub/records.ts";
import { ProviderIcon } from "../core/kit/index.ts";
import { boardBed, flush } from "./test/bed.ts";
import { board, cols, task } from "./test/fixtures.ts";

const bed = boardBed();

describe("board hooks", () => {
  it("keeps one action set across renders that acts on the latest board", async () => {
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={new QueryClient()}>{children}</QueryClientProvider>;
    const { result, rerender } = renderHook(({ b }) => useBoardActions(b), { wrapper, initialProps: { b: board({ name: "Old" }) } });
    const first = result.current;
    const renamed = board({ id: "b2", name: "New" });
    rerender({ b: renamed });
    expect(result.current).toBe(first);
    bed.qc.setQueryData(listKey(renamed), [task("a", { board_id: "b2" })]);
    bed.hub.answer("updateTask", (_c, _b, id) => task(id, { board_id: "b2" }));
    await result.current.move(task("a", { board_id: "b2" }), "doing");
    expect(bed.hub.of("updateTask")[0]!.args.slice(0, 3)).toEqual(["1", "b2", "a"]);
  });

  it("finishes a heading when the list shows all its subtasks done", async () => {
    const headings = board({ parents_as_headings: true });
    const open = [task("p"), task("s", { parent_id: "p" })];
    bed.hub.answer("updateTask", (_c, _b, id) => task(id, { column_id: "done" }));
    const { rerender } = renderHook(({ tasks }) => useParentAutoFinish(headings, tasks), { initialProps: { tasks: open } });
    await flush();
    expect(bed.hub.of("updateTask")).toHaveLength(0);
    rerender({ tasks: [task("p"), task("s", { parent_id: "p", column_id: "done" })] });
    await flush();
    expect(bed.hub.of("updateTask").map((c) => c.args[3])).toEqual([{ column_id: "done" }]);
  });
});

describe("provider marks", () => {
  it("draws a known provider and letters any other in its colour", () => {
    const known = render(<ProviderIcon provider="native" />).container.querySelector("svg")!;
    expect(known.getAttribute("width")).toBe("16");
    const other = render(<ProviderIcon provider="jira" size={20} />).getByRole("img", { name: "jira" });
    expect(other.textContent).toBe("J");
    expect(other.style.borderRadius).toBe("5px");
    expect(other.style.background).toBe("rgb(160, 159, 174)");
  });
});

describe("reading a board", () => {
  it("builds the task tree from the board's cached list and follows it as it changes", async () => {
    // The done column's id is no hint: done is the column's kind.
    const shipping = board({ columns: [cols[0]!, cols[2]!, { id: "c9", name: "Shipped", kind: "done", color: null }] });
    const qc = new QueryClient({ defaultOptions: { queries: { staleTime: Infinity } } });
    const family = [
      task("p"),
      task("s1", { parent_id: "p", column_id: "c9" }),
      task("x", { title: "Loose end" }),
      task("s2", { parent_id: "p", column_id: "review" }),
      task("o", { parent_id: "elsewhere" }),
    ];
    qc.setQueryData(listKey(shipping), family);
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={qc}>{children}</QueryClientProvider>;
    const { result, rerender } = renderHook(({ b }: { b: Board | null }) => useTaskTree(b), { wrapper, initialProps: { b: shipping as Board | null } });

    const tree = result.current;
    expect([...tree.childrenOf].map(([id, subs]) => [id, subs.map((t) => t.id)])).toEqual([["p", ["s1", "s2"]]]);
    expect(tree.titleOf.get("x")).toBe("Loose end");
    expect(tree.columnOf.get("s2")).toBe("review");
    expect(["s1", "s2", "p", "unknown"].map(tree.isDone)).toEqual([true, false, false, false]);

    await act(async () => {
      qc.setQueryData(
        listKey(shipping),
        family.map((t) => (t.id === "s2" ? { ...t, column_id: "c9" } : t)),
      );
      await flush();
    });
    expect(result.current.isDone("s2")).toBe(true);

    rerender({ b: null });
    expect(result.current.childrenOf.size).toBe(0);
    expect(result.current.isDone("s1")).toBe(false);
  });

  it.each<[string, string | null, string | null, string]>([
    ["the quick board", "1:b", "1:c", "b"],
    ["the open board when the quick board is gone", "1:gone", "1:c", "c"],
    ["the open board when no quick board is set", null, "1:c", "c"],
    ["the first board with neither", null, null, "a"],
  ])("the quick box adds to %s", (_name, quickBoard, boardKey, picked) => {
    useUiStore.setState({ quickBoard, boardKey });
    expect(pickQuickBoard([board({ id: "a" }), board({ id: "b" }), board({ id: "c" })])?.id).toBe(picked);
  });
});
