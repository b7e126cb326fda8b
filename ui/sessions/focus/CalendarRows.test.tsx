// @vitest-environment jsdom
// Today's calendar rows on the start view: as many as fit, "+<n> more", and the texts without events.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { CalendarRows } from "./CalendarRows.tsx";
import { resetFocusLinks, setFocusLinks, type CalendarEvent, type CalendarToday } from "./links.ts";

const now = Date.now();
const H = 3_600_000;
const event = (i: number, over: Partial<CalendarEvent> = {}): CalendarEvent => ({
  id: `e${i}`, title: `Meeting ${i}`, start: now + i * H, end: now + i * H + H / 2, allDay: false, colour: null, ...over,
});
const qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
qc.setQueryData(["boards"], []);
const wrap = ({ children }: { children: ReactNode }) => <QueryClientProvider client={qc}>{children}</QueryClientProvider>;

function showWith(today: CalendarToday, windowHeight: number, available = 900) {
  Object.defineProperty(window, "innerHeight", { configurable: true, value: windowHeight });
  setFocusLinks({ useCalendarToday: () => today });
  return render(<CalendarRows available={available} picksContent={100} ringLargest={280} />, { wrapper: wrap });
}

afterEach(() => {
  cleanup();
  resetFocusLinks();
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

  it.each([
    [{ events: [], unticked: 0, error: null }, "Nothing left in your calendar today."],
    [{ events: [], unticked: 2, error: null }, "Nothing left today in the calendars you have ticked (2 in calendars that are not; Settings → Apple Calendar)."],
    [{ events: [event(-3, { end: now - H })], unticked: 0, error: null }, "Nothing left in your calendar today."],
    [{ events: [], unticked: 0, error: "Access denied" }, "Today’s events could not be read from Calendar: Access denied"],
  ])("says so when nothing is left: %s", (today, text) => {
    showWith(today, 900);
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it("shows nothing while no calendar is registered", () => {
    Object.defineProperty(window, "innerHeight", { configurable: true, value: 900 });
    const { container } = render(<CalendarRows available={900} picksContent={100} />, { wrapper: wrap });
    expect(container).toBeEmptyDOMElement();
  });
});
