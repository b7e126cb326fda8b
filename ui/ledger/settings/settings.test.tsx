// @vitest-environment jsdom
// The Billing section of Settings and a board's billing link, against a recording hub and a real cache.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import type { Board, User } from "../../core/hub/records.ts";
import { userSettingsDefaults } from "../../core/hub/settings.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../../core/toast/store.ts";
import { ledgerDeps, type LedgerHub } from "../deps.ts";
import { BillingLinkEditor, linkBody } from "./BillingLinkEditor.tsx";
import { BillingSettings } from "./BillingSettings.tsx";
import { resetAll } from "../../core/links/index.ts";

let qc: QueryClient;
let calls: { method: string; args: unknown[] }[];
let failSettings: boolean;
const me: User = { id: 1, name: "Ada", email: "ada@example.com", email_verified_at: null, settings: { ...userSettingsDefaults } };

beforeEach(() => {
  qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  qc.setQueryData(["me"], me);
  calls = [];
  failSettings = false;
  const hub = {
    updateSettings: async (patch: Record<string, unknown>) => {
      calls.push({ method: "updateSettings", args: [patch] });
      if (failSettings) throw new Error("down");
      return { ...me.settings, ...patch };
    },
    billingClients: async (connection: string, search?: string) => {
      calls.push({ method: "billingClients", args: [connection, search] });
      const all = [
        { id: 5, name: "Acme Ltd", email: "a@acme.test" },
        { id: 6, name: "Globex", email: null },
      ];
      return search ? all.filter((c) => c.name.toLowerCase().includes(search.toLowerCase())) : all;
    },
    linkBoard: async (...args: unknown[]) => {
      calls.push({ method: "linkBoard", args });
      return {};
    },
    unlinkBoard: async (...args: unknown[]) => {
      calls.push({ method: "unlinkBoard", args });
    },
  } as unknown as LedgerHub;
  ledgerDeps.set({ hub: () => hub, qc });
  resetToasts();
  keepToastsUntilDismissed();
});
afterEach(() => {
  cleanup();
  resetAll();
});

const wrap = ({ children }: { children: ReactNode }) => <QueryClientProvider client={qc}>{children}</QueryClientProvider>;
const saved = () => calls.filter((c) => c.method === "updateSettings").map((c) => c.args[0]);
const settingsNow = () => qc.getQueryData<User>(["me"])!.settings;
const toasts = () => useToastStore.getState().toasts.map((t) => [t.kind, t.message]);

describe("Billing settings", () => {
  it("saves a rounding unit at a tap", async () => {
    render(<BillingSettings />, { wrapper: wrap });
    expect(screen.getByRole("button", { name: "15m" })).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(screen.getByRole("button", { name: "Exact" }));
    await waitFor(() => expect(saved()).toEqual([{ rounding_minutes: 0 }]));
    expect(screen.getByRole("button", { name: "Exact" })).toHaveAttribute("aria-pressed", "true");
  });

  it.each([
    ["", null, "60"],
    ["12.345", { hourly_rate: 12.35 }, "12.35"],
    ["250000", { hourly_rate: 100000 }, "100000"],
    ["-4", { hourly_rate: 0 }, "0"],
    ["60", null, "60"],
  ])("commits the hourly rate %j", async (typed, body, shown) => {
    render(<BillingSettings />, { wrapper: wrap });
    const field = screen.getByLabelText("Hourly rate");
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.blur(field);
    await waitFor(() => expect(field).toHaveValue(Number(shown)));
    expect(saved()).toEqual(body ? [body] : []);
  });

  it("keeps only three upper-case letters of a currency, and reverts a two-letter one", async () => {
    render(<BillingSettings />, { wrapper: wrap });
    const field = screen.getByLabelText("Currency");
    fireEvent.change(field, { target: { value: "u$s-d" } });
    expect(field).toHaveValue("USD");
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.blur(field);
    await waitFor(() => expect(saved()).toEqual([{ currency: "USD" }]));
    fireEvent.change(field, { target: { value: "EU" } });
    fireEvent.blur(field);
    expect(field).toHaveValue("USD");
    expect(saved()).toHaveLength(1);
  });

  it("puts the old settings back and says why when a save fails", async () => {
    failSettings = true;
    render(<BillingSettings />, { wrapper: wrap });
    fireEvent.click(screen.getByRole("button", { name: "30m" }));
    await waitFor(() => expect(toasts()).toHaveLength(1));
    expect(settingsNow().rounding_minutes).toBe(15);
    expect(toasts()[0][0]).toBe("error");
  });
});

const board = (over: Partial<Board> = {}) => ({ connection_id: "1", id: "b1", name: "Website", provider: "native", link: null, ...over }) as Board;
const billingConnections = [
  { id: "9", name: "Stripe", provider: "stripe", kinds: ["billing"], status: "ok", last_error: null },
  { id: "1", name: "Vantle", provider: "native", kinds: ["tasks"], status: "ok", last_error: null },
];

describe("BillingLinkEditor", () => {
  const form = { connection: "9", client: { id: 5, name: "Acme Ltd" }, rate: "", currency: "", mode: "append" as const, breakdown: true, timeEntries: true };

  it.each([
    ["blank rate and currency go as null", {}, "native", { body: expect.objectContaining({ hourly_rate: null, currency: null }) }],
    ["a rate and a lower-case code", { rate: " 80.5 ", currency: "eur" }, "native", { body: expect.objectContaining({ hourly_rate: 80.5, currency: "EUR" }) }],
    ["no client", { client: null }, "native", { error: "client" }],
    ["a negative rate", { rate: "-1" }, "native", { error: "rate" }],
    ["a rate above the hub's limit", { rate: "100000.01" }, "native", { error: "rate" }],
    ["a two-letter currency", { currency: "EU" }, "native", { error: "currency" }],
    ["time entries only on ClickUp", { timeEntries: false }, "clickup", { body: expect.objectContaining({ write_time_entries: false }) }],
  ])("%s", (_, over, provider, result) => {
    expect(linkBody({ ...form, ...over }, provider)).toEqual(result);
  });

  it("offers to add a billing connection when there is none", () => {
    qc.setQueryData(["connections"], [billingConnections[1]]);
    const add = vi.fn();
    const close = vi.fn();
    render(<BillingLinkEditor board={board()} onClose={close} onAddConnection={add} />, { wrapper: wrap });
    expect(screen.getByText("No billing connection yet")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Add billing connection" }));
    expect(close).toHaveBeenCalled();
    expect(add).toHaveBeenCalled();
  });

  it("searches clients, refuses a bad currency, and saves the link", async () => {
    qc.setQueryData(["connections"], billingConnections);
    const close = vi.fn();
    render(<BillingLinkEditor board={board()} onClose={close} />, { wrapper: wrap });
    expect(screen.getByText("Billing for “Website”")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Save link" }));
    expect(await screen.findByText("Pick the client this board bills to.")).toBeInTheDocument();

    fireEvent.change(screen.getByPlaceholderText("Search by name or email"), { target: { value: "glob" } });
    // 300 ms after the last keystroke the search goes to the hub; only Globex is left.
    await waitFor(() => expect(calls.filter((c) => c.method === "billingClients").map((c) => c.args)).toContainEqual(["9", "glob"]));
    await waitFor(() => expect(screen.queryByRole("option", { name: /Acme/ })).toBeNull());
    fireEvent.click(screen.getByRole("option", { name: /Globex/ }));
    expect(screen.getByText("Selected: Globex")).toBeInTheDocument();

    fireEvent.change(screen.getByPlaceholderText("GBP"), { target: { value: "E1U" } });
    fireEvent.click(screen.getByRole("button", { name: "Save link" }));
    expect(await screen.findByText("Use a three-letter code, such as GBP.")).toBeInTheDocument();
    expect(calls.some((c) => c.method === "linkBoard")).toBe(false);

    fireEvent.change(screen.getByPlaceholderText("GBP"), { target: { value: "usd" } });
    fireEvent.click(screen.getByRole("button", { name: "Save link" }));
    await waitFor(() => expect(close).toHaveBeenCalled());
    expect(calls.find((c) => c.method === "linkBoard")?.args).toEqual([
      "1",
      "b1",
      { billing_connection_id: "9", client_id: 6, client_name: "Globex", hourly_rate: null, currency: "USD", invoice_mode: "append", line_breakdown: true },
    ]);
    expect(toasts()).toEqual([["success", "“Website” now bills to Globex."]]);
  });
});
