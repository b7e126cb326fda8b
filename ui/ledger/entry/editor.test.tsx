// @vitest-environment jsdom
// The entry editor against a real cache and a hub whose answers the test releases: only what
// changed is sent, Undo sends the old values back, a refusal stays inside the dialog, and a card
// found by search moves the entry.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { HubError } from "../../core/hub/errors.ts";
import type { Session } from "../../core/hub/records.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../../core/toast/store.ts";
import { ledgerDeps, type LedgerHub } from "../deps.ts";
import { EditEntryDialog } from "./EditEntryDialog.tsx";
import { resetAll } from "../../core/links/index.ts";

const T = Date.UTC(2025, 6, 1, 8, 0);
const rhythm = { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, flow_break_ratio: 5, changeover: "auto" as const };
const entry = (over: Partial<Session> = {}): Session => ({
  id: 5,
  connection_id: "1",
  board_id: "b",
  board_name: "Own time",
  task_id: "t",
  task_title: "Write",
  description: "Old note",
  mode: "open",
  work_minutes: 25,
  rhythm: null,
  run_id: null,
  events: [],
  status: "tracked",
  private: false,
  started_at: T,
  ended_at: T + 3_600_000,
  ...over,
});

type Pending = { method: string; args: unknown[]; resolve: (v: unknown) => void; reject: (e: unknown) => void };
let pending: Pending[];
let closed: number;
const hub = new Proxy(
  {},
  {
    get:
      (_t, method: string) =>
      (...args: unknown[]) =>
        new Promise((resolve, reject) => pending.push({ method, args, resolve, reject })),
  },
) as LedgerHub;
const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  });
const take = async (method: string) => {
  await flush();
  const i = pending.findIndex((p) => p.method === method);
  if (i === -1) throw new Error(`no ${method} call waits`);
  return pending.splice(i, 1)[0]!;
};

function open(session: Session) {
  const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  ledgerDeps.set({ qc, hub: () => hub });
  render(
    <QueryClientProvider client={qc}>
      <EditEntryDialog session={session} close={() => (closed += 1)} />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  pending = [];
  closed = 0;
  resetToasts();
  keepToastsUntilDismissed();
});
afterEach(() => {
  cleanup();
  resetAll();
});

it("sends only the note of a pomodoro run's entry, and Undo puts the old note back", async () => {
  open(entry({ rhythm, mode: "pomodoro" }));
  expect(screen.getByText(/part of a pomodoro run/)).toBeTruthy();
  expect(screen.queryByLabelText("Started")).toBeNull();
  fireEvent.change(screen.getByLabelText("Note"), { target: { value: "New note" } });
  fireEvent.click(screen.getByRole("button", { name: "Save" }));
  const save = await take("updateSession");
  expect(save.args).toEqual([5, { description: "New note" }]);
  save.resolve(entry({ description: "New note" }));
  await flush();
  expect(closed).toBe(1);
  const toast = useToastStore.getState().toasts[0]!;
  expect([toast.message, toast.action?.label]).toEqual(["Entry updated.", "Undo"]);
  void toast.action!.run();
  const undo = await take("updateSession");
  expect(undo.args).toEqual([5, { description: "Old note" }]);
  undo.resolve(entry());
  await flush();
  expect(useToastStore.getState().toasts.map((t) => t.message)).toContain("Put back as it was.");
});

it("closes without a call when nothing changed, and keeps a refused save open with the hub's words", async () => {
  open(entry());
  fireEvent.click(screen.getByRole("button", { name: "Save" }));
  await flush();
  expect(pending).toEqual([]);
  expect(closed).toBe(1);
  cleanup();

  open(entry());
  fireEvent.change(screen.getByLabelText("Note"), { target: { value: "Another" } });
  fireEvent.click(screen.getByRole("button", { name: "Save" }));
  (await take("updateSession")).reject(new HubError(422, { message: "A note is at most 255 characters.", errors: {} }));
  await flush();
  expect(closed).toBe(1);
  expect(screen.getByRole("alert").textContent).toBe("A note is at most 255 characters.");
});

it("refuses an end before the start without asking the hub", async () => {
  open(entry());
  const started = screen.getByLabelText("Started") as HTMLInputElement;
  fireEvent.change(screen.getByLabelText("Ended"), { target: { value: started.value.replace(/T\d\d:\d\d$/, "T00:00") } });
  fireEvent.click(screen.getByRole("button", { name: "Save" }));
  await flush();
  expect(screen.getByText("The end has to come after the start.")).toBeTruthy();
  expect(pending).toEqual([]);
});

it("finds a card after a pause in typing and moves the entry to it", async () => {
  open(entry());
  fireEvent.change(screen.getByPlaceholderText("Move it to another card: search…"), { target: { value: "Ho" } });
  // Renders and their effects settle, but no timer has run: a search that did not wait would show.
  // (Waiting on timers here lets a loaded machine pass the 200 ms pause before the check.)
  await act(async () => {});
  expect(pending.filter((p) => p.method === "searchTasks")).toEqual([]);
  await act(async () => {
    await new Promise((r) => setTimeout(r, 250));
  });
  const search = await take("searchTasks");
  expect(search.args).toEqual(["Ho", 6]);
  search.resolve([{ connection_id: "2", board_id: "c", board_name: "Acme site", id: "h1", title: "Homepage" }]);
  await flush();
  fireEvent.click(screen.getByRole("option").querySelector("button")!);
  expect(screen.getByText("Homepage · Acme site")).toBeTruthy();
  expect(screen.getByText("Moved, it’s filed by that card’s board: its rate and its customer.")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Save" }));
  const save = await take("updateSession");
  expect(save.args).toEqual([5, { task: { connection_id: "2", board_id: "c", board_name: "Acme site", task_id: "h1", task_title: "Homepage" } }]);
});
