// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { resetWriteChain, setRunning } from "../chain.ts";
import { rhythm, session } from "../test/recordingHub.ts";
import { timerDeps } from "../links.ts";
import { emptyPromptStore, PROMPTS_KEY } from "./model/prompts.ts";
import { usePromptsStore, useStartPrompts } from "./prompts.ts";
import { StartPrompts } from "./StartPrompts.tsx";
import { resetAll } from "../../core/links/index.ts";

const notices = vi.hoisted(() => [] as [string, string][]);
vi.mock("../../core/bridge/index.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../core/bridge/index.ts")>()),
  notify: async (title: string, body: string) => {
    notices.push([title, body]);
  },
}));

const at = (h: number, mi = 0) => Date.UTC(2026, 11, 16, h, mi);
const iso = (ms: number) => new Date(ms).toISOString();
let starting: unknown[] = [];
let reads = 0;
const posted: { path: string; body: unknown }[] = [];
let runningNow: unknown = null;

const task = (id: string, start: number) => ({
  id,
  connection_id: "1",
  board_id: "b",
  column_id: "todo",
  parent_id: null,
  title: `Task ${id}`,
  labels: [],
  assignees: [],
  start_at: iso(start),
  start_has_time: true,
  due_at: null,
  allotted_minutes: null,
  board_name: "Work",
});

function hubFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const url = new URL(String(input));
  if (init?.method === "POST") posted.push({ path: url.pathname, body: init.body ? JSON.parse(String(init.body)) : null });
  if (url.pathname === "/api/sessions/active") return Promise.resolve(Response.json({ data: runningNow, break: null, held: null }));
  if (url.pathname === "/api/sessions" && init?.method === "POST") {
    runningNow = session({ id: 9, task_id: "a", board_id: "b", connection_id: "1", task_title: "Task a" });
    return Promise.resolve(Response.json({ data: runningNow }, { status: 201 }));
  }
  if (url.pathname === "/api/tasks/starting") {
    reads += 1;
    return Promise.resolve(Response.json({ data: starting }));
  }
  return Promise.resolve(Response.json({ data: null }));
}

function Checks() {
  useStartPrompts();
  return <StartPrompts />;
}

const card = () => document.querySelector("[data-start-prompt]");

beforeEach(() => {
  vi.useFakeTimers({ now: at(10) });
  notices.length = 0;
  reads = 0;
  starting = [];
  posted.length = 0;
  runningNow = null;
  const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  timerDeps.set({ qc, now: () => Date.now() });
  resetWriteChain();
  localStorage.clear();
  usePromptsStore.setState({ store: { ...emptyPromptStore(), enabled: true }, due: [] });
  useUiStore.setState({ ...uiDefaults() });
  configureHub({ fetch: hubFetch as never, getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }) });
  useAuthStore.setState({ hubUrl: "http://hub.test", token: "t" });
  render(
    <QueryClientProvider client={qc}>
      <Checks />
    </QueryClientProvider>,
  );
});

afterEach(() => {
  cleanup();
  resetHub();
  resetAll();
  useAuthStore.setState({ token: null });
  vi.useRealTimers();
});

const tick = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

describe("start prompts", () => {
  it("notifies a late task once, snoozes it for ten minutes and brings it back due now", async () => {
    starting = [task("a", at(9))];
    await tick(60_000);
    expect(notices).toEqual([["Was due to start at 09:00", "“Task a” · Work"]]);
    expect(card()).toHaveTextContent("Task · due to start at 09:00 · Work");
    await tick(60_000);
    expect(notices.length).toBe(1);
    fireEvent.click(screen.getByRole("button", { name: "10 min" }));
    expect(card()).toBeNull();
    await tick(9 * 60_000);
    expect(card()).toBeNull();
    await tick(60_000);
    expect(card()).not.toBeNull();
    expect(notices.at(-1)).toEqual(["Due to start now", "“Task a” · Work"]);
    expect(JSON.parse(localStorage.getItem(PROMPTS_KEY)!).state.notified.length).toBe(1);
  });

  it("steps through several, newest first, and forgets an answered one", async () => {
    starting = [task("a", at(9)), task("b", at(9, 58))];
    await tick(60_000);
    expect(notices.map((n) => n[0])).toEqual(["Due to start now", "Was due to start at 09:00"]);
    expect(card()).toHaveTextContent("Task b");
    expect(card()).toHaveTextContent("1 of 2");
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    expect(card()).toHaveTextContent("Task a");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(card()).toHaveTextContent("Task b");
    expect(card()).not.toHaveTextContent("1 of 2");
    await tick(60_000);
    expect(card()).toHaveTextContent("Task b");
    expect(usePromptsStore.getState().store.answered).toHaveLength(1);
  });

  it("reads the hub at once, each minute and on focus, one read at a time", async () => {
    await tick(0);
    expect(reads).toBe(1);
    await tick(60_000);
    expect(reads).toBe(2);
    act(() => {
      window.dispatchEvent(new Event("focus"));
      window.dispatchEvent(new Event("focus"));
    });
    await tick(0);
    expect(reads).toBe(3);
  });
});

describe("start prompt actions", () => {
  it.each<[string, Parameters<typeof session>[0] | null, string[]]>([
    ["nothing runs", null, ["Start", "10 min", "Dismiss"]],
    ["a pomodoro run with a rhythm", { rhythm, run_id: 3 }, ["Switch to it", "End and start", "10 min", "Dismiss"]],
    ["an open session", { mode: "open" }, ["Stop this and start it", "10 min", "Dismiss"]],
  ])("offers its buttons when %s", async (_name, running, buttons) => {
    starting = [task("a", at(9, 58))];
    if (running) {
      runningNow = session({ ...running, task_id: "other" });
      await act(async () => setRunning(runningNow as never));
    }
    await tick(60_000);
    expect([...card()!.querySelectorAll("button")].map((b) => b.textContent).filter((t) => t !== "")).toEqual([
      "Task aTask · due to start at 09:58 · Work",
      ...buttons,
    ]);
  });

  it("starts the task with the start options and answers the prompt", async () => {
    starting = [task("a", at(9, 58))];
    await tick(60_000);
    fireEvent.click(screen.getByRole("button", { name: "Start" }));
    await tick(0);
    expect(posted.find((p) => p.path === "/api/sessions")?.body).toMatchObject({ task_id: "a", board_id: "b", task_title: "Task a" });
    expect(usePromptsStore.getState().store.answered).toHaveLength(1);
    expect(card()).toBeNull();
  });
});
