// @vitest-environment jsdom
import { QueryClientProvider } from "@tanstack/react-query";
import { act, render, screen } from "@testing-library/react";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { myQueueKey } from "./save.ts";
import { useCardQueueMarks, useQueueMarksFeed } from "./marks.ts";
import { card, queueBed } from "./test/bed.ts";

const bed = queueBed();
const renders = new Map<string, number>();

function Feed() {
  useQueueMarksFeed();
  return null;
}

function Marked({ id }: { id: string }) {
  renders.set(id, (renders.get(id) ?? 0) + 1);
  const marks = useCardQueueMarks({ connection_id: "1", board_id: "b1", task_id: id });
  return <span data-testid={id}>{marks ? marks.marks.map((m) => m.name).join(",") : "none"}</span>;
}

describe("queue marks worked out once for the board", () => {
  it("marks the queued cards, and redraws only the card whose marks changed", async () => {
    renders.clear();
    useUiStore.setState({ queueColours: true });
    bed.qc.setQueryData(myQueueKey, [card("a")]);
    render(
      <QueryClientProvider client={bed.qc}>
        <Feed />
        {["a", "b", "c"].map((id) => (
          <Marked key={id} id={id} />
        ))}
      </QueryClientProvider>,
    );
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect(["a", "b", "c"].map((id) => screen.getByTestId(id).textContent)).toEqual(["Your queue", "none", "none"]);
    const before = new Map(renders);

    await act(async () => {
      bed.qc.setQueryData(myQueueKey, [card("a"), card("b")]);
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(screen.getByTestId("b").textContent).toBe("Your queue");
    expect(["a", "b", "c"].map((k) => renders.get(k)! - before.get(k)!)).toEqual([0, 1, 0]);

    await act(async () => {
      useUiStore.setState({ queueColours: false });
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(["a", "b", "c"].map((id) => screen.getByTestId(id).textContent)).toEqual(["none", "none", "none"]);
  });
});
