// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { useBoardActions } from "./actions.ts";
import { listKey } from "./cache.ts";
import { useParentAutoFinish } from "./hooks.ts";
import { ProviderIcon } from "./ProviderIcon.tsx";
import { boardBed, flush } from "./test/bed.ts";
import { board, task } from "./test/fixtures.ts";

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
