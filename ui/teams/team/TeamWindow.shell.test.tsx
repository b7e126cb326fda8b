// @vitest-environment jsdom
// The team window inside the desktop shell: it sizes itself once for its rows, and rows that change
// while it waits to measure its height start the sizing again, so the height step is never lost.
import { act, cleanup, render } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeRuntime, type FakeRuntime } from "../../core/bridge/test/fakeRuntime.ts";

type Modules = {
  window: typeof import("./TeamWindow.tsx");
  cache: typeof import("../../core/cache/queryClient.ts");
  keys: typeof import("../../core/cache/queryKeys.ts");
  auth: typeof import("../../core/stores/authStore.ts");
  hub: typeof import("../../core/hub/session.ts");
  query: typeof import("@tanstack/react-query");
};

let host: FakeRuntime;
let m: Modules;

// The bridge reads the shell's runtime once, when it loads.
beforeAll(async () => {
  host = fakeRuntime("team-12");
  (window as unknown as { __VANTLE__?: unknown }).__VANTLE__ = host;
  vi.resetModules();
  m = {
    window: await import("./TeamWindow.tsx"),
    cache: await import("../../core/cache/queryClient.ts"),
    keys: await import("../../core/cache/queryKeys.ts"),
    auth: await import("../../core/stores/authStore.ts"),
    hub: await import("../../core/hub/session.ts"),
    query: await import("@tanstack/react-query"),
  };
});
afterAll(() => {
  delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
});

const space = { id: 12, name: "Studio", colour: null, role: "member", member_count: 3, timer_visibility: "everyone", seats: { used: 3, limit: null } };
const row = (id: number) => ({
  user_id: id,
  name: `Member ${id}`,
  role: "member",
  colour: null,
  session: null,
  break_until: null,
  break_minutes: null,
  last_active_at: null,
  today: { focus_seconds: 0, blocks: 0 },
});

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: false });
  host.invoke.mockClear();
  Object.defineProperty(window.screen, "availWidth", { configurable: true, value: 1920 });
  Object.defineProperty(window.screen, "availHeight", { configurable: true, value: 1080 });
  m.cache.queryClient.clear();
  m.hub.configureHub({ getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }), fetch: () => new Promise<Response>(() => {}) });
  m.auth.useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user: { id: 1 } as never });
  m.cache.queryClient.setQueryData(m.keys.queryKeys.workspaces, [space]);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const sizes = () =>
  host
    .sent()
    .filter(([command]) => command === "plugin:window|set_size")
    .map(([, args]) => args);

describe("the team window's size", () => {
  it("measures its height once the rows have settled, for the rows it ends with", async () => {
    const { queryClient } = m.cache;
    queryClient.setQueryData(m.keys.queryKeys.presence(12), [row(1)]);
    render(
      <m.query.QueryClientProvider client={queryClient}>
        <m.window.TeamWindow workspaceId={12} />
      </m.query.QueryClientProvider>,
    );
    await act(() => vi.advanceTimersByTimeAsync(200));
    // Two more teammates come in before the height is measured: two columns now.
    act(() => void queryClient.setQueryData(m.keys.queryKeys.presence(12), [row(1), row(2), row(3)]));
    await act(() => vi.advanceTimersByTimeAsync(m.window.HEIGHT_STEP_MS));
    const widths = sizes().map((s) => s?.width);
    expect(widths.at(-1)).toBe(2 * 232 + 12 + 32);
    expect(sizes().at(-1)?.height).toBe(240);
    // Later changes leave the size alone.
    const before = sizes().length;
    act(() => void queryClient.setQueryData(m.keys.queryKeys.presence(12), [row(1)]));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(sizes()).toHaveLength(before);
  });
});
