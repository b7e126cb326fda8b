// @vitest-environment jsdom
// The timer sync in a window of the desktop shell: what reaches the host, the chimes (the host's, or
// the page's own when the host fails) and the standalone break's end on its timer.
import { act, renderHook } from "@testing-library/react";
import { QueryClient } from "@tanstack/react-query";
import { fakeRuntime, type FakeRuntime } from "../../core/bridge/test/fakeRuntime.ts";
import type { Break, Session } from "../../core/hub/records.ts";
import { recordingHub, session, T0 } from "../test/recordingHub.ts";

type Modules = {
  sync: typeof import("./useTimerSync.ts");
  chain: typeof import("../chain.ts");
  links: typeof import("../links.ts");
  chime: typeof import("./chime.ts");
};

let host: FakeRuntime;
let m: Modules;

/** A stand-in AudioContext recording every oscillator and gain it makes. */
class FakeAudio {
  static made: FakeAudio[] = [];
  state = "suspended";
  currentTime = 10;
  destination = {};
  resumed = 0;
  oscillators: Array<{ type: string; freq: Array<[number, number]>; start: number; stop: number; gain: Array<[string, number, number]> }> = [];
  constructor() {
    FakeAudio.made.push(this);
  }
  resume() {
    this.resumed++;
    this.state = "running";
    return Promise.resolve();
  }
  createGain() {
    const calls: Array<[string, number, number]> = [];
    const param = {
      setValueAtTime: (v: number, t: number) => calls.push(["set", v, t]),
      linearRampToValueAtTime: (v: number, t: number) => calls.push(["linear", v, t]),
      exponentialRampToValueAtTime: (v: number, t: number) => calls.push(["exp", v, t]),
    };
    return { gain: param, calls, connect: () => {} };
  }
  createOscillator() {
    const osc = { type: "", freq: [] as Array<[number, number]>, start: NaN, stop: NaN, gain: [] as Array<[string, number, number]> };
    this.oscillators.push(osc);
    return {
      set type(v: string) {
        osc.type = v;
      },
      frequency: { setValueAtTime: (v: number, t: number) => osc.freq.push([v, t]) },
      connect: (g: { calls: Array<[string, number, number]> }) => {
        osc.gain = g.calls;
      },
      start: (t: number) => (osc.start = t),
      stop: (t: number) => (osc.stop = t),
    };
  }
}

beforeEach(async () => {
  vi.useFakeTimers({ now: T0 });
  host = fakeRuntime();
  host.answer("plugin:notification|is_permission_granted", () => true);
  (window as unknown as { __VANTLE__?: unknown }).__VANTLE__ = host;
  (globalThis as unknown as { AudioContext?: unknown }).AudioContext = FakeAudio;
  FakeAudio.made = [];
  localStorage.clear();
  vi.resetModules();
  m = {
    sync: await import("./useTimerSync.ts"),
    chain: await import("../chain.ts"),
    links: await import("../links.ts"),
    chime: await import("./chime.ts"),
  };
  m.links.timerDeps.set({ hub: () => recordingHub(), now: () => Date.now(), qc: new QueryClient() });
});

afterEach(() => {
  delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
  delete (globalThis as unknown as { AudioContext?: unknown }).AudioContext;
  vi.useRealTimers();
});

const sent = (command: string) =>
  host
    .sent()
    .filter(([c]) => c === command)
    .map(([, a]) => a);
const notices = () => sent("plugin:notification|notify");

async function mount(running: Session | null, brk: Break | null = null) {
  m.chain.setRunning(running);
  m.chain.setBreak(brk);
  const hook = renderHook(() => m.sync.useTimerSync());
  await act(() => vi.advanceTimersByTimeAsync(0));
  return hook;
}

describe("what reaches the host", () => {
  it("sends the menu bar only when it changes, and again after a failed send", async () => {
    let failNext = true;
    host.answer("set_tray_state", () => {
      if (failNext) {
        failNext = false;
        throw 'the menu-bar menu has no entry "toggle"';
      }
      return null;
    });
    // A pomodoro without a rhythm sitting at its bell: the title stays "◎ Block done".
    vi.setSystemTime(T0 + 30 * 60_000);
    await mount(session({ id: 3, started_at: T0 }));
    await act(() => vi.advanceTimersByTimeAsync(3_100));
    const trays = sent("set_tray_state");
    expect(trays).toHaveLength(2);
    expect(trays[1]).toEqual({ title: "◎ Block done", toggleLabel: "Pause (interruption)", toggleEnabled: true, stopEnabled: true });
    expect(sent("set_timing")).toEqual([{ active: true }]);
  });

  it("hands the host the menu bar's minute in a hidden window, with no message each second and no render", async () => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    try {
      vi.setSystemTime(T0 + 5 * 60_000 + 300);
      let renders = 0;
      m.chain.setRunning(session({ id: 5, started_at: T0 }));
      m.chain.setBreak(null);
      renderHook(() => {
        renders += 1;
        m.sync.useTimerSync();
      });
      await act(() => vi.advanceTimersByTimeAsync(0));
      const rendered = renders;
      type Sent = { title: string; next: Array<{ after: number; title: string }> };
      const [first] = sent("set_tray_state") as Sent[];
      expect(first.title).toBe("● 20:00");
      expect(first.next.slice(0, 3).map((step) => [step.after, step.title])).toEqual([
        [705, "● 19:59"],
        [1705, "● 19:58"],
        [2705, "● 19:57"],
      ]);
      expect(first.next).toHaveLength(60);
      await act(() => vi.advanceTimersByTimeAsync(50_000));
      expect(sent("set_tray_state")).toHaveLength(1);
      await act(() => vi.advanceTimersByTimeAsync(1_000));
      const trays = sent("set_tray_state") as Sent[];
      expect(trays).toHaveLength(2);
      expect(trays[1].title).toBe("● 19:09");
      expect(first.next.find((step) => step.after === 50_705)?.title).toBe("● 19:09");
      expect(renders).toBe(rendered);
    } finally {
      delete (document as { visibilityState?: string }).visibilityState;
    }
  });

  it("rings the host's chime and notifies once at a bell", async () => {
    vi.setSystemTime(T0 + 25 * 60_000 - 1_500);
    await mount(session({ id: 4, started_at: T0 }));
    await act(() => vi.advanceTimersByTimeAsync(4_000));
    expect(sent("play_chime")).toEqual([{ kind: "bell" }]);
    expect(notices()).toEqual([{ title: "Block complete", body: "“Write the report” — ride the wave or tear off the receipt." }]);
    expect(FakeAudio.made).toHaveLength(0);
  });
});

it("clears the menu bar and the timing flag when it unmounts (signing out)", async () => {
  const hook = await mount(session({ id: 6, started_at: T0 }));
  hook.unmount();
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(sent("set_timing").at(-1)).toEqual({ active: false });
  expect(sent("set_tray_state").at(-1)).toEqual({ title: "", toggleLabel: "Pause (interruption)", toggleEnabled: false, stopEnabled: false });
});

describe("the standalone break's end", () => {
  const brk = (until: number): Break => ({ until, minutes: 5, task_title: "Write the report" });

  it("is announced by a timer at its end", async () => {
    await mount(null, brk(T0 + 60_000));
    await act(() => vi.advanceTimersByTimeAsync(59_000));
    expect(notices()).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(sent("play_chime")).toEqual([{ kind: "break" }]);
    expect(notices()).toEqual([{ title: "Break over", body: "Ready for the next block on “Write the report”?" }]);
  });

  it("is not announced once the break is gone", async () => {
    await mount(null, brk(T0 + 60_000));
    await act(async () => {
      m.chain.setBreak(null);
      await vi.advanceTimersByTimeAsync(70_000);
    });
    expect(notices()).toEqual([]);
    expect(sent("set_timing").at(-1)).toEqual({ active: false });
  });
});

describe("the page's own chime", () => {
  it("is made when the host cannot play one", async () => {
    host.answer("play_chime", () => {
      throw "no chime file";
    });
    await m.chime.playChime("bell");
    expect(FakeAudio.made).toHaveLength(1);
    expect(FakeAudio.made[0].resumed).toBe(1);
  });

  it.each([
    [
      "bell",
      [
        [880, 0, 1.6, 0.18],
        [1318.5, 0.18, 2, 0.14],
      ],
    ],
    [
      "break",
      [
        [659.25, 0, 1.4, 0.15],
        [523.25, 0.2, 1.8, 0.12],
      ],
    ],
  ] as const)("the %s chime: two tones, each with its overtone", (kind, tones) => {
    m.chime.synthesizeChime(kind);
    const oscs = FakeAudio.made[0].oscillators;
    expect(oscs).toHaveLength(4);
    const t0 = 10 + 0.02;
    tones.forEach(([f, after, d, g], i) => {
      const t = t0 + after;
      const [main, over] = [oscs[2 * i], oscs[2 * i + 1]];
      expect(main.type).toBe("sine");
      expect(main.freq).toEqual([[f, t]]);
      expect(over.freq[0][0]).toBeCloseTo(f * 2.76, 6);
      for (const o of [main, over]) {
        expect(o.start).toBeCloseTo(t, 9);
        expect(o.stop).toBeCloseTo(t + d, 9);
      }
      const close = (calls: Array<[string, number, number]>, want: Array<[string, number, number]>) => {
        expect(calls.map((c) => c[0])).toEqual(want.map((c) => c[0]));
        calls.forEach((c, j) => {
          expect(c[1]).toBeCloseTo(want[j][1], 9);
          expect(c[2]).toBeCloseTo(want[j][2], 9);
        });
      };
      close(main.gain, [
        ["set", 0, t],
        ["linear", g, t + 0.01],
        ["exp", 0.0001, t + d],
      ]);
      close(over.gain, [
        ["set", 0, t],
        ["linear", g * 0.25, t + 0.01],
        ["exp", 0.0001, t + d * 0.5],
      ]);
    });
  });

  it("swallows a failing audio system", () => {
    (globalThis as unknown as { AudioContext?: unknown }).AudioContext = class {
      constructor() {
        throw new Error("no audio device");
      }
    };
    expect(() => m.chime.synthesizeChime("bell")).not.toThrow();
  });
});
