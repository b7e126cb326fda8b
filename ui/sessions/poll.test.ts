// @vitest-environment jsdom
// The window's poll of the running session: one read each wait for the whole window, whatever reads it.
import { renderHook } from "@testing-library/react";
import { useAuthStore } from "../core/stores/authStore.ts";
import { useLiveStatusStore } from "../core/stores/liveStatusStore.ts";
import { pollMs, useActiveSession } from "./activeSession.ts";
import { flush, timerBed } from "./test/bed.ts";
import { T0 } from "./test/recordingHub.ts";

const bed = timerBed();

describe("the window's poll of the active state", () => {
  const reads = () => bed.hub.of("activeState").length;
  beforeEach(() => {
    useAuthStore.setState({ token: "t" });
    bed.hub.answer("activeState", () => ({ session: null, break: null, held: null }));
  });
  afterEach(() => useAuthStore.setState({ token: null }));

  it("reads once a wait however many components read the session, and stops with the last of them", async () => {
    // The screens' parts come at their own moments (each new one reads the session as it mounts).
    const readers = [renderHook(() => useActiveSession())];
    for (let i = 1; i < 6; i++) {
      await vi.advanceTimersByTimeAsync(1000);
      readers.push(renderHook(() => useActiveSession()));
    }
    await flush();
    const atMount = reads();
    await vi.advanceTimersByTimeAsync(pollMs.idle);
    expect(reads() - atMount).toBe(1);
    await vi.advanceTimersByTimeAsync(3 * pollMs.idle);
    expect(reads() - atMount).toBe(4);
    readers.slice(1).forEach((r) => r.unmount());
    await vi.advanceTimersByTimeAsync(pollMs.idle);
    expect(reads() - atMount).toBe(5);
    readers[0].unmount();
    await vi.advanceTimersByTimeAsync(3 * pollMs.idle);
    expect(reads() - atMount).toBe(5);
  });

  it("reads nothing while signed out", async () => {
    useAuthStore.setState({ token: null });
    const reader = renderHook(() => useActiveSession());
    await vi.advanceTimersByTimeAsync(3 * pollMs.idle);
    expect(reads()).toBe(0);
    reader.unmount();
  });

  it("takes up the short pace at once when the live link stops working", async () => {
    useLiveStatusStore.setState({ live: "live", lastEventAt: T0, silent: false });
    const reader = renderHook(() => useActiveSession());
    await flush();
    const atMount = reads();
    await vi.advanceTimersByTimeAsync(pollMs.idle);
    expect(reads() - atMount).toBe(0);
    useLiveStatusStore.setState({ silent: true });
    await vi.advanceTimersByTimeAsync(pollMs.idle);
    expect(reads() - atMount).toBe(1);
    reader.unmount();
  });
});
