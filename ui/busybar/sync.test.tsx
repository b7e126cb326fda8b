// @vitest-environment jsdom
// The drawing loop in the main window of the desktop shell: what reaches the host and when, with
// fake timers and a recording host.
import { act, renderHook } from "@testing-library/react";
import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeRuntime, type FakeRuntime } from "../core/bridge/test/fakeRuntime.ts";
import type { Session } from "../core/hub/records.ts";
import { recordingHub, session, T0 } from "../sessions/test/recordingHub.ts";
import { nextStepDelay } from "./model/index.ts";

type Modules = {
  sync: typeof import("./sync.ts");
  request: typeof import("./request.ts");
  chain: typeof import("../sessions/chain.ts");
  links: typeof import("../sessions/links.ts");
  ui: typeof import("../core/stores/uiStore.ts");
};

let host: FakeRuntime;
let m: Modules;
let claims: Array<{ ok: boolean; held_by: string | null }>;

beforeEach(async () => {
  vi.useFakeTimers({ now: T0 + 60_000 });
  host = fakeRuntime();
  (window as unknown as { __VANTLE__?: unknown }).__VANTLE__ = host;
  localStorage.clear();
  vi.resetModules();
  m = {
    sync: await import("./sync.ts"),
    request: await import("./request.ts"),
    chain: await import("../sessions/chain.ts"),
    links: await import("../sessions/links.ts"),
    ui: await import("../core/stores/uiStore.ts"),
  };
  m.links.timerDeps.set({ hub: () => recordingHub(), now: () => Date.now(), qc: new QueryClient() });
  claims = [];
  host.answer("busy_bar_claim", () => claims.shift() ?? { ok: true, held_by: null });
  host.answer("busy_bar_request", () => ({ status: 200, body: { result: "OK" } }));
  m.ui.useUiStore.getState().setBusyBar({ enabled: true, address: "http://10.0.4.20", back: false, pause: null });
});

afterEach(() => {
  delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
  vi.useRealTimers();
});

// The drawing loop's own commands (the address told before them is the request layer's: request.shell.test.ts).
const commands = () =>
  host
    .sent()
    .map(([c]) => c)
    .filter((c) => c.startsWith("busy_bar_") && c !== "busy_bar_listen" && c !== "busy_bar_address");
type Drawing = { elements: { id: string; text?: string }[] };
const requests = () =>
  host
    .sent()
    .filter(([c]) => c === "busy_bar_request")
    .map(([, a]) => a as { method: string; url: string; body: Drawing });
const labelOf = (body: Drawing) => body.elements.find((e) => e.id === "label")?.text;
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

async function mount(running: Session | null) {
  m.chain.setRunning(running);
  const hook = renderHook(() => m.sync.useBusyBarSync());
  await settle();
  return hook;
}

describe("nextStepDelay", () => {
  it.each([
    ["no next change", null, 10_000],
    ["a change far off", T0 + 3_600_000, 10_000],
    ["a change in 2 s", T0 + 2_000, 2_500],
    ["a change just past", T0 - 200, 300],
    ["a change long past", T0 - 60_000, 250],
  ])("%s", (_what, at, ms) => {
    expect(nextStepDelay(at, T0)).toBe(ms);
  });
});

describe("the drawing loop", () => {
  it("claims and draws a running timer once, then only when the drawing changes", async () => {
    await mount(session({ id: 3 }));
    expect(commands()).toEqual(["busy_bar_claim", "busy_bar_keep", "busy_bar_request"]);
    expect(requests()[0]).toMatchObject({ method: "POST", url: "http://10.0.4.20/api/display/draw" });
    expect(labelOf(requests()[0].body)).toBe("Focus");

    // Looked at again every 10 s: the same drawing sends nothing to the bar.
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(requests()).toHaveLength(1);
    expect(host.sent().filter(([c]) => c === "busy_bar_claim").length).toBeGreaterThanOrEqual(4);

    // Paused: a new drawing.
    await act(async () =>
      m.chain.setRunning(
        session({
          id: 3,
          events: [
            { type: "start", at: T0 },
            { type: "pause", at: T0 + 90_000 },
          ],
        }),
      ),
    );
    await settle();
    expect(requests()).toHaveLength(2);
    expect(labelOf(requests()[1].body)).toBe("Interrupted");
    expect(requests()[1].body.elements[0]).toMatchObject({ id: "clock", direction: "time_since", color: "#F07A4FFF" });
  });

  it("a draw answered 409 leaves the last result as it was", async () => {
    host.answer("busy_bar_request", () => ({ status: 409, body: "another app draws" }));
    m.request.useBusyBarStatusStore.setState({ last: { at: 5, what: "test", ok: true, detail: "200 " } });
    await mount(session());
    expect(requests()).toHaveLength(1);
    expect(m.request.useBusyBarStatusStore.getState().last).toEqual({ at: 5, what: "test", ok: true, detail: "200 " });
  });

  it("a failed claim clears this copy's drawing and tries again 10 s later", async () => {
    await mount(session());
    claims.push({ ok: false, held_by: "Vantle" });
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(requests().map((r) => r.method)).toEqual(["POST", "DELETE"]);
    expect(
      host
        .sent()
        .filter(([c]) => c === "busy_bar_keep")
        .map(([, a]) => a?.url),
    ).toEqual(["http://10.0.4.20/api/display/draw", null]);
    expect(m.request.useBusyBarHolderStore.getState().heldBy).toBe("Vantle");
    claims.push({ ok: false, held_by: "Vantle" });
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(requests().map((r) => r.method)).toEqual(["POST", "DELETE"]);
    // The holder lets go: this copy draws again.
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(requests().map((r) => r.method)).toEqual(["POST", "DELETE", "POST"]);
    expect(m.request.useBusyBarHolderStore.getState().heldBy).toBeNull();
  });

  it("switched off and never drawn, only the release is sent", async () => {
    m.ui.useUiStore.getState().setBusyBar({ enabled: false });
    await mount(session());
    expect(commands()).toEqual(["busy_bar_release"]);
  });

  it("clears and lets go when the timer stops", async () => {
    await mount(session());
    await act(async () => m.chain.setRunning(null));
    await settle();
    expect(commands().slice(3)).toEqual(["busy_bar_keep", "busy_bar_request", "busy_bar_release"]);
    expect(requests()[1]).toMatchObject({ method: "DELETE", url: "http://10.0.4.20/api/display/draw?application_name=vantle", body: null });
  });

  it("draws a standalone break with no session", async () => {
    m.chain.setBreak({ until: T0 + 10 * 60_000, minutes: 10 });
    await mount(null);
    expect(requests()).toHaveLength(1);
    expect(labelOf(requests()[0].body)).toBe("Break");
  });

  it("a timed hand-back clears the bar, and the timer comes back at its end", async () => {
    await mount(session());
    await act(async () => m.ui.useUiStore.getState().setBusyBar({ pause: { until: Date.now() + 15 * 60_000 } }));
    await settle();
    expect(requests().map((r) => r.method)).toEqual(["POST", "DELETE"]);
    expect(commands().at(-1)).toBe("busy_bar_release");
    await act(() => vi.advanceTimersByTimeAsync(15 * 60_000));
    expect(m.ui.useUiStore.getState().busyBar.pause).toBeNull();
    expect(requests().map((r) => r.method)).toEqual(["POST", "DELETE", "POST"]);
  });

  it("a hand-back until the timer stops ends when no session runs; a held one stays", async () => {
    m.ui.useUiStore.getState().setBusyBar({ pause: { untilStop: true } });
    await mount(session());
    expect(requests()).toEqual([]);
    await act(async () => m.chain.setRunning(null));
    await settle();
    expect(m.ui.useUiStore.getState().busyBar.pause).toBeNull();

    await act(async () => m.ui.useUiStore.getState().setBusyBar({ pause: { held: true } }));
    await act(() => vi.advanceTimersByTimeAsync(60 * 60_000));
    expect(m.ui.useUiStore.getState().busyBar.pause).toEqual({ held: true });
  });

  it("a stored hand-back of no known shape does not hold the bar back", async () => {
    m.ui.useUiStore.getState().setBusyBar({ pause: {} as never });
    await mount(session());
    expect(requests()).toHaveLength(1);
  });

  it("signing out clears a drawing that is up, empties the keeper and lets go", async () => {
    const hook = await mount(session());
    hook.unmount();
    await settle();
    expect(commands().slice(3)).toEqual(["busy_bar_keep", "busy_bar_request", "busy_bar_release"]);
    expect(
      host
        .sent()
        .filter(([c]) => c === "busy_bar_keep")
        .at(-1)?.[1],
    ).toEqual({ url: null, token: null, body: null });
    expect(requests().at(-1)?.method).toBe("DELETE");
  });

  it("a step cancelled while claiming does nothing", async () => {
    let answer: (v: unknown) => void = () => {};
    host.answer("busy_bar_claim", () => new Promise((resolve) => (answer = resolve)));
    const hook = await mount(session());
    await act(async () => m.ui.useUiStore.getState().setBusyBar({ enabled: false }));
    answer({ ok: true, held_by: null });
    await settle();
    expect(requests()).toEqual([]);
    hook.unmount();
  });
});
