// @vitest-environment jsdom
// The billing chip's words and colours, and what a job shows when the space keeps prices hidden.
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board, CardBilling, Job, JobStep } from "../../core/hub/records.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { board as boardOf } from "../../boards/test/fixtures.ts";
import { CardBillingPicker, billingChipText } from "./CardBilling.tsx";
import { JobHeader } from "./JobHeader.tsx";
import { JobSummaryDialog, compareSentence } from "./JobSummaryDialog.tsx";

beforeEach(() => {
  vi.stubGlobal("fetch", () => new Promise(() => undefined));
  useUiStore.setState({ ...uiDefaults() });
});
afterEach(() => {
  cleanup();
  queryClient.clear();
  vi.unstubAllGlobals();
});

const b = (over: Partial<CardBilling>): CardBilling => ({ kind: "hourly", ...over }) as CardBilling;

describe("the billing chip", () => {
  it.each<[string, CardBilling | null, boolean, string, string]>([
    ["an unpriced card", null, true, "Not priced yet", "text-amber"],
    ["a card in the quote", null, false, "In quote", "text-fg-2"],
    ["an hourly extra with its rate, no OK needed", b({ rate: 80, needs_ok: false }), false, "Hourly · £80.00/h · No OK needed", "text-fg-2"],
    ["a fixed extra waiting for the OK", b({ kind: "fixed", amount: 120, needs_ok: true }), false, "Fixed · £120.00 · Not agreed", "text-amber"],
    ["an agreed extra", b({ approved_at: 5 }), false, "Hourly · Agreed", "text-flow"],
    ["an invoiced extra", b({ kind: "fixed", amount: 50, invoiced_at: 9 }), false, "Fixed · £50.00 · Invoiced", "text-fg-2"],
  ])("%s", (_name, billing, unpriced, text, colour) => {
    render(<CardBillingPicker value={billing} currency="GBP" jobAsks={true} finished={false} readOnly={false} unpriced={unpriced} set={async () => true} />);
    const chip = screen.getByRole("button");
    expect(chip.textContent).toBe(text);
    expect(chip.className).toContain(colour);
    expect(billingChipText(billing, unpriced, "GBP", null, "en-GB").split(" · ")[0]).toBe(text.split(" · ")[0]);
  });

  it("shows the No OK needed panel for an extra nobody was asked about, and sends Ask the customer", async () => {
    const sent: unknown[] = [];
    render(
      <CardBillingPicker
        value={b({ needs_ok: false, untouched: true })}
        currency="GBP"
        jobAsks={false}
        finished={false}
        readOnly={false}
        unpriced={false}
        set={async (body) => (sent.push(body), true)}
      />,
    );
    fireEvent.click(screen.getByRole("button"));
    expect(screen.getByText("No OK needed: it bills as it’s worked. Nobody has worked on it yet.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Ask the customer" }));
    await Promise.resolve();
    expect(sent).toEqual([{ needs_ok: true }]);
    // The answers keep the menu open.
    expect(screen.getByRole("menu")).toBeTruthy();
  });

  it("does not open on an invoiced card or for someone else's job", () => {
    const { unmount } = render(
      <CardBillingPicker value={b({ invoiced_at: 1 })} currency="GBP" jobAsks finished={false} readOnly={false} unpriced={false} set={async () => true} />,
    );
    fireEvent.click(screen.getByRole("button"));
    expect(screen.queryByRole("menu")).toBeNull();
    unmount();
    render(<CardBillingPicker value={null} currency="GBP" jobAsks finished={false} readOnly unpriced set={async () => true} />);
    expect(screen.getByRole("button").title).toBe("Added during the job: the job’s owner prices it (in the quote, or an extra)");
    fireEvent.click(screen.getByRole("button"));
    expect(screen.queryByRole("menu")).toBeNull();
  });
});

const step = (id: string, over: Partial<JobStep> = {}): JobStep => ({
  task_id: id,
  title: `Step ${id}`,
  done: false,
  running: false,
  extra: false,
  unpriced: false,
  billing: null,
  allotted_minutes: 30,
  actual_seconds: 600,
  usual_seconds: null,
  value: null,
  area: null,
  ...over,
});

describe("a job whose prices the space keeps hidden", () => {
  const job: Job = {
    name: "Flat 2",
    connection_id: "1",
    board_id: "b1",
    currency: "GBP",
    quote: null,
    prices_hidden: true,
    chained: false,
    extras_need_ok: true,
    bill_travel: false,
    yours: false,
    completed_at: null,
    preset_id: null,
    preset_name: null,
    next_task_id: null,
    note: null,
    ends_on: null,
    sections: [],
    compare: null,
    steps: [step("a"), step("x", { extra: true, billing: b({ approved_at: 1 }) }), step("y", { extra: true, billing: b({ kind: "fixed", approved_at: 1 }) })],
    totals: {
      actual_seconds: 1800,
      allotted_minutes: 90,
      over_seconds: 0,
      effective_hourly_rate: null,
      value: null,
      awaiting_ok: 0,
      hourly_extras_value: 0,
      fixed_extras_value: 0,
      travel_seconds: 0,
      extras_seconds: 1200,
      elapsed_seconds: 0,
      interrupted_seconds: 0,
      break_seconds: 0,
    },
    invoice: { pending: null, quote: null },
  };
  const board: Board = boardOf({
    job: { chained: false, quote: null, prices_hidden: true, extras_need_ok: true, completed_at: null, bill_travel: false, yours: false },
  });

  beforeEach(() => {
    queryClient.setQueryData(queryKeys.boards, [board]);
    queryClient.setQueryData(queryKeys.job("1", "b1"), job);
  });

  it("counts the extras on the strip instead of an amount", () => {
    render(
      <QueryClientProvider client={queryClient}>
        <JobHeader board={board} />
      </QueryClientProvider>,
    );
    expect(screen.getByText(/Extras/).textContent).toBe("Extras 2 on the job");
    expect(screen.queryByText(/Quote/)).toBeNull();
  });

  it("says the strip shows times only, not that nobody is billed, when whom the job bills is kept from the reader", () => {
    render(
      <QueryClientProvider client={queryClient}>
        <JobHeader board={board} />
      </QueryClientProvider>,
    );
    expect(screen.getByText("Times only")).toHaveAttribute("title", "The space’s owner keeps this board’s prices to themselves. You see the times.");
    expect(screen.queryByText(/No customer/)).toBeNull();
  });

  it("shows the extras' count and no Works out at tile in the summary", () => {
    useUiStore.setState({ job: { connection_id: "1", board_id: "b1" } });
    render(
      <QueryClientProvider client={queryClient}>
        <JobSummaryDialog />
      </QueryClientProvider>,
    );
    expect(screen.getByText("Extras on top")).toBeTruthy();
    expect(screen.getByText("2 extras")).toBeTruthy();
    expect(screen.queryByText("Works out at")).toBeNull();
    expect(screen.getByText(/The space’s owner keeps job prices to themselves/)).toBeTruthy();
  });

  it("opens at its top: the dialog takes the focus, not the note field at its foot", () => {
    useUiStore.setState({ job: { connection_id: "1", board_id: "b1" } });
    render(
      <QueryClientProvider client={queryClient}>
        <JobSummaryDialog />
      </QueryClientProvider>,
    );
    const dialog = screen.getByRole("dialog", { name: "Flat 2" });
    expect(dialog.querySelector("input, textarea")).not.toBeNull();
    expect(document.activeElement).toBe(dialog);
  });
});

describe("the usual-time sentence", () => {
  it.each<[string, Partial<Job>, string]>([
    [
      "one other job, rooms named, over the usual",
      {
        compare: { usual_seconds: 3600, usual_over_seconds: null, jobs: 1 },
        steps: [step("a", { area: "Kitchen" }), step("b", { area: "Hall" })],
        totals: { actual_seconds: 5400 },
      },
      "A job like this, with 2 rooms, usually takes 1h (on the one other finished job from this preset); this one is at 1h 30m so far.",
    ],
    [
      "no usual yet",
      { compare: { usual_seconds: null, usual_over_seconds: null, jobs: 0 }, steps: [], totals: { actual_seconds: 60 } },
      "A job like this usually takes — (on 0 other finished jobs from this preset).",
    ],
  ])("%s", (_name, over, text) => {
    const base = {
      name: "J",
      connection_id: "1",
      board_id: "b",
      currency: "GBP",
      quote: null,
      prices_hidden: false,
      chained: false,
      extras_need_ok: true,
      bill_travel: false,
      yours: true,
      completed_at: null,
      preset_id: 1,
      preset_name: "P",
      next_task_id: null,
      note: null,
      ends_on: null,
      sections: [],
      invoice: { pending: null, quote: null },
    } as unknown as Job;
    render(<p>{compareSentence({ ...base, ...over } as Job)}</p>);
    expect(screen.getByText(/A job like this/).textContent).toBe(text);
  });
});

describe("who a job bills to, on its strip", () => {
  const job = (client: Job["client"]): Job => ({
    name: "Flat 2",
    connection_id: "1",
    board_id: "b1",
    currency: "GBP",
    quote: 100,
    prices_hidden: false,
    chained: false,
    extras_need_ok: true,
    bill_travel: false,
    yours: true,
    completed_at: null,
    preset_id: null,
    preset_name: null,
    next_task_id: null,
    note: null,
    ends_on: null,
    sections: [],
    compare: null,
    steps: [step("a")],
    client,
    totals: {
      actual_seconds: 600,
      allotted_minutes: 30,
      over_seconds: 0,
      effective_hourly_rate: 600,
      value: null,
      awaiting_ok: 0,
      hourly_extras_value: 0,
      fixed_extras_value: 0,
      travel_seconds: 0,
      extras_seconds: 0,
      elapsed_seconds: 0,
      interrupted_seconds: 0,
      break_seconds: 0,
    },
    invoice: { pending: null, quote: null },
  });
  const board: Board = boardOf({
    job: { chained: false, quote: 100, prices_hidden: false, extras_need_ok: true, completed_at: null, bill_travel: false, yours: true },
  });

  it.each([
    ["the provider's display name", "stripe", "Acme · billed through Stripe"],
    ["the key when the hub doesn't list the provider", "ledgerly", "Acme · billed through ledgerly"],
  ])("names %s", (_what, provider, line) => {
    queryClient.setQueryData(queryKeys.providers, [
      { key: "stripe", name: "Stripe", description: "", docs_url: null, kinds: ["billing"], oauth: true, fields: [] },
    ]);
    queryClient.setQueryData(queryKeys.job("1", "b1"), job({ name: "Acme", billing_connection_id: "7", billing_provider: provider }));
    render(
      <QueryClientProvider client={queryClient}>
        <JobHeader board={board} />
      </QueryClientProvider>,
    );
    expect(screen.getByText(/billed through/).parentElement!.textContent).toContain(line);
  });
});
