// @vitest-environment jsdom
// The month view against a real cache and a hub whose answers each test releases, at a fixed
// Wednesday: stepping between months, a cell opening its day with money added per currency, and the
// day let go when the period changes.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { Session, User } from "../core/hub/records.ts";
import { statsDeps, type StatsHub } from "./deps.ts";
import type { SpanFigures, SpanStats } from "./model/types.ts";
import { StatsScreen } from "./StatsScreen.tsx";
import { resetAll } from "../core/links/index.ts";

const now = Date.parse("2026-03-04T12:00:00Z");
type Pending = { method: string; args: unknown[]; resolve: (v: unknown) => void };
let pending: Pending[];
let qc: QueryClient;
const hub = new Proxy(
  {},
  {
    get:
      (_t, method: string) =>
      (...args: unknown[]) =>
        new Promise((resolve) => pending.push({ method, args, resolve })),
  },
) as StatsHub;
const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  });
async function answer(method: string, value: (args: unknown[]) => unknown) {
  await flush();
  const i = pending.findIndex((p) => p.method === method);
  if (i < 0) throw new Error(`no ${method} call waits (${pending.map((p) => p.method).join(", ")})`);
  const [call] = pending.splice(i, 1);
  call.resolve(value(call.args));
  await flush();
}

const zero: SpanFigures = {
  worked_seconds: 0,
  billed_seconds: 0,
  private_seconds: 0,
  interrupted_seconds: 0,
  break_seconds: 0,
  entries: 0,
  blocks_completed: 0,
  stopped_early: 0,
  interruptions: 0,
};
function span(from: string, to: string, days: Record<string, Partial<SpanFigures>>): SpanStats {
  const full = Object.fromEntries(Object.entries(days).map(([k, d]) => [k, { ...zero, ...d }]));
  const totals = Object.values(full).reduce((t, d) => ({ ...t, worked_seconds: t.worked_seconds + d.worked_seconds, entries: t.entries + d.entries }), {
    ...zero,
  });
  return {
    from,
    to,
    totals,
    days: full,
    previous: { worked_seconds: 0 },
    hotspots: Array.from({ length: 7 }, () => Array.from({ length: 24 }, () => ({ focus_seconds: 0, interrupted_seconds: 0 }))),
    reasons: [],
    groups: { board: [], client: [], task: [] },
  };
}
const session = (id: number, over: Partial<Session>): Session => ({
  id,
  connection_id: "1",
  board_id: "b",
  board_name: "Acme",
  task_id: `t${id}`,
  task_title: `Task ${id}`,
  description: null,
  mode: "open",
  work_minutes: 25,
  rhythm: null,
  run_id: null,
  events: [],
  status: "unbilled",
  private: false,
  started_at: Date.parse("2026-03-03T09:00:00Z"),
  ended_at: Date.parse("2026-03-03T09:30:00Z"),
  focus_seconds: 1800,
  overtime_seconds: 0,
  amount: null,
  currency: "GBP",
  ...over,
});

beforeEach(async () => {
  pending = [];
  qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  qc.setQueryData(["me"], { id: 1, name: "Ada", email: "a@x", settings: { timezone: "UTC" } } as unknown as User);
  statsDeps.set({ hub: () => hub, now: () => now });
  render(
    <QueryClientProvider client={qc}>
      <StatsScreen />
    </QueryClientProvider>,
  );
  await answer("week", () => ({
    ...span("2026-03-02", "2026-03-08", {}),
    start: "2026-03-02",
    end: "2026-03-08",
    days: [],
    boards: [],
    worth_a_look: [],
    previous: { worked_seconds: 0, entries: 0 },
  }));
  fireEvent.click(screen.getByRole("radio", { name: "Month" }));
});
afterEach(() => {
  cleanup();
  resetAll();
});

it("steps between months with the month after disabled on this one", async () => {
  await answer("stats", (args) => {
    expect(args[0]).toEqual({ from: "2026-03-01", to: "2026-03-31", tz: "UTC" });
    return span("2026-03-01", "2026-03-31", { "2026-03-03": { worked_seconds: 3600, entries: 1 } });
  });
  expect(screen.getByRole("heading", { name: "This month" })).toBeTruthy();
  expect((screen.getByRole("button", { name: "The month after" }) as HTMLButtonElement).disabled).toBe(true);
  expect(screen.getByText("nothing the month before")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "The month before" }));
  await answer("stats", (args) => {
    expect(args[0]).toEqual({ from: "2026-02-01", to: "2026-02-28", tz: "UTC" });
    return span("2026-02-01", "2026-02-28", {});
  });
  expect(screen.getByRole("heading", { name: "Feb 2026" })).toBeTruthy();
  expect(screen.getByText("Nothing that month")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "This month" }));
  await flush();
  expect(screen.getByRole("heading", { name: "This month" })).toBeTruthy();
});

it("a cell opens its day: money per currency added in hundredths, the sessions, and the day let go on a new period", async () => {
  await answer("stats", () =>
    span("2026-03-01", "2026-03-31", {
      "2026-03-02": { worked_seconds: 7200, entries: 2 },
      "2026-03-03": { worked_seconds: 5400, entries: 4, billed_seconds: 1800 },
    }),
  );
  fireEvent.click(screen.getByRole("button", { name: "Tue, 3 Mar: 1h 30m, 30m billed" }));
  await answer("sessions", (args) => {
    expect(args[0]).toEqual({ from: "2026-03-03", to: "2026-03-03", tz: "UTC" });
    return [
      session(1, { amount: "0.10" }),
      session(2, { amount: 0.2 }),
      session(3, { amount: 5, currency: "EUR", status: "billed" }),
      session(4, { amount: 99, status: "discarded" }),
      session(5, { private: true, task_title: "Secret", amount: null, status: "tracked" }),
    ];
  });
  const detail = screen.getByTestId("day-detail");
  expect(within(detail).getByText("£0.30")).toBeTruthy();
  expect(within(detail).getByText("€5.00")).toBeTruthy();
  expect(within(detail).getByText("30m of time")).toBeTruthy();
  // The usual day of the span: two worked days, so 1h 45m; this one is 15 minutes under.
  expect(within(detail).getByText("\u221215m on a usual day")).toBeTruthy();
  expect(within(detail).getAllByText("Private").length).toBeGreaterThan(0);
  expect(within(detail).queryByText("Secret")).toBeNull();
  expect(within(detail).queryByText("Task 4")).toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "The month before" }));
  await flush();
  expect(screen.queryByTestId("day-detail")).toBeNull();
});
