// @vitest-environment jsdom
// Today's calendar rows on the start view: as many as fit, "+<n> more", and the texts without events.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../../core/toast/store.ts";
import type { ReactNode } from "react";
import { CalendarRows } from "./CalendarRows.tsx";
import { focusLinks, type CalendarEvent, type CalendarToday } from "./links.ts";
import { resetAll } from "../../core/links/index.ts";

const now = Date.now();
const H = 3_600_000;
/** An event as the calendar area hands it over, its labels written plainly. */
const event = (i: number, over: Partial<CalendarEvent> = {}): CalendarEvent => {
  const e = { id: `e${i}`, title: `Meeting ${i}`, start: now + i * H, end: now + i * H + H / 2, allDay: false, colour: null, ...over };
  return {
    startLabel: (at: number) => (e.allDay ? "All day" : e.start <= at ? "Now" : `start ${i}`),
    range: e.allDay ? "All day" : `range ${i}`,
    endLabel: e.allDay ? null : `end ${i}`,
    begin: vi.fn(async () => undefined),
    ...e,
  };
};
const qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
qc.setQueryData(["boards"], []);
const wrap = ({ children }: { children: ReactNode }) => <QueryClientProvider client={qc}>{children}</QueryClientProvider>;

function showWith(today: CalendarToday, windowHeight: number, available = 900) {
  Object.defineProperty(window, "innerHeight", { configurable: true, value: windowHeight });
  focusLinks.set({ useCalendarToday: () => today });
  return render(<CalendarRows available={available} picksContent={100} ringLargest={280} />, { wrapper: wrap });
}

afterEach(() => {
  cleanup();
  resetAll();
  resetToasts();
  keepToastsUntilDismissed();
});

describe("today's calendar rows", () => {
  const five = { events: [1, 2, 3, 4, 5].map((i) => event(i)), unticked: 0, error: null };
  it.each([
    [900, 3, "+2 more"],
    [700, 2, "+3 more"],
    [660, 0, null],
  ])("a window %s px high shows %s rows", (height, rows, more) => {
    showWith(five, height);
    expect(screen.queryAllByRole("listitem")).toHaveLength(rows);
    if (more) expect(screen.getByRole("button", { name: more })).toBeInTheDocument();
    else expect(screen.queryByTestId("calendar-rows")).toBeNull();
  });

  it("names an untitled event and marks the one on now", () => {
    showWith({ events: [event(0, { title: "", start: now - H / 4, end: now + H / 4 })], unticked: 0, error: null }, 900);
    expect(screen.getByText("Calendar event")).toBeInTheDocument();
    expect(screen.getByText("Now")).toBeInTheDocument();
  });

  it("writes an event still to come by its time range, an all-day one as all day", () => {
    showWith({ events: [event(1), event(2, { allDay: true })], unticked: 0, error: null }, 900);
    expect(screen.getByText("range 1")).toBeInTheDocument();
    expect(screen.getByText("All day")).toBeInTheDocument();
  });

  it.each([
    [{ events: [], unticked: 0, error: null }, "Nothing left in your calendar today."],
    [{ events: [], unticked: 2, error: null }, "Nothing left today in the calendars you have ticked (2 in calendars that are not; Settings → Apple Calendar)."],
    [{ events: [event(-3, { end: now - H })], unticked: 0, error: null }, "Nothing left in your calendar today."],
    [{ events: [], unticked: 0, error: "Access denied" }, "Today’s events could not be read from Calendar: Access denied"],
  ])("says so when nothing is left: %s", (today, text) => {
    showWith(today, 900);
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it("says a board is needed first when none can take the event as a task", () => {
    showWith({ events: [event(1)], unticked: 0, error: null, addAsTask: vi.fn() }, 900);
    fireEvent.click(screen.getByRole("button", { name: "Add as task" }));
    expect(useToastStore.getState().toasts.map((t) => t.message)).toContain("Add a board first: a new task needs somewhere to live.");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("asks for the board, the quick board first, and adds the event to it", async () => {
    qc.setQueryData(
      ["boards"],
      [
        { connection_id: "1", id: "b1", name: "Client work", creatable: true, hidden: false },
        { connection_id: "1", id: "b2", name: "Studio", creatable: true, hidden: false },
      ],
    );
    useUiStore.setState({ quickBoard: "1:b2" });
    const addAsTask = vi.fn(async () => "Studio");
    showWith({ events: [event(1, { title: "Pitch" })], unticked: 0, error: null, addAsTask }, 900);
    fireEvent.click(screen.getByRole("button", { name: "Add as task" }));
    expect(screen.getByText("Add “Pitch” as a task")).toBeInTheDocument();
    expect(screen.getByText("Pick the board it goes to. A board shared with your team puts it in front of them too.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    await waitFor(() => expect(addAsTask).toHaveBeenCalledWith(expect.objectContaining({ id: "e1" }), expect.objectContaining({ id: "b2" })));
    await waitFor(() => expect(useToastStore.getState().toasts.map((t) => t.message)).toContain("Added “Pitch” to Studio."));
    qc.setQueryData(["boards"], []);
  });

  it("shows nothing while no calendar is registered", () => {
    Object.defineProperty(window, "innerHeight", { configurable: true, value: 900 });
    const { container } = render(<CalendarRows available={900} picksContent={100} />, { wrapper: wrap });
    expect(container).toBeEmptyDOMElement();
  });
});
