// @vitest-environment jsdom
// The loading gate, the space pick's settle, the compact width and the kit, with fake timers and a
// hub that never answers (a slow hub) or answers from a table.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import type { FetchLike } from "../../core/hub/transport.ts";
import { Button, Dialog } from "../../core/kit/index.ts";
import { useSpaceSettled } from "../../core/spaces/hooks.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { installExternalLinks } from "./links.ts";
import { LoadingGate } from "./LoadingGate.tsx";
import { MainLayout } from "./MainLayout.tsx";
import { registerAppMount } from "../../core/app/screens.tsx";
import { navLinks } from "../../core/app/navRoutes.ts";
import { BottomNav, Sidebar } from "./Sidebar.tsx";
import { TimerPill } from "./TimerPill.tsx";

type Table = Record<string, unknown>;
let table: Table | null;
/** A table entry the hub never answers. */
const silent = Symbol("silent");

/** Answers "<METHOD> <path>" from the table; a hub without a table never answers. */
const hubFetch: FetchLike = (input, init) => {
  if (!table) return new Promise<Response>(() => {});
  const path = new URL(String(input)).pathname.replace(/^\/api/, "");
  const key = `${init.method ?? "GET"} ${path}`;
  if (table[key] === silent) return new Promise<Response>(() => {});
  return Promise.resolve(key in table ? Response.json(table[key]) : Response.json({ message: "Not found." }, { status: 404 }));
};

const user = { id: 5, name: "Ada", email: "ada@example.com", email_verified_at: "2026-01-01", settings: { last_board: "1:b2" } };
const workspace = (id: number) => ({ id, name: `Space ${id}`, role: "member", seats: { used: 1, limit: null } });

/** A banner another area mounts above the screen (the lost Apple access notice is one). */
function LostAccessBanner() {
  return <div role="status" aria-label="A banner" />;
}

function wrap(node: React.ReactNode) {
  return render(<QueryClientProvider client={queryClient}>{node}</QueryClientProvider>);
}

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: false });
  table = null;
  queryClient.clear();
  configureHub({ fetch: hubFetch, getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }) });
  useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user, mustVerify: false });
  useUiStore.setState({ spaceUser: null, spaceId: null, workspaceId: null, boardKey: null, route: "focus" });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  resetHub();
});

describe("LoadingGate", () => {
  it("holds a slow hub back until the space has settled at 4 s and the cap at 6 s", async () => {
    wrap(
      <LoadingGate>
        <p>layout</p>
      </LoadingGate>,
    );
    expect(screen.getByRole("status", { name: "Opening Vantle" })).toHaveTextContent("Opening your space…");
    await act(() => vi.advanceTimersByTimeAsync(5999));
    expect(screen.queryByText("layout")).toBeNull();
    expect(screen.getByRole("status")).toHaveTextContent("Opening your space…");
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.getByText("layout")).toBeInTheDocument();
  });

  const answered: Table = {
    "GET /me": { user },
    "GET /workspaces": { data: [workspace(3)] },
    "GET /boards": { data: [] },
    "GET /sessions/active": { data: null, break: null, held: null },
    "GET /me/queue": { data: [] },
    "GET /me/sprint": { sprint: null },
  };

  it.each([
    ["GET /workspaces", "Opening your space…"],
    ["GET /sessions/active", "Checking your timer…"],
    ["GET /boards", "Loading your boards…"],
    ["GET /me/queue", "Lining up your queue…"],
    // Every read is in, but the pick still waits for the account's own record.
    ["GET /me", "Almost there…"],
  ])("with %s unanswered it says %s", async (key, label) => {
    table = { ...answered, [key]: silent };
    wrap(
      <LoadingGate>
        <p>layout</p>
      </LoadingGate>,
    );
    await act(() => vi.advanceTimersByTimeAsync(50));
    expect(screen.getByRole("status")).toHaveTextContent(label);
    expect(screen.queryByText("layout")).toBeNull();
  });

  it("opens when the space pick settles at 4 s with every read in", async () => {
    table = { ...answered, "GET /me": silent };
    wrap(
      <LoadingGate>
        <p>layout</p>
      </LoadingGate>,
    );
    await act(() => vi.advanceTimersByTimeAsync(3999));
    expect(screen.queryByText("layout")).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.getByText("layout")).toBeInTheDocument();
  });

  it("opens as soon as every step is known, and stays open", async () => {
    table = {
      "GET /me": { user },
      "GET /workspaces": { data: [workspace(3), workspace(8)] },
      "GET /boards": { data: [{ connection_id: "1", id: "b2", shared: { workspace_id: 8, workspace_name: "Space 8", owner_name: "Bo", mine: false } }] },
      "GET /sessions/active": { data: null, break: null, held: null },
      "GET /me/queue": { data: [] },
      "GET /me/sprint": { sprint: null },
    };
    wrap(
      <LoadingGate>
        <p>layout</p>
      </LoadingGate>,
    );
    await act(() => vi.advanceTimersByTimeAsync(50));
    expect(screen.getByText("layout")).toBeInTheDocument();
    expect(useUiStore.getState()).toMatchObject({ spaceId: 8, spaceUser: 5 });
    table = null;
    await act(async () => {
      void queryClient.invalidateQueries();
      await vi.advanceTimersByTimeAsync(7000);
    });
    expect(screen.getByText("layout")).toBeInTheDocument();
  });
});

describe("useSpaceSettled", () => {
  function Probe() {
    return <p>{useSpaceSettled() ? "settled" : "waiting"}</p>;
  }

  it("keeps the stored space of an account upgraded from single records", async () => {
    useUiStore.setState({ spaceUser: -1, spaceId: 3 });
    wrap(<Probe />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(screen.getByText("settled")).toBeInTheDocument();
    expect(useUiStore.getState()).toMatchObject({ spaceUser: 5, spaceId: 3 });
  });

  it("does not wait for the space when the workspaces read fails", async () => {
    table = { "GET /me": { user }, "GET /boards": { data: [] } };
    wrap(<Probe />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(screen.getByText("settled")).toBeInTheDocument();
  });
});

describe("MainLayout", () => {
  it.each([
    [639, "compact", 0],
    [640, "full", 1],
  ])("at %i px shows the %s form, with the banners other areas mount", async (width, form, navs) => {
    registerAppMount("banner", LostAccessBanner);
    table = { "GET /me": { user }, "GET /workspaces": { data: [] } };
    Object.defineProperty(window, "innerWidth", { configurable: true, value: width });
    const { container } = wrap(<MainLayout />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(container.querySelector(`[data-layout=${form}]`)).not.toBeNull();
    expect(screen.queryAllByRole("navigation", { name: "Main" })).toHaveLength(navs);
    expect(screen.getByRole("status", { name: "A banner" })).toBeInTheDocument();
  });

  it("titles the screen reached last when the screens change faster than a title fades", async () => {
    table = { "GET /me": { user }, "GET /workspaces": { data: [] } };
    Object.defineProperty(window, "innerWidth", { configurable: true, value: 1000 });
    useUiStore.setState({ route: "ledger" });
    wrap(<MainLayout />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    for (const route of ["stats", "settings", "ledger", "stats"] as const) {
      act(() => useUiStore.setState({ route }));
      await act(() => vi.advanceTimersByTimeAsync(20));
    }
    expect(screen.getAllByRole("heading", { level: 1 }).map((h) => h.textContent)).toEqual(["Stats"]);
  });

  it("shows the team entry while the user has no team spaces", async () => {
    table = { "GET /me": { user }, "GET /workspaces": { data: [] } };
    Object.defineProperty(window, "innerWidth", { configurable: true, value: 1000 });
    wrap(<MainLayout />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(screen.getByRole("button", { name: "Team" })).toBeInTheDocument();
  });

  it("hides the team entry in personal when the user has team spaces", async () => {
    table = { "GET /me": { user }, "GET /workspaces": { data: [workspace(3)] } };
    Object.defineProperty(window, "innerWidth", { configurable: true, value: 1000 });
    wrap(<MainLayout />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(screen.getByRole("button", { name: "Board" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Team" })).toBeNull();
  });
});

describe("the Focus entry's dot", () => {
  const started = Date.parse("2026-03-10T12:00:00Z");
  const running = {
    id: 1,
    mode: "open",
    work_minutes: null,
    rhythm: null,
    events: [{ type: "start", at: started }],
    status: "running",
    task_title: "Write the brief",
    connection_id: "1",
    board_id: "b1",
    private: false,
    started_at: started,
  };
  afterEach(() => navLinks.set({ useRequestsWaiting: null }));

  async function show(nav: "sidebar" | "bottom", route: "focus" | "ledger", waiting: number, timer: boolean) {
    navLinks.set({ useRequestsWaiting: () => waiting });
    table = { "GET /me": { user }, "GET /workspaces": { data: [] } };
    useUiStore.setState({ route });
    queryClient.setQueryData(["session", "active"], timer ? running : null);
    queryClient.setQueryData(["session", "break"], null);
    wrap(nav === "sidebar" ? <Sidebar /> : <BottomNav />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    const focus = screen.getByRole("button", { name: "Focus" });
    return { focus, dot: focus.querySelector("[data-nav-dot]") };
  }

  it.each([
    ["sidebar", "ledger", 1, "1 request waiting for your answer", false],
    ["sidebar", "focus", 3, "3 requests waiting for your answer", true],
    ["bottom", "ledger", 2, "2 requests waiting for your answer", false],
    ["bottom", "focus", 1, "1 request waiting for your answer", false],
  ] as const)("in the %s on %s with %i waiting reads “%s”, its name still Focus", async (nav, route, waiting, text, timer) => {
    const { focus, dot } = await show(nav, route, waiting, timer);
    expect(dot).not.toBeNull();
    expect(dot!.getAttribute("title")).toBe(text);
    expect(focus).toHaveAccessibleDescription(text);
  });

  it.each([
    ["sidebar", "ledger", true, false],
    ["bottom", "ledger", true, true],
    ["bottom", "focus", true, false],
    ["bottom", "ledger", false, false],
  ] as const)("without requests, in the %s on %s, a timer running: %s, it shows: %s", async (nav, route, timer, shown) => {
    const { focus, dot } = await show(nav, route, 0, timer);
    expect(dot !== null).toBe(shown);
    expect(dot?.getAttribute("title") ?? null).toBeNull();
    expect(focus).not.toHaveAccessibleDescription();
  });
});

describe("TimerPill", () => {
  const started = Date.parse("2026-03-10T12:00:00Z");
  const running = {
    id: 1,
    mode: "pomodoro",
    work_minutes: 25,
    rhythm: null,
    events: [{ type: "start", at: started }],
    status: "running",
    task_title: "Write the brief",
    connection_id: "1",
    board_id: "b1",
    private: false,
    started_at: started,
  };

  it.each([
    ["board", true],
    ["focus", false],
  ] as const)("on the %s route shows the running timer: %s", async (route, shown) => {
    vi.setSystemTime(started + 90_000);
    useUiStore.setState({ route });
    queryClient.setQueryData(["session", "active"], running);
    queryClient.setQueryData(["session", "break"], null);
    wrap(<TimerPill />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    if (!shown) {
      expect(screen.queryByRole("button")).toBeNull();
      return;
    }
    const pill = screen.getByRole("button");
    expect(pill).toHaveTextContent("23:30");
    expect(pill).toHaveTextContent("Write the brief");
    fireEvent.click(pill);
    expect(useUiStore.getState().route).toBe("focus");
  });
});

describe("TimerPill ticking", () => {
  const started = Date.parse("2026-03-10T12:00:00Z");
  const running = {
    id: 1,
    mode: "pomodoro",
    work_minutes: 25,
    rhythm: null,
    events: [{ type: "start", at: started }],
    status: "running",
    task_title: "Write the brief",
    connection_id: "1",
    board_id: "b1",
    private: false,
    started_at: started,
  };
  const setHidden = (hidden: boolean) => {
    if (hidden) Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    else delete (document as { visibilityState?: string }).visibilityState;
    document.dispatchEvent(new Event("visibilitychange"));
  };
  afterEach(() => delete (document as { visibilityState?: string }).visibilityState);

  it("turns on each whole second, holds still while the window is hidden and catches up as it shows", async () => {
    vi.setSystemTime(started + 90_000 + 400);
    useUiStore.setState({ route: "board" });
    queryClient.setQueryData(["session", "active"], running);
    queryClient.setQueryData(["session", "break"], null);
    wrap(<TimerPill />);
    const clock = () => screen.getByRole("button").querySelector(".tnum")!.textContent;
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(clock()).toBe("23:30");
    // The next render comes just past the whole second, not a second after the mount.
    await act(() => vi.advanceTimersByTimeAsync(600));
    expect(clock()).toBe("23:29");
    setHidden(true);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(clock()).toBe("23:29");
    await act(async () => setHidden(false));
    expect(clock()).toBe("23:24");
  });
});

describe("TimerPill texts by phase", () => {
  const at = Date.parse("2026-03-10T12:00:00Z");
  const min = 60_000;
  const rhythm = {
    work_minutes: 25,
    short_break_minutes: 5,
    long_break_minutes: 15,
    long_break_every: 4,
    flow_break_ratio: 0,
    changeover: "manual",
  };
  const session = (mode: string, events: { type: string; at: number }[], withRhythm = false) => ({
    id: 1,
    mode,
    work_minutes: 25,
    rhythm: withRhythm ? rhythm : null,
    events,
    status: "running",
    task_title: "Write the brief",
    connection_id: "1",
    board_id: "b1",
    private: false,
    started_at: at,
  });
  const start = { type: "start", at };
  // The block's 25 minutes end at 12:25; a break is taken at once.
  const onBreak = [start, { type: "break", at: at + 25 * min }];
  // Block 1 ran 3 minutes over before its break; block 2 is now 1 minute over.
  const secondBlockOver = [
    start,
    { type: "overtime", at: at + 25 * min },
    { type: "break", at: at + 28 * min },
    { type: "focus", at: at + 33 * min },
    { type: "overtime", at: at + 58 * min },
  ];

  // [name, session, standalone break, minutes after 12:00, text, second line, colour, ring dash]
  it.each([
    ["focus counts down the block", session("pomodoro", [start]), null, 1, "24:00", "Write the brief", "focus", 2.26],
    ["focus in open mode counts up", session("open", [start]), null, 1, "↑ 01:00", "Write the brief", "focus", 0.94],
    ["focus of an allotment counts down", session("allotted", [start]), null, 5, "20:00", "Write the brief", "focus", 11.3],
    [
      "paused counts from the pause",
      session("pomodoro", [start, { type: "pause", at: at + 5 * min }]),
      null,
      7,
      "Paused 02:00",
      "Write the brief",
      "coral",
      11.3,
    ],
    ["the bell", session("pomodoro", [start]), null, 26, "Block complete", "Write the brief", "focus", 56.5],
    ["overtime", session("pomodoro", [start, { type: "overtime", at: at + 25 * min }]), null, 27, "+02:00", "Write the brief", "flow", 56.5],
    ["overtime of an allotment", session("allotted", [start]), null, 27, "+02:00 over", "Write the brief", "amber", 56.5],
    ["overtime in a rhythm is the block's own", session("pomodoro", secondBlockOver, true), null, 59, "+01:00", "Write the brief", "flow", 56.5],
    ["a break counts down", session("pomodoro", onBreak, true), null, 27, "☕ 03:00", "Write the brief", "break", 33.9],
    ["a break past its end", session("pomodoro", onBreak, true), null, 31, "Break over", "Write the brief", "break", 0.01],
    ["a standalone break", null, { until: at + 2 * min, minutes: 5 }, 0, "☕ 02:00", "Break", "break", 22.6],
  ] as const)("%s", async (_name, running, standalone, minutes, text, second, tone, dash) => {
    vi.setSystemTime(at + minutes * min);
    useUiStore.setState({ route: "board" });
    queryClient.setQueryData(["session", "active"], running);
    queryClient.setQueryData(["session", "break"], standalone);
    wrap(<TimerPill />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    const pill = screen.getByRole("button");
    const [line, title] = pill.querySelectorAll<HTMLElement>(".tnum ~ span, .tnum");
    expect(line.textContent).toBe(text);
    expect(title.textContent).toBe(second);
    expect(line.style.color).toBe(`var(--vt-${tone})`);
    const ring = pill.querySelectorAll("circle")[1]!;
    expect(ring.getAttribute("stroke")).toBe(`var(--vt-${tone})`);
    expect(Number.parseFloat(ring.getAttribute("stroke-dasharray")!)).toBeCloseTo(dash, 2);
  });

  it.each([
    ["nothing runs", null, null],
    ["a standalone break has ended", null, { until: at, minutes: 5 }],
  ])("shows nothing when %s", async (_name, running, standalone) => {
    vi.setSystemTime(at);
    useUiStore.setState({ route: "board" });
    queryClient.setQueryData(["session", "active"], running);
    queryClient.setQueryData(["session", "break"], standalone);
    wrap(<TimerPill />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("the kit", () => {
  beforeEach(() => vi.useRealTimers());

  it("closes a dialog on Escape and on a backdrop click, not on a click inside", async () => {
    const onClose = vi.fn();
    render(
      <Dialog open onClose={onClose} title="Confirm">
        <p>inside</p>
      </Dialog>,
    );
    expect(screen.getByRole("dialog")).toHaveFocus();
    await userEvent.click(screen.getByText("inside"));
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole("dialog").parentElement!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("keeps a loading button from being clicked and shows no icon", async () => {
    const click = vi.fn();
    render(
      <Button loading icon={<span data-testid="icon" />} onClick={click}>
        Save
      </Button>,
    );
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
    expect(screen.queryByTestId("icon")).toBeNull();
  });
});

describe("links to the outside", () => {
  it("sends an outside link to the opener and leaves page links alone", async () => {
    vi.useRealTimers();
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    const remove = installExternalLinks();
    document.body.innerHTML = '<a href="MAILTO:ada@example.com">mail</a><a href="#board">board</a>';
    const [mail, board] = Array.from(document.querySelectorAll("a"));
    const outside = new MouseEvent("click", { bubbles: true, cancelable: true });
    mail.dispatchEvent(outside);
    const inside = new MouseEvent("click", { bubbles: true, cancelable: true });
    board.dispatchEvent(inside);
    remove();
    expect(outside.defaultPrevented).toBe(true);
    expect(inside.defaultPrevented).toBe(false);
    await vi.waitFor(() => expect(open).toHaveBeenCalledExactlyOnceWith("mailto:ada@example.com", "_blank", "noopener"));
    open.mockRestore();
  });
});
