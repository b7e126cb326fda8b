// @vitest-environment jsdom
import { QueryClientProvider } from "@tanstack/react-query";
import { fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { HubError } from "../../core/hub/errors.ts";
import type { Board, Column } from "../../core/hub/records.ts";
import { listKey } from "../cache.ts";
import { boardDeps } from "../links.ts";
import { boardBed, flush, toasts } from "../test/bed.ts";
import { board, task } from "../test/fixtures.ts";
import { ColumnStatusMenu, StatusesDialog } from "./StatusesDialog.tsx";
import { setStartColumn } from "./save.ts";
import { closeStatuses, openStatuses } from "./store.ts";

const bed = boardBed();
const three: Column[] = [
  { id: "todo", name: "To do", kind: "todo", color: null },
  { id: "doing", name: "Doing", kind: "doing", color: null },
  { id: "done", name: "Done", kind: "done", color: null },
];

let sent: unknown[][];
let refuseStart: boolean;
beforeEach(() => {
  vi.stubGlobal("fetch", () => new Promise(() => undefined));
  sent = [];
  refuseStart = false;
  const hub = {
    ...bed.hub,
    setBoardStatuses: async (...args: unknown[]) => {
      sent.push(["statuses", ...args]);
      return (args[2] as { id?: string; name: string; kind: string; color: string | null }[]).map((s, i) => ({
        id: s.id ?? `s${i}`,
        name: s.name,
        kind: s.kind,
        color: s.color,
      }));
    },
    setBoardStart: async (...args: unknown[]) => {
      sent.push(["start", ...args]);
      if (refuseStart) throw new HubError(422, { message: "Pick a doing column, none, or the first doing column." });
      return { start_column: args[2] };
    },
  };
  boardDeps.set({ hub: () => hub as never });
});
afterEach(() => {
  closeStatuses();
  vi.unstubAllGlobals();
});

const wrap = (node: ReactNode) => render(<QueryClientProvider client={bed.qc}>{node}</QueryClientProvider>);

function seed(b: Board, cards: Record<string, number> = {}) {
  bed.qc.setQueryData(queryKeys.boards, [b]);
  bed.qc.setQueryData(
    listKey(b),
    Object.entries(cards).flatMap(([column, n]) => Array.from({ length: n }, (_, i) => task(`${column}${i}`, { column_id: column }))),
  );
}

describe("the statuses dialog", () => {
  it("keeps the only done status from going, in the dialog and in the column menu", async () => {
    const b = board({ columns: three });
    seed(b);
    wrap(
      <>
        <StatusesDialog />
        <ColumnStatusMenu board={b} column={three[2]!} cards={0} />
      </>,
    );
    openStatuses(b);
    await flush();
    const remove = screen.getByRole("button", { name: "Delete Done" });
    expect((remove as HTMLButtonElement).disabled).toBe(true);
    expect(remove.getAttribute("title")).toBe("The board’s only done status stays");
    closeStatuses();
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Done: status menu" }));
    const item = within(screen.getByRole("menu")).getByRole("menuitem", { name: "Delete Done" });
    expect((item as HTMLButtonElement).disabled).toBe(true);
    expect(item.getAttribute("title")).toBe("A board keeps at least one status of each kind");
  });

  it("sends no moves for a removed status without cards, and the chosen move for one with cards", async () => {
    const b = board({ columns: [...three.slice(0, 2), { id: "review", name: "Review", kind: "other", color: null }, three[2]!] });
    seed(b, { review: 2 });
    wrap(<StatusesDialog />);
    openStatuses(b);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Delete Review" }));
    expect(screen.getByText("The 2 cards in Review go to")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("The 2 cards in Review go to"), { target: { value: "done" } });
    fireEvent.click(screen.getByRole("button", { name: "Save statuses" }));
    await flush();
    expect(sent.at(-1)?.slice(4)).toEqual([{ review: "done" }]);

    seed(b, {});
    openStatuses(b);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Delete Review" }));
    expect(screen.queryByText(/cards in Review go to/)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Save statuses" }));
    await flush();
    expect(sent.at(-1)?.slice(4)).toEqual([{}]);
    expect((sent.at(-1)![3] as object[]).map((s) => (s as { kind: string }).kind)).toEqual(["todo", "doing", "done"]);
  });

  it("lists the problems after a save attempt and sends nothing", async () => {
    const b = board({ columns: three });
    seed(b);
    wrap(<StatusesDialog />);
    openStatuses(b);
    await flush();
    const names = screen.getAllByRole("textbox", { name: "Status name" });
    fireEvent.change(names[1]!, { target: { value: "to do " } });
    fireEvent.click(screen.getByRole("button", { name: "Save statuses" }));
    await flush();
    expect(screen.getByRole("alert").textContent).toBe("Two statuses are called “To do”.");
    expect(sent).toEqual([]);
  });
});

describe("the start column", () => {
  it("shows the choice at once and puts it back when the hub refuses", async () => {
    const b = board({ columns: three, start_column: null });
    seed(b);
    refuseStart = true;
    const saving = setStartColumn(b, "none");
    expect(bed.qc.getQueryData<Board[]>(queryKeys.boards)![0]!.start_column).toBe("none");
    expect(await saving).toBe(false);
    expect(bed.qc.getQueryData<Board[]>(queryKeys.boards)![0]!.start_column).toBeNull();
    expect(toasts().at(-1)).toMatchObject({ kind: "error", message: "Pick a doing column, none, or the first doing column." });
    refuseStart = false;
    expect(await setStartColumn(b, "none")).toBe(true);
    expect(bed.qc.getQueryData<Board[]>(queryKeys.boards)![0]!.start_column).toBe("none");
    expect(sent.map((s) => s.slice(0, 4))).toEqual([
      ["start", "1", "b1", "none"],
      ["start", "1", "b1", "none"],
    ]);
  });
});
