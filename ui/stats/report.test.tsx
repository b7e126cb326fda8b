// @vitest-environment jsdom
// Dashboards against a real cache and a hub whose answers each test releases: the filter in its
// normal form, saving, renaming and deleting a dashboard (the open one goes back to "New"), a
// refusal that keeps the filter, and the previous report kept on screen while the next is read.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { Dashboard, User } from "../core/hub/records.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../core/toast/store.ts";
import { statsDeps, type StatsHub } from "./deps.ts";
import type { Report } from "./model/types.ts";
import { ReportView } from "./ReportView.tsx";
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
async function refuse(method: string, message: string) {
  await flush();
  take(method).reject(Object.assign(new Error(message), { status: 422, message }));
  await flush();
}

function report(worked: number, extra: Partial<Report> = {}): Report {
  return {
    from: "2026-03-01",
    to: "2026-03-31",
    totals: {
      worked_seconds: worked,
      travel_seconds: 0,
      entries: worked > 0 ? 2 : 0,
      jobs: 0,
      usual_seconds: null,
      allotted_minutes: 0,
      over_seconds: 0,
      quote_total: null,
      actual_value: null,
      effective_hourly_rate: null,
      currency: "GBP",
    },
    jobs: [],
    days: worked > 0 ? [{ key: "2026-03-02", worked_seconds: worked }] : [],
    boards: [],
    presets: [],
    bundles: [],
    ...extra,
  };
}
const tiling: Dashboard = { id: 7, name: "Tiling", filter: { range: "this_month", preset_ids: [2] } };
const me = { id: 1, name: "Ada", email: "a@x", settings: { timezone: "UTC" } } as unknown as User;
const chip = (name: string) => within(screen.getByRole("group", { name: "Dashboards" })).getByRole("button", { name });
const toasts = () => useToastStore.getState().toasts.map((t) => t.message);

beforeEach(() => {
  pending = [];
  calls = [];
  qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  qc.setQueryData(["me"], me);
  qc.setQueryData(
    ["presets"],
    [
      { id: 2, name: "Bathroom", quote: 300 },
      { id: 3, name: "Kitchen", quote: null },
    ],
  );
  qc.setQueryData(["bundles"], []);
  qc.setQueryData(["boards"], [{ id: "b1", connection_id: 1, name: "Acme" }]);
  statsDeps.set({ hub: () => hub, now: () => now });
  resetToasts();
  keepToastsUntilDismissed();
  render(
    <QueryClientProvider client={qc}>
      <ReportView />
    </QueryClientProvider>,
  );
});
afterEach(() => {
  cleanup();
  resetAll();
});

async function pickPreset(name: string) {
  const menu = screen.getByRole("button", { name: /^Presets/ });
  if (menu.getAttribute("aria-expanded") !== "true") fireEvent.click(menu);
  fireEvent.click(screen.getByRole("menuitemcheckbox", { name }));
  await flush();
}

describe("dashboards", () => {
  it("opens one, shows Update only while the filter differs, and updates it in normal form", async () => {
    await answer("dashboards", [tiling]);
    await answer("report", report(3600));
    expect(calls.find((c) => c.method === "report")!.args).toEqual([{ range: "this_month" }, "UTC"]);
    expect(screen.getByTestId("report-line").textContent).toBe("1 Mar to 31 Mar · everything");
    expect(screen.queryByRole("button", { name: "Save as dashboard" })).toBeNull();

    fireEvent.click(chip("Tiling"));
    await answer("report", report(1800));
    expect(calls.filter((c) => c.method === "report").at(-1)!.args[0]).toEqual({ range: "this_month", preset_ids: [2] });
    expect(screen.getByTestId("report-line").textContent).toBe("1 Mar to 31 Mar · 1 preset");
    expect(screen.queryByRole("button", { name: "Update “Tiling”" })).toBeNull();

    await pickPreset("Kitchen");
    expect(screen.getByRole("button", { name: "Update “Tiling”" })).toBeTruthy();
    await pickPreset("Kitchen");
    // Back to the saved filter: the report is the cached one and there is nothing to update.
    expect(screen.queryByRole("button", { name: "Update “Tiling”" })).toBeNull();

    await pickPreset("Kitchen");
    await answer("report", report(900));
    fireEvent.click(screen.getByRole("button", { name: "Update “Tiling”" }));
    await flush();
    const update = take("updateDashboard");
    expect(update.args).toEqual([7, { filter: { range: "this_month", preset_ids: [2, 3] } }]);
    update.resolve({ ...tiling, filter: { range: "this_month", preset_ids: [2, 3] } });
    await flush();
    expect(toasts()).toContain("“Tiling” updated.");
    expect(calls.filter((c) => c.method === "dashboards")).toHaveLength(2);
  });

  it("saves a changed filter by name, and a refusal keeps the filter and the field", async () => {
    await answer("dashboards", []);
    await answer("report", report(3600));
    fireEvent.click(screen.getByRole("button", { name: "Scope changed" }));
    await answer("report", report(600));
    fireEvent.click(screen.getByRole("button", { name: "Save as dashboard" }));
    const field = screen.getByPlaceholderText("Name, e.g. Tiling jobs") as HTMLInputElement;
    expect(field.maxLength).toBe(80);
    fireEvent.change(field, { target: { value: "  Scope creep " } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await refuse("createDashboard", "Keep the name to 80 characters.");
    await answer("dashboards", []);
    expect(toasts()).toContain("Keep the name to 80 characters.");
    expect(screen.getByTestId("report-line").textContent).toBe("1 Mar to 31 Mar · Scope changed");
    expect((screen.getByPlaceholderText("Name, e.g. Tiling jobs") as HTMLInputElement).value).toBe("  Scope creep ");

    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await flush();
    const create = take("createDashboard");
    expect(create.args).toEqual([{ name: "Scope creep", filter: { range: "this_month", tags: ["scope"] } }]);
    create.resolve({ id: 9, name: "Scope creep", filter: { range: "this_month", tags: ["scope"] } });
    await answer("dashboards", [{ id: 9, name: "Scope creep", filter: { range: "this_month", tags: ["scope"] } }]);
    expect(toasts()).toContain("“Scope creep” saved. It is in the list to open again.");
    expect(chip("Scope creep").getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("button", { name: "Delete Scope creep" })).toBeTruthy();
  });

  it("renames, and deleting the open dashboard goes back to New", async () => {
    await answer("dashboards", [tiling]);
    await answer("report", report(3600));
    fireEvent.click(chip("Tiling"));
    await answer("report", report(1800));
    fireEvent.click(screen.getByRole("button", { name: "Rename Tiling" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Rename Tiling" }), { target: { value: "Tiles" } });
    fireEvent.click(screen.getByRole("button", { name: "Rename" }));
    await answer("updateDashboard", { ...tiling, name: "Tiles" });
    expect(calls.find((c) => c.method === "updateDashboard")!.args).toEqual([7, { name: "Tiles" }]);
    expect(toasts()).toContain("Renamed to “Tiles”.");
    await answer("dashboards", [{ ...tiling, name: "Tiles" }]);

    fireEvent.click(screen.getByRole("button", { name: "Delete Tiles" }));
    const ask = useToastStore.getState().confirm!;
    expect(ask).toMatchObject({
      title: "Delete “Tiles”?",
      body: "Only the saved filter goes; your time is untouched.",
      confirmLabel: "Delete dashboard",
      danger: true,
    });
    let confirmed: Promise<void> = Promise.resolve();
    await act(async () => {
      confirmed = Promise.resolve(ask.onConfirm());
    });
    await answer("deleteDashboard", undefined);
    await act(async () => {
      await confirmed;
    });
    await answer("dashboards", []);
    expect(chip("New").getAttribute("aria-pressed")).toBe("true");
    // Back to this month with nothing picked: the first report, still cached.
    expect(screen.getByTestId("report-line").textContent).toBe("1 Mar to 31 Mar · everything");
  });
});

describe("the report", () => {
  it("keeps the previous report on screen while the next one is read, then shows the empty state", async () => {
    await answer("dashboards", []);
    await answer("report", report(3600));
    expect(screen.getByTestId("report-headlines").textContent).toContain("1h");
    fireEvent.click(screen.getByRole("button", { name: "Last week" }));
    await flush();
    expect(screen.getByTestId("report-headlines").textContent).toContain("1h");
    expect(screen.queryByTestId("stats-skeleton")).toBeNull();
    await answer("report", { ...report(0), from: "2026-02-23", to: "2026-03-01" });
    expect(screen.getByText("Nothing here")).toBeTruthy();
    expect(screen.getByTestId("report-line").textContent).toBe("23 Feb to 1 Mar · everything");
  });

  it("draws jobs, headline money, bars by week past 62 days and the preset's quote advice", async () => {
    await answer("dashboards", []);
    const days = [
      { key: "2026-01-05", worked_seconds: 3600 },
      { key: "2026-03-02", worked_seconds: 7200 },
    ];
    await answer(
      "report",
      report(10_800, {
        from: "2026-01-01",
        to: "2026-03-31",
        days,
        totals: {
          ...report(0).totals,
          worked_seconds: 10_800,
          entries: 3,
          jobs: 1,
          allotted_minutes: 120,
          over_seconds: 1800,
          quote_total: 300,
          actual_value: 360,
          effective_hourly_rate: 100,
          currency: "GBP",
        },
        jobs: [
          {
            connection_id: "1",
            board_id: "j1",
            name: "Bath at No. 4",
            preset_name: "Bathroom",
            created_at: Date.parse("2026-01-05T09:00:00Z"),
            completed_at: null,
            note: { body: "Old tiles", tag: "scope" },
            quote: 300,
            totals: { actual_seconds: 10_800, allotted_minutes: 120, over_seconds: 1800, value: 360 },
          },
        ],
        presets: [
          {
            preset_id: 2,
            name: "Bathroom",
            worked_seconds: 10_800,
            jobs: 1,
            nudge: { direction: "under", suggested_quote: 540, usual_seconds: 10_800, effective_hourly_rate: 100, rate: 60 },
          },
        ],
      }),
    );
    const headlines = screen.getByTestId("report-headlines").textContent!;
    expect(headlines).toContain("past an allowance, added up");
    expect(headlines).toContain("worked at the rate · £60.00 over the quotes");
    expect(headlines).toContain("£100.00/h");
    expect(screen.getByText("Scope changed · Old tiles")).toBeTruthy();
    expect(screen.getByText("£360.00 of £300.00")).toBeTruthy();
    expect(screen.getByText("+30m")).toBeTruthy();
    expect(screen.getByText("Hours a week")).toBeTruthy();
    expect(screen.getByTitle("w/c 5 Jan: 1h")).toBeTruthy();
    expect(screen.getByText("Bathroom: quoted £300.00, jobs usually take 3h, so £100.00/h against your £60.00/h. Quote nearer £540.00?")).toBeTruthy();
  });

  it("shows a job note's tag that names no change reason as the tag itself, even one named like an object's own field", async () => {
    await answer("dashboards", []);
    const job = (board_id: string, tag: string) => ({
      connection_id: "1",
      board_id,
      name: `Job ${board_id}`,
      preset_name: null,
      created_at: Date.parse("2026-03-02T09:00:00Z"),
      completed_at: null,
      note: { body: "Old tiles", tag },
      quote: null,
      totals: { actual_seconds: 3600, allotted_minutes: 0, over_seconds: 0, value: null },
    });
    await answer("report", report(3600, { jobs: [job("j1", "constructor"), job("j2", "weather")] }));
    expect(screen.getByText("constructor · Old tiles")).toBeTruthy();
    expect(screen.getByText("weather · Old tiles")).toBeTruthy();
  });
});
