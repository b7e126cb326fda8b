// @vitest-environment jsdom
// A preset's history on a recording hub: the worth of a usual job at the user's rate, quote advice
// that sets the suggested quote, and "Set allowances" sending every step with its usual minutes.
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import type { Preset } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useToastStore } from "../../core/toast/store.ts";
import { PresetHistory } from "./PresetHistory.tsx";

const step = (key: string, title: string, allotted: number | null) => ({
  key,
  title,
  description: null,
  mode: null,
  allotted_minutes: allotted,
  section: null,
  per_area: false,
  bundle_id: null,
  billing: null,
  billing_rate: null,
  billing_amount: null,
});
const preset = (over: Partial<Preset> = {}): Preset =>
  ({
    id: 4,
    name: "Boiler service",
    description: null,
    builtin: false,
    workspace_id: null,
    can_edit: true,
    jobs_count: 2,
    chained: true,
    time_only: false,
    quote: 60,
    extras_need_ok: true,
    prices_hidden: false,
    has_areas: false,
    usual_areas: [],
    steps: [step("a", "Check", 30), step("b", "Clean", 30)],
    ...over,
  }) as Preset;

const job = (name: string, seconds: number) => ({
  connection_id: "1",
  board_id: name,
  name,
  created_at: Date.UTC(2026, 0, 5),
  completed_at: Date.UTC(2026, 0, 6),
  too_little_time: false,
  note: null,
  totals: { actual_seconds: seconds, allotted_minutes: 60, over_seconds: Math.max(0, seconds - 3600), effective_hourly_rate: 30 },
  steps: { a: { actual_seconds: seconds, allotted_minutes: 30 } },
});

let history: Record<string, unknown>;
let sent: { method: string; url: string; body: unknown }[] = [];

beforeEach(() => {
  sent = [];
  history = {
    jobs: [job("One", 7200), job("Two", 7200)],
    steps: [
      { key: "a", title: "Check", allotted_minutes: 30, usual_seconds: 7200 },
      { key: "b", title: "Clean", allotted_minutes: 30, usual_seconds: null },
    ],
    usual_seconds: 7200,
    usual_over_seconds: 3600,
    currency: "GBP",
    quote: 60,
    prices_hidden: false,
    nudge: { direction: "under", suggested_quote: 200, usual_seconds: 7200, effective_hourly_rate: 30, rate: 100 },
  };
  queryClient.clear();
  useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user: { id: 1 } as never });
  configureHub({
    getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
    fetch: async (url: RequestInfo | URL, init?: RequestInit) => {
      const method = init?.method ?? "GET";
      if (method !== "GET") sent.push({ method, url: String(url), body: JSON.parse(String(init!.body)) });
      const data = String(url).includes("/history") ? history : String(url).endsWith("/me") ? null : preset();
      const body = String(url).endsWith("/me") ? { user: { id: 1, name: "Ada", settings: { hourly_rate: 100, currency: "GBP" } } } : { data };
      return new Response(JSON.stringify(body), { status: 200, headers: { "content-type": "application/json" } });
    },
  });
});

afterEach(() => {
  cleanup();
  resetHub();
  useToastStore.setState({ toasts: [], confirm: null });
});

const show = (p = preset()) =>
  render(
    <QueryClientProvider client={queryClient}>
      <PresetHistory preset={p} close={() => {}} />
    </QueryClientProvider>,
  );

describe("advice under a preset's history", () => {
  it("says what a usual job is worth and sets the suggested quote", async () => {
    show();
    expect(await screen.findByText("The quote is low for what these jobs take")).toBeInTheDocument();
    expect(
      screen.getByText("Boiler service: quoted £60.00, jobs usually take 2h, so £30.00/h against your £100.00/h. Quote nearer £200.00?"),
    ).toBeInTheDocument();
    await waitFor(() =>
      expect(screen.getByTestId("usual-worth").textContent).toBe(
        "At your £100.00/h, a job like this is worth about £200.00 against its usual quote of £60.00.",
      ),
    );
    await userEvent.click(screen.getByRole("button", { name: "Set quote to £200.00" }));
    await waitFor(() => expect(sent).toEqual([{ method: "PATCH", url: "http://hub.test/api/presets/4", body: { quote: 200 } }]));
    expect(useToastStore.getState().toasts.at(-1)?.message).toBe("“Boiler service” now quotes £200.00.");
  });

  it("asks before setting the allowances, then sends every step with its usual minutes", async () => {
    show();
    expect(await screen.findByText("1 step differs from what its jobs usually take.")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Set allowances" }));
    const asked = useToastStore.getState().confirm!;
    expect(asked.title).toBe("Set the allowances to what jobs take?");
    expect(asked.body).toBe(
      "1 step gets the time it usually takes across these jobs; steps no job has touched keep their allowance. Jobs already made are not changed.",
    );
    expect(sent).toEqual([]);
    asked.onConfirm();
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]!.body).toEqual({
      steps: [
        { key: "a", title: "Check", description: null, mode: null, section: null, per_area: false, allotted_minutes: 120 },
        { key: "b", title: "Clean", description: null, mode: null, section: null, per_area: false, allotted_minutes: 30 },
      ],
    });
  });

  it.each([
    ["a built-in preset", preset({ builtin: true })],
    ["a preset the role may not change", preset({ can_edit: false })],
  ])("offers neither to %s", async (_what, p) => {
    show(p);
    expect(await screen.findByText(/Usually 2h over 2 finished jobs/)).toBeInTheDocument();
    expect(screen.queryByTestId("quote-advice")).toBeNull();
    expect(screen.queryByTestId("allowance-advice")).toBeNull();
  });

  it("keeps the money out when prices are hidden", async () => {
    history = { ...history, prices_hidden: true };
    show();
    expect(await screen.findByText(/Usually 2h/)).toBeInTheDocument();
    expect(screen.queryByTestId("quote-advice")).toBeNull();
    expect(screen.queryByTestId("usual-worth")).toBeNull();
  });
});
