// @vitest-environment jsdom
// The Stats screen against a real cache and a hub whose answers each test releases, at a fixed
// Wednesday: moving between weeks, and waving flags away (a refusal shows the flag again; two quick
// ones both reach the hub).
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { User } from "../core/hub/records.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../core/toast/store.ts";
import { statsDeps, type StatsHub } from "./deps.ts";
import type { Week, WeekFlag } from "./model/types.ts";
import { StatsScreen } from "./StatsScreen.tsx";
import { resetAll } from "../core/links/index.ts";

const now = Date.parse("2026-03-04T12:00:00Z");
type Pending = { method: string; args: unknown[]; resolve: (v: unknown) => void; reject: (e: unknown) => void };
let pending: Pending[];
let calls: { method: string; args: unknown[] }[];
let qc: QueryClient;

const hub = new Proxy(
  {},
  {
    get:
      (_t, method: string) =>
      (...args: unknown[]) =>
        new Promise((resolve, reject) => {
          calls.push({ method, args });
          pending.push({ method, args, resolve, reject });
        }),
  },
) as StatsHub;

const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  });
function take(method: string): Pending {
  const i = pending.findIndex((p) => p.method === method);
  if (i < 0) throw new Error(`no ${method} call waits (${pending.map((p) => p.method).join(", ")})`);
  return pending.splice(i, 1)[0];
}
async function answer(method: string, value: unknown) {
  await flush();
  take(method).resolve(value);
  await flush();
}

const figures = {
  worked_seconds: 0,
  travel_seconds: 0,
  interrupted_seconds: 0,
  break_seconds: 0,
  billed_seconds: 0,
  blocks_completed: 0,
  stopped_early: 0,
  interruptions: 0,
  entries: 0,
};
function week(start: string, flags: WeekFlag[] = []): Week {
  const first = Date.parse(`${start}T00:00:00Z`);
  const days = Array.from({ length: 7 }, (_, i) => ({
    ...figures,
    key: new Date(first + i * 86_400_000).toISOString().slice(0, 10),
    ...(i === 0 ? { worked_seconds: 3600, entries: 1 } : {}),
  }));
  return {
    start,
    end: days[6].key,
    totals: { ...figures, worked_seconds: 3600, entries: 1 },
    days,
    previous: { worked_seconds: 0, entries: 0 },
    boards: [{ connection_id: "1", board_id: "b", board_name: "Acme", worked_seconds: 3600, entries: 1 }],
    reasons: [],
    worth_a_look: flags,
  };
}
const flag = (key: string, title: string): WeekFlag => ({
  key,
  kind: "keeps_coming_back",
  task_title: title,
  sentence: "Worked on 4 days this week.",
  board_name: "Acme",
  connection_id: "1",
  board_id: "b",
  task_id: key,
});
const me = { id: 1, name: "Ada", email: "a@x", settings: { timezone: "UTC", week_dismissed: ["old"] } } as unknown as User;

beforeEach(() => {
  pending = [];
  calls = [];
  qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  qc.setQueryData(["me"], me);
  statsDeps.set({ hub: () => hub, now: () => now });
  resetToasts();
  keepToastsUntilDismissed();
  render(
    <QueryClientProvider client={qc}>
      <StatsScreen />
    </QueryClientProvider>,
  );
});
afterEach(() => {
  cleanup();
  resetAll();
});

describe("week navigation", () => {
  it("opens on the current week with the week after disabled, steps back from the answer's start, and comes back", async () => {
    await answer("week", week("2026-03-02"));
    expect(calls[0].args[0]).toEqual({ tz: "UTC" });
    expect(screen.getByRole("heading", { name: "This week" })).toBeTruthy();
    expect((screen.getByRole("button", { name: "The week after" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText("nothing the week before")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "The week before" }));
    await answer("week", week("2026-02-23"));
    expect(calls.at(-1)!.args[0]).toEqual({ start: "2026-02-23", tz: "UTC" });
    expect(screen.getByRole("heading", { name: "Week of 23 Feb" })).toBeTruthy();
    expect(screen.getByText("23 Feb to 1 Mar")).toBeTruthy();
    expect((screen.getByRole("button", { name: "The week after" }) as HTMLButtonElement).disabled).toBe(false);

    fireEvent.click(screen.getByRole("button", { name: "This week" }));
    await flush();
    // The current week is still cached under "now": no new read.
    expect(calls.filter((c) => c.method === "week")).toHaveLength(2);
    expect(screen.getByRole("heading", { name: "This week" })).toBeTruthy();
  });

  it("shows the error in place of the week, and the empty week's words", async () => {
    await flush();
    take("week").reject(new Error("The hub is down."));
    await flush();
    expect(screen.getByRole("alert").textContent).toContain("Retry");
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await answer("week", { ...week("2026-03-02"), totals: { ...figures } });
    expect(screen.getByText("Nothing this week yet")).toBeTruthy();
  });
});

describe("waving flags away", () => {
  it("hides at once, and a refusal shows the flag again with the error", async () => {
    await answer("week", week("2026-03-02", [flag("k1", "Homepage")]));
    fireEvent.click(screen.getByRole("button", { name: "Fine, that’s a big one" }));
    expect(screen.queryByText("Homepage")).toBeNull();
    await flush();
    const sent = take("updateSettings");
    expect(sent.args[0]).toEqual({ week_dismissed: ["old", "k1"] });
    sent.reject(new Error("Settings are read only."));
    await flush();
    expect(screen.getByText("Homepage")).toBeTruthy();
    expect(useToastStore.getState().toasts.map((t) => t.kind)).toContain("error");
  });

  it("two quick dismissals both reach the hub, and the answer replaces the cached settings", async () => {
    await answer("week", week("2026-03-02", [flag("k1", "Homepage"), flag("k2", "Logo")]));
    const buttons = screen.getAllByRole("button", { name: "Fine, that’s a big one" });
    fireEvent.click(buttons[0]);
    fireEvent.click(buttons[1]);
    await flush();
    const first = take("updateSettings");
    const second = take("updateSettings");
    expect(first.args[0]).toEqual({ week_dismissed: ["old", "k1"] });
    expect(second.args[0]).toEqual({ week_dismissed: ["old", "k1", "k2"] });
    first.resolve({ timezone: "UTC", week_dismissed: ["old", "k1"] });
    second.resolve({ timezone: "UTC", week_dismissed: ["old", "k1", "k2"] });
    await flush();
    expect(qc.getQueryData<User>(["me"])!.settings.week_dismissed).toEqual(["old", "k1", "k2"]);
    // ["week"] reads again; the hub still answers both flags, which stay hidden here.
    await answer("week", week("2026-03-02", [flag("k1", "Homepage"), flag("k2", "Logo")]));
    expect(screen.queryByText("Homepage")).toBeNull();
    expect(screen.queryByText("Logo")).toBeNull();
  });
});
