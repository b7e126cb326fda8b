// @vitest-environment jsdom
// The shared query hooks against a small hub on 127.0.0.1.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { configureHub, resetHub } from "../hub/session";
import { useAuthStore } from "../stores/authStore";
import { useLiveStatusStore } from "../stores/liveStatusStore";
import { useBoardLabels, useDoingTasks, useMe, useTask, pollInterval, STRETCHED_POLL_MS } from "./hooks";
import { queryKeys } from "./queryKeys";

type Route = (path: string) => { status: number; body: unknown } | undefined;
let server: Server;
let base: string;
let route: Route = () => undefined;
const requests: string[] = [];

beforeAll(async () => {
  server = createServer((req, res) => {
    requests.push(req.url ?? "");
    const answer = route(req.url ?? "") ?? { status: 404, body: { message: "Not found." } };
    setTimeout(() => {
      res.writeHead(answer.status, { "content-type": "application/json" });
      res.end(JSON.stringify(answer.body));
    }, 20);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

let qc: QueryClient;
beforeEach(() => {
  requests.length = 0;
  qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  useAuthStore.setState({ hubUrl: base, token: "tok", user: { id: 7, name: "Stored", settings: { work_minutes: 50 } } });
  configureHub({
    getAuth: () => ({ hubUrl: base, token: useAuthStore.getState().token }),
    fetch: (input, init) => globalThis.fetch(input, init),
  });
});
afterEach(() => {
  qc.clear();
  resetHub();
});

const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={qc}>{children}</QueryClientProvider>;

describe("useMe", () => {
  it("starts from the stored user and fetches the hub's copy at once", async () => {
    route = (path) => (path === "/api/me" ? { status: 200, body: { user: { id: 7, name: "Fresh", settings: {} } } } : undefined);
    const { result } = renderHook(() => useMe(), { wrapper });
    expect(result.current.data?.name).toBe("Stored");
    await waitFor(() => expect(result.current.data?.name).toBe("Fresh"));
    expect(requests).toEqual(["/api/me"]);
  });

  it("does not ask the hub without a token", async () => {
    useAuthStore.setState({ token: null });
    const { result } = renderHook(() => useMe(), { wrapper });
    await new Promise((r) => setTimeout(r, 60));
    expect(result.current.fetchStatus).toBe("idle");
    expect(requests).toEqual([]);
  });
});

describe("useTask", () => {
  const ref = { connection_id: "1", board_id: "b", task_id: "t1" };
  it("shows the board's copy until the answer arrives, then moves the list entry to the answer's column", async () => {
    qc.setQueryData(queryKeys.tasks("1", "b"), [
      { id: "t1", title: "Old title", column_id: "todo", fields: { a: 1 } },
      { id: "t2", title: "Other", column_id: "todo" },
    ]);
    route = (path) =>
      path === "/api/connections/1/boards/b/tasks/t1"
        ? { status: 200, body: { data: { id: "t1", title: "New title", column_id: "doing", fields: { points: 3 } } } }
        : undefined;
    const { result } = renderHook(() => useTask(ref), { wrapper });
    expect(result.current.data).toMatchObject({ title: "Old title", fields: {} });
    await waitFor(() => expect(result.current.data?.fields).toEqual({ points: 3 }));
    expect(qc.getQueryData(queryKeys.tasks("1", "b"))).toEqual([
      { id: "t1", title: "New title", column_id: "doing", fields: { a: 1 } },
      { id: "t2", title: "Other", column_id: "todo" },
    ]);
  });

  it("uses the placeholder key and asks nothing without a task", async () => {
    const { result } = renderHook(() => useTask(null), { wrapper });
    await new Promise((r) => setTimeout(r, 40));
    expect(result.current.data).toBeUndefined();
    expect(qc.getQueryCache().find({ queryKey: ["task", "none"] })).toBeDefined();
    expect(requests).toEqual([]);
  });
});

describe("useBoardLabels", () => {
  it("maps lower-cased label names to colours, leaving out labels without one", async () => {
    route = (path) =>
      path === "/api/connections/1/boards/b/labels"
        ? {
            status: 200,
            body: {
              data: [
                { name: "Urgent", color: "#f00" },
                { name: "Plain", color: null },
              ],
            },
          }
        : undefined;
    const { result } = renderHook(() => useBoardLabels({ connection_id: "1", id: "b", provider: "native" }), { wrapper });
    await waitFor(() => expect(result.current.data).toEqual({ urgent: "#f00" }));
  });
});

describe("polling", () => {
  it.each([
    [10_000, false, 10_000],
    [10_000, true, STRETCHED_POLL_MS],
    [10 * STRETCHED_POLL_MS, true, 10 * STRETCHED_POLL_MS],
  ])("an interval of %i ms with live updates working=%s polls every %i ms", (ms, live, expected) => {
    expect(pollInterval(ms, live)).toBe(expected);
  });

  it("stretches the doing list's polling once live events are proven to arrive", async () => {
    route = () => ({ status: 200, body: { data: [] } });
    useLiveStatusStore.setState({ live: "live", lastEventAt: null, silent: false });
    renderHook(() => useDoingTasks(), { wrapper });
    const interval = () => qc.getQueryCache().find({ queryKey: queryKeys.doing })!.observers[0]!.options.refetchInterval;
    expect(interval()).toBe(30_000);
    act(() => useLiveStatusStore.setState({ lastEventAt: 1 }));
    await waitFor(() => expect(interval()).toBe(STRETCHED_POLL_MS));
    act(() => useLiveStatusStore.setState({ silent: true }));
    await waitFor(() => expect(interval()).toBe(30_000));
  });
});
