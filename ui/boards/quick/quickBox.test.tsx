// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import type { Board, Workspace } from "../../core/hub/records.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { board as boardOf } from "../test/fixtures.ts";
import { resetWriteChain, setRunning } from "../../sessions/chain.ts";
import { timerDeps } from "../../sessions/links.ts";
import { rhythm, session } from "../../sessions/test/recordingHub.ts";
import { QuickBox } from "./QuickBox.tsx";
import { registerQuickCommands } from "../../sessions/start/commands.ts";
import { resetAll } from "../../core/links/index.ts";

let hits: unknown[] = [];
let boardTasks: Record<string, unknown[]> = {};
const posts: { path: string; body: Record<string, unknown> }[] = [];
let qc: QueryClient;
const searched: string[] = [];

function hubFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const url = new URL(String(input));
  if (init?.method === "POST") {
    const body = init.body ? JSON.parse(String(init.body)) : {};
    posts.push({ path: url.pathname, body });
    if (url.pathname === "/api/sessions")
      return Promise.resolve(Response.json({ data: session({ id: 5, ...body, events: [{ type: "start", at: Date.now() }] }) }, { status: 201 }));
    if (/\/boards\/[^/]+\/tasks$/.test(url.pathname))
      return Promise.resolve(Response.json({ data: { id: "new", title: body.title, column_id: "todo" } }, { status: 201 }));
  }
  const list = /^\/api\/connections\/1\/boards\/([^/]+)\/tasks$/.exec(url.pathname);
  if (list) return Promise.resolve(Response.json({ data: boardTasks[list[1]] ?? [] }));
  if (url.pathname === "/api/tasks/search") {
    searched.push(url.searchParams.get("q") ?? "");
    return Promise.resolve(Response.json({ data: hits }));
  }
  if (url.pathname === "/api/boards") return Promise.resolve(Response.json({ data: qc.getQueryData(queryKeys.boards) ?? [] }));
  return Promise.resolve(Response.json({ data: null }));
}

const work = boardOf({ id: "work", name: "Work" });
const smith = boardOf({
  id: "smith",
  name: "Smith kitchen",
  job: { chained: false, quote: null, prices_hidden: false, extras_need_ok: false, completed_at: null, bill_travel: false, yours: true },
});
const inbox = boardOf({ id: "inbox", name: "Inbox", provider: "missive" });

function mount(boards: Board[], props: Parameters<typeof QuickBox>[0] = {}) {
  qc.setQueryData(queryKeys.boards, boards);
  render(
    <QueryClientProvider client={qc}>
      <QuickBox {...props} />
    </QueryClientProvider>,
  );
  const input = screen.getByPlaceholderText("What are you working on?") as HTMLInputElement;
  fireEvent.focus(input);
  const type = (text: string) => fireEvent.change(input, { target: { value: text, selectionStart: text.length } });
  const key = (k: string, over: Partial<KeyboardEventInit> = {}) => fireEvent.keyDown(input, { key: k, ...over });
  return { input, type, key };
}

const options = () => screen.queryAllByRole("option").filter((o) => o.closest("[data-quick-list]"));
const selectedText = () => options().find((o) => o.getAttribute("aria-selected") === "true")?.textContent ?? null;
const footer = () => document.querySelector("[data-quick-footer]")?.textContent ?? "";

beforeEach(() => {
  hits = [];
  boardTasks = {};
  posts.length = 0;
  searched.length = 0;
  qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  timerDeps.set({ qc });
  resetWriteChain();
  useUiStore.setState({ ...uiDefaults() });
  configureHub({ fetch: hubFetch as never, getAuth: () => ({ hubUrl: "http://hub.test", token: null }) });
});

afterEach(() => {
  cleanup();
  resetHub();
  resetAll();
  vi.useRealTimers();
});

describe("QuickBox", () => {
  it("selects the first command and wraps the selection both ways", () => {
    const { type, key } = mount([work]);
    type("lunch");
    expect(options().map((o) => o.textContent)).toEqual([
      "Lunch for 45 min · teammates see it",
      "Start a new task “lunch” on Work",
      "Just add it, no timerTo Work, the board below; type @ to choose another",
    ]);
    expect(selectedText()).toBe("Lunch for 45 min · teammates see it");
    key("ArrowUp");
    expect(selectedText()).toContain("Just add it");
    key("ArrowDown");
    expect(selectedText()).toContain("Lunch for 45 min");
    key("ArrowDown");
    expect(selectedText()).toContain("Start a new task");
    expect(selectedText()).toContain("Start");
  });

  it("shows the footer's hints for each state", () => {
    const { type } = mount([work]);
    expect(footer()).toBe("Type a task. Enter starts the timer on it; ⇧Enter just adds it.");
    type("Write");
    expect(footer()).toBe("↑↓ choose" + "Enter start" + "⇧Enter add" + "@ board" + "Esc clear");
    act(() => useUiStore.getState().setStartTravel(true));
    expect(footer()).toContain("Travel there first is on: what you start here times the drive.");
    expect(options()[0].textContent?.startsWith("Start travel on a new task")).toBe(true);
  });

  it("says Esc close in the panel and keeps its list open", () => {
    mount([work], { panel: true });
    fireEvent.blur(screen.getByPlaceholderText("What are you working on?"));
    expect(footer()).toBe("Type a task. Enter starts the timer on it; ⇧Enter just adds it.");
    fireEvent.change(screen.getByPlaceholderText("What are you working on?"), { target: { value: "x y" } });
    expect(footer()).toContain("Esc close");
  });

  it.each<[string, Board[], string]>([
    ["without a board", [], "Add a board first: a new task needs somewhere to live."],
    ["on a conversation board", [inbox], "Inbox holds conversations, not tasks. Pick a Tasks board for a new task."],
  ])("refuses a new task %s", async (_name, boards, message) => {
    const { type, key } = mount(boards);
    type("Write report");
    key("Enter", { shiftKey: true });
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
  });

  it("offers travel to a matching board first", () => {
    const { type } = mount([work, smith]);
    type("driving to smith");
    expect(options()[0].textContent).toBe("Travel to Smith kitchen");
  });

  it("starts travel on the board's first open task, and says when nothing is left", async () => {
    boardTasks = {
      smith: [
        { id: "d1", connection_id: "1", board_id: "smith", column_id: "done", title: "Measure up", labels: [], assignees: [] },
        { id: "t1", connection_id: "1", board_id: "smith", column_id: "todo", title: "Fit the units", labels: [], assignees: [] },
      ],
    };
    const { type, key } = mount([work, smith]);
    type("heading to smith");
    key("Enter");
    await waitFor(() => expect(posts.some((p) => p.path === "/api/sessions")).toBe(true));
    expect(posts.find((p) => p.path === "/api/sessions")!.body).toMatchObject({ task_id: "t1", board_id: "smith", mode: "open", kind: "travel" });
    boardTasks = { smith: [] };
    qc.removeQueries({ queryKey: queryKeys.tasks("1", "smith") });
    setRunning(null);
    type("driving to smith");
    key("Enter");
    expect(await screen.findByRole("alert")).toHaveTextContent("That job has nothing left to travel to.");
  });

  it("puts other areas' rows in their slots around its own", () => {
    const off = registerQuickCommands("queue", () => [{ id: "q", label: "Open your queue", run: () => true }]);
    const off2 = registerQuickCommands("busyBar", () => [{ id: "b", label: "Pause the BUSY Bar", run: () => true }]);
    const { type } = mount([work]);
    type("lunch");
    expect(
      options()
        .slice(0, 3)
        .map((o) => o.textContent),
    ).toEqual(["Pause the BUSY Bar", "Lunch for 45 min · teammates see it", "Open your queue"]);
    off();
    off2();
  });

  it("asks before replacing a running session, with switching only where the task can switch", async () => {
    setRunning(session({ task_title: "Old task", rhythm, run_id: 7 }));
    hits = [
      { connection_id: "1", board_id: "work", id: "t2", title: "Plain card", board_name: "Work" },
      { connection_id: "1", board_id: "work", id: "t3", title: "Allotted card", board_name: "Work", allotted_minutes: 90 },
      { connection_id: "1", board_id: "b1", id: "t1", title: "Write the report", board_name: "Client work" },
    ];
    const { type, key } = mount([work]);
    type("card");
    await waitFor(() => expect(options().some((o) => o.textContent?.includes("Plain card"))).toBe(true));
    // The running task never shows among the hits.
    expect(options().some((o) => o.textContent?.includes("Write the report"))).toBe(false);
    key("ArrowDown");
    key("ArrowDown");
    expect(selectedText()).toContain("Plain card");
    key("Enter");
    const ask = screen.getByRole("alertdialog");
    expect(ask).toHaveTextContent("“Old task” is running. Switch, and its time so far stays with it in the same run; or end it, and it waits in the Ledger.");
    expect(screen.getByRole("button", { name: "Switch to this" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "End it and start this" })).toBeInTheDocument();
    key("Escape");
    expect(screen.queryByRole("alertdialog")).toBeNull();
    key("ArrowDown");
    expect(selectedText()).toContain("Allotted card");
    key("Enter");
    expect(screen.getByRole("alertdialog")).toHaveTextContent("“Old task” is running. It ends and waits in the Ledger.");
    expect(screen.getByRole("button", { name: "End and start this" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "End it and start this" })).toBeNull();
  });

  it("searches the typed title without its tokens, debounced", async () => {
    const { type } = mount([work]);
    type("Wri");
    type("Write report tomorrow 2pm");
    await waitFor(() => expect(searched).toContain("Write report"));
    expect(searched).not.toContain("Wri");
  });

  it("marks its list busy while the tasks shown are not yet those of the text typed", async () => {
    hits = [{ connection_id: "1", board_id: "work", id: "t1", title: "Write report", board_name: "Work" }];
    const { type } = mount([work]);
    type("Write");
    const list = screen.getByRole("listbox", { name: "What are you working on?" });
    expect(list).toHaveAttribute("aria-busy", "true");
    await waitFor(() => expect(list).not.toHaveAttribute("aria-busy"));
    expect(searched).toContain("Write");
    type("Write rep");
    expect(list).toHaveAttribute("aria-busy", "true");
  });

  it("switches space with Tab, ignoring repeats and presses within 250 ms", () => {
    vi.useFakeTimers({ toFake: ["Date"], now: 1_000_000 });
    qc.setQueryData(queryKeys.workspaces, [{ id: 5, name: "Team" } as Workspace]);
    const { key } = mount([work]);
    key("Tab");
    expect(useUiStore.getState().spaceId).toBe(5);
    key("Tab", { repeat: true });
    vi.setSystemTime(1_000_100);
    key("Tab");
    expect(useUiStore.getState().spaceId).toBe(5);
    vi.setSystemTime(1_000_400);
    key("Tab", { shiftKey: true });
    expect(useUiStore.getState().spaceId).toBe(null);
  });

  it("leaves Alt+Enter alone: nothing starts and nothing is asked", async () => {
    setRunning(session({ task_title: "Old task", rhythm, run_id: 7 }));
    const { type, key } = mount([work]);
    type("Write report");
    key("Enter", { altKey: true });
    await act(async () => {});
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(posts).toEqual([]);
  });

  // The rest of the title typed, the keystrokes' render still on its way: the field holds the whole
  // title while the box's list still shows the start of it. What the key or click acts on is the field.
  it.each<[string, (m: ReturnType<typeof mount>) => void]>([
    ["Enter", ({ key }) => key("Enter")],
    ["⇧Enter", ({ key }) => key("Enter", { shiftKey: true })],
    ["a click on the new task's row", () => fireEvent.click(screen.getByRole("button", { name: /^Start a new task “Write the”/ }))],
  ])("makes the task of the whole title in the field on %s", async (_how, act_) => {
    const box = mount([work]);
    box.type("Write the");
    box.input.value = "Write the report";
    act_(box);
    await waitFor(() => expect(posts.find((p) => p.path.endsWith("/boards/work/tasks"))?.body).toMatchObject({ title: "Write the report" }));
  });

  // A slow page: the browser hands over each key as it comes, before React's scheduled work has had a
  // turn. Each keystroke must settle in its own render; work left over for later at every keystroke
  // piles up until React calls it an endless update loop and drops the box.
  it("takes a long title typed faster than the page draws, then starts it on Enter", async () => {
    const { input } = mount([work]);
    const errors: unknown[] = [];
    const onError = (e: ErrorEvent) => errors.push(e.error ?? e.message);
    window.addEventListener("error", onError);
    const reported = vi.spyOn(console, "error").mockImplementation((...args) => errors.push(args[0]));
    const actEnv = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const wasAct = actEnv.IS_REACT_ACT_ENVIRONMENT;
    actEnv.IS_REACT_ACT_ENVIRONMENT = false;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    // Only the microtasks between keys run (where React draws what a key asked for at once).
    const betweenKeys = async () => {
      for (let i = 0; i < 5; i++) await Promise.resolve();
    };
    const title = "Draft the quarterly report for the board, with the regional figures and notes";
    try {
      for (let i = 1; i <= title.length; i++) {
        input.dispatchEvent(new KeyboardEvent("keydown", { key: title[i - 1], bubbles: true, cancelable: true }));
        setValue.call(input, title.slice(0, i));
        input.setSelectionRange(i, i);
        input.dispatchEvent(new Event("input", { bubbles: true }));
        input.dispatchEvent(new KeyboardEvent("keyup", { key: title[i - 1], bubbles: true }));
        await betweenKeys();
      }
      input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
      await betweenKeys();
    } finally {
      actEnv.IS_REACT_ACT_ENVIRONMENT = wasAct;
    }
    try {
      await waitFor(() => expect(posts.find((p) => p.path.endsWith("/boards/work/tasks"))?.body).toMatchObject({ title }));
      await waitFor(() => expect(posts.some((p) => p.path === "/api/sessions")).toBe(true));
      expect(errors).toEqual([]);
      expect(screen.getByPlaceholderText("What are you working on?")).toBe(input);
    } finally {
      window.removeEventListener("error", onError);
      reported.mockRestore();
    }
  });

  it("does nothing on Enter in an empty box", () => {
    const { key } = mount([work]);
    key("Enter");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });
});
