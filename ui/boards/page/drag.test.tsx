// @vitest-environment jsdom
import { QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board, Task } from "../../core/hub/records.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { listKey } from "../cache.ts";
import { boardSlots } from "../slots.tsx";
import { boardBed } from "../test/bed.ts";
import { board, task } from "../test/fixtures.ts";
import { BoardScreen } from "./BoardScreen.tsx";

const bed = boardBed();

// jsdom has no pointer events; dnd-kit's sensor reads `isPrimary` and `button` from them.
class TestPointerEvent extends MouseEvent {
  isPrimary: boolean;
  pointerId: number;
  pointerType: string;
  constructor(type: string, init: PointerEventInit = {}) {
    super(type, init);
    this.isPrimary = init.isPrimary ?? true;
    this.pointerId = init.pointerId ?? 1;
    this.pointerType = init.pointerType ?? "mouse";
  }
}

// Each drawing of a card's body draws its "cardTop" slot once: the slot tells which bodies were drawn.
let drawn: string[] = [];
function BodyProbe({ task: t }: { board: Board; task: Task }) {
  drawn.push(t.id);
  return null;
}

let unregister = () => undefined as void;
beforeEach(() => {
  vi.stubGlobal("fetch", () => new Promise(() => undefined));
  vi.stubGlobal("PointerEvent", TestPointerEvent);
  // The lifted card's shadow is painted on a canvas, which jsdom does not draw.
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  unregister = boardSlots.fill("cardTop", BodyProbe);
  drawn = [];
});
afterEach(() => {
  unregister();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// Three columns of eight cards.
const tasks = ["todo", "doing", "review"].flatMap((column) =>
  Array.from({ length: 8 }, (_, i) => task(`${column}-${i}`, { column_id: column, title: `${column} card ${i}` })),
);

async function showBoard() {
  const b = board();
  bed.qc.setQueryData(queryKeys.boards, [b]);
  bed.qc.setQueryData(queryKeys.workspaces, []);
  bed.qc.setQueryData(listKey(b), tasks);
  useUiStore.setState({ boardKey: `${b.connection_id}:${b.id}`, route: "board" });
  render(
    <QueryClientProvider client={bed.qc}>
      <BoardScreen />
    </QueryClientProvider>,
  );
  await act(() => vi.advanceTimersByTimeAsync(0));
}

/** Presses a card and moves the pointer past the 6 pixels that start a drag. */
async function takeUp(id: string) {
  const card = document.querySelector<HTMLElement>(`[data-item="card"][data-task-id="${id}"]`)!;
  fireEvent.pointerDown(card, { isPrimary: true, button: 0, clientX: 40, clientY: 40 });
  await act(async () => {
    fireEvent.pointerMove(document, { clientX: 48, clientY: 50 });
    await vi.advanceTimersByTimeAsync(20);
  });
}

describe("taking a card up", () => {
  it("draws the lifted card once and no card body on the board again", async () => {
    await showBoard();
    expect(new Set(drawn)).toEqual(new Set(tasks.map((t) => t.id)));
    drawn = [];

    await takeUp("doing-3");
    // The drag is under way: the card in the hand is drawn in the drag layer and its place is open.
    expect(document.querySelector('[data-drag-layer] [data-card="doing-3"]')).not.toBeNull();
    expect(document.querySelector('[data-list="doing"] [data-slot]')).not.toBeNull();
    expect(document.querySelector('[data-item="card"][data-task-id="doing-3"]')!.className).toBe("hidden");
    // Only the lifted copy was drawn: not the 23 other cards, nor the card left in the column.
    expect(drawn).toEqual(["doing-3"]);

    drawn = [];
    await act(async () => {
      fireEvent.pointerMove(document, { clientX: 60, clientY: 90 });
      fireEvent.pointerMove(document, { clientX: 70, clientY: 140 });
      await vi.advanceTimersByTimeAsync(20);
    });
    expect(drawn).toEqual([]);

    await act(async () => {
      fireEvent.keyDown(document, { key: "Escape", code: "Escape" });
      await vi.advanceTimersByTimeAsync(400);
    });
    expect(document.querySelector("[data-slot]")).toBeNull();
    expect(drawn.filter((id) => id !== "doing-3")).toEqual([]);
  });

  it("hides the focus pill while the card is in the hand and shows it again once it is put back", async () => {
    await showBoard();
    fireEvent.focus(screen.getByRole("button", { name: "todo card 1" }));
    const pill = () => screen.queryByText("todo card 1 press ↵ Enter or");
    expect(pill()).not.toBeNull();

    await takeUp("todo-1");
    expect(document.querySelector('[data-drag-layer] [data-card="todo-1"]')).not.toBeNull();
    expect(pill()).toBeNull();

    await act(async () => {
      fireEvent.keyDown(document, { key: "Escape", code: "Escape" });
      await vi.advanceTimersByTimeAsync(400);
    });
    expect(pill()).not.toBeNull();
  });
});
