// @vitest-environment jsdom
import { act, render, screen } from "@testing-library/react";
import { joinResetAll, linkSet, resetAll } from "./linkSet.ts";
import { slotSet } from "./slotSet.tsx";

type Links = {
  logged: (line: string) => void;
  count: () => number;
  Picker: string | null;
};

const calls: string[] = [];
const links = linkSet<Links>({ logged: () => undefined, count: () => 0, Picker: null });

type Slots = { header: { title: string }; footer: Record<never, never> };
const slots = slotSet<Slots>();

function Title({ title }: { title: string }) {
  return <h1>{title}</h1>;
}
function Subtitle({ title }: { title: string }) {
  return <h2>{`under ${title}`}</h2>;
}
function Filled() {
  return <p>{slots.useFilled("header") ? "filled" : "empty"}</p>;
}

beforeEach(() => {
  resetAll();
  calls.length = 0;
});

describe("a link set", () => {
  it("answers each link's resting value while nobody filled it", () => {
    expect(() => links().logged("x")).not.toThrow();
    expect(links().count()).toBe(0);
    expect(links().Picker).toBeNull();
  });

  it("fills the links given and leaves the others as they were", () => {
    links.set({ count: () => 3 });
    links.set({ logged: (line) => void calls.push(line) });
    links().logged("stopped");
    expect(calls).toEqual(["stopped"]);
    expect(links().count()).toBe(3);
  });

  it.each([null, undefined])("puts a link given %s back to its resting value", (value) => {
    links.set({ count: () => 3, Picker: "chips" });
    links.set({ count: value });
    expect(links().count()).toBe(0);
    expect(links().Picker).toBe("chips");
  });

  it("hands a caller holding the links as they stood a copy a later fill does not change", () => {
    const before = links();
    links.set({ count: () => 5 });
    expect(before.count()).toBe(0);
    expect(links().count()).toBe(5);
  });
});

describe("a slot set", () => {
  it("draws nothing, or its fallback, while empty", () => {
    const { container } = render(<slots.Slot name="header" title="Board" />);
    expect(container).toBeEmptyDOMElement();
    render(<slots.Slot name="header" title="Board" fallback={<span>no header</span>} />);
    expect(screen.getByText("no header")).toBeInTheDocument();
  });

  it("redraws when filled and emptied, with the slot's props and in the order filled", () => {
    render(
      <>
        <slots.Slot name="header" title="Board" fallback={<span>no header</span>} />
        <Filled />
      </>,
    );
    expect(screen.getByText("empty")).toBeInTheDocument();
    let takeOut = () => undefined as void;
    act(() => {
      slots.fill("header", Title);
      takeOut = slots.fill("header", Subtitle);
    });
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Board");
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("under Board");
    expect(screen.getAllByRole("heading").map((h) => h.tagName)).toEqual(["H1", "H2"]);
    expect(screen.getByText("filled")).toBeInTheDocument();
    expect(screen.queryByText("no header")).not.toBeInTheDocument();

    act(() => takeOut());
    expect(screen.queryByRole("heading", { level: 2 })).not.toBeInTheDocument();
    expect(screen.getByRole("heading", { level: 1 })).toBeInTheDocument();
  });

  it("keeps each slot's components to that slot", () => {
    act(() => void slots.fill("header", Title));
    const { container } = render(<slots.Slot name="footer" />);
    expect(container).toBeEmptyDOMElement();
  });
});

describe("resetAll", () => {
  it("empties every link and slot, redraws what drew a slot, and runs the steps that joined it", () => {
    const other = linkSet<{ now: () => number }>({ now: () => 1 });
    other.set({ now: () => 99 });
    links.set({ count: () => 7, Picker: "chips" });
    const listeners = new Set(["queue"]);
    const leave = joinResetAll(() => listeners.clear());
    render(
      <>
        <slots.Slot name="header" title="Board" />
        <Filled />
      </>,
    );
    act(() => void slots.fill("header", Title));
    expect(screen.getByRole("heading")).toHaveTextContent("Board");

    act(() => resetAll());
    expect(other().now()).toBe(1);
    expect(links().count()).toBe(0);
    expect(links().Picker).toBeNull();
    expect(listeners.size).toBe(0);
    expect(screen.queryByRole("heading")).not.toBeInTheDocument();
    expect(screen.getByText("empty")).toBeInTheDocument();

    leave();
    listeners.add("queue");
    resetAll();
    expect(listeners.size).toBe(1);
  });
});
