// @vitest-environment jsdom
// A running timer's face costs next to nothing: over ten seconds of animation frames the Focus ring's
// clock turns at each of its second edges, within 50 ms of it, without the face rendering; the face
// renders when its ring has moved a pixel, and the ring redraws only its tip, only past a pixel, never in
// the clock's frame; nothing renders in a hidden window.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen } from "@testing-library/react";
import { Profiler } from "react";
import type { User } from "../../core/hub/records.ts";
import { userSettingsDefaults } from "../../core/hub/settings.ts";
import { sessionStateAt } from "../model/fold.ts";
import { formatClock } from "../model/format.ts";
import type { Session } from "../../core/hub/sessionTypes.ts";
import { timerBed } from "../test/bed.ts";
import { rhythm, session, T0 } from "../test/recordingHub.ts";
import { BreakRing } from "./BreakRing.tsx";
import { FocusRing } from "./FocusRing.tsx";
import { RING_BOX, RING_RADIUS, ringGeometry } from "./model/ring.ts";
import { ringView } from "./model/rules.ts";

// The ring's drawing as it is, counted: how often the ring is worked out again.
vi.mock("./model/ring.ts", async (original) => {
  const ring = await original<typeof import("./model/ring.ts")>();
  return { ...ring, ringGeometry: vi.fn(ring.ringGeometry) };
});

const bed = timerBed();
const me: User = { id: 1, name: "Ada", email: "ada@example.com", email_verified_at: null, settings: { ...userSettingsDefaults } };
const frame = 1000 / 60;
const minute = 60_000;
afterEach(() => {
  cleanup();
  delete (document as { visibilityState?: string }).visibilityState;
});

/** Walks `ms` of animation frames (fake timers), letting the page run what each frame brings. */
async function frames(ms: number): Promise<void> {
  for (let walked = 0; walked < ms; walked += frame) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(frame);
    });
  }
}

/** The instants within (from, to] at which `textAt` turns, to the millisecond. */
function edges(textAt: (t: number) => string, from: number, to: number): number[] {
  const out: number[] = [];
  let shown = textAt(from);
  for (let t = from + 1; t <= to; t++) {
    const text = textAt(t);
    if (text !== shown) out.push(t);
    shown = text;
  }
  return out;
}

/** Each change of the clock's text with when it happened, and each change to the ring's drawing. */
function watch() {
  const clock = screen.getByTestId("ring-clock");
  const ring = screen.getByTestId("timer-ring");
  const face = ring.lastElementChild!;
  const turns: { at: number; text: string }[] = [];
  const redraws: { at: number; pieces: Set<string> }[] = [];
  const clockObserver = new MutationObserver(() => turns.push({ at: Date.now(), text: clock.textContent ?? "" }));
  clockObserver.observe(clock, { characterData: true, childList: true, subtree: true });
  // What each redraw touched: the layer a changed node belongs to ("p<n>" for a piece of an arc, else its part).
  const name = (node: Node) => {
    const el = node instanceof Element ? node : node.parentElement;
    const layer = el?.closest("svg");
    return layer?.getAttribute("data-piece") ?? layer?.getAttribute("data-part") ?? "ring";
  };
  const ringObserver = new MutationObserver((records) => {
    const pieces = new Set<string>();
    for (const r of records) {
      if (face.contains(r.target)) continue;
      // Layers come and go under the ring itself; anything else changes inside a layer.
      if (r.type === "childList" && r.target === ring) for (const n of [...r.addedNodes, ...r.removedNodes]) pieces.add(name(n));
      else pieces.add(name(r.target));
    }
    if (pieces.size > 0) redraws.push({ at: Date.now(), pieces });
  });
  ringObserver.observe(ring, { attributes: true, childList: true, characterData: true, subtree: true });
  return {
    turns,
    redraws,
    stop: () => {
      clockObserver.disconnect();
      ringObserver.disconnect();
    },
  };
}

/** Where the focus arc ends, in pixels at the drawn size: the end of its tip's path. */
function arcEnd(size: number): { x: number; y: number } {
  const d = document.querySelector('[data-part="focus"][data-tip] path')!.getAttribute("d")!;
  const [x, y] = d.split(" ").slice(-2).map(Number);
  return { x: (x * size) / RING_BOX, y: (y * size) / RING_BOX };
}

const withProfiler = (node: React.ReactNode, onRender: () => void) => (
  <QueryClientProvider client={bed.qc}>
    <Profiler id="face" onRender={onRender}>
      {node}
    </Profiler>
  </QueryClientProvider>
);

const ringSeconds = 10;
// Sessions started off the whole second, so their clocks turn between the wall clock's seconds.
const offset = 337;
const cases: [string, Session, number, boolean][] = [
  ["a 25-minute pomodoro at 280 px", session({ started_at: T0 - 5 * minute - offset, events: [{ type: "start", at: T0 - 5 * minute - offset }] }), 280, false],
  [
    "the same in the mini timer (184 px)",
    session({ started_at: T0 - 5 * minute - offset, events: [{ type: "start", at: T0 - 5 * minute - offset }] }),
    184,
    true,
  ],
  [
    "an open timer past its first hour",
    session({ mode: "open", started_at: T0 - 70 * minute - offset, events: [{ type: "start", at: T0 - 70 * minute - offset }] }),
    280,
    false,
  ],
  [
    "a run's second block with a rhythm",
    session({
      rhythm,
      started_at: T0 - 33 * minute,
      events: [
        { type: "start", at: T0 - 33 * minute },
        { type: "break", at: T0 - 8 * minute },
        { type: "focus", at: T0 - 3 * minute - offset },
      ],
    }),
    280,
    false,
  ],
];

describe("the Focus ring's face", () => {
  beforeEach(() => bed.qc.setQueryData(["me"], me));

  it.each(cases)("%s turns its clock at each second edge, within 50 ms of it, and renders only as its ring steps", async (_n, s, size, compact) => {
    let renders = 0;
    render(withProfiler(<FocusRing session={s} size={size} compact={compact} />, () => (renders += 1)));
    const start = Date.now();
    const seen = watch();
    renders = 0;
    await frames(ringSeconds * 1000);
    seen.stop();

    const ctx = { session: s, settings: me.settings, todayBells: 0 };
    const clockAt = (t: number) => ringView(sessionStateAt(s, t), ctx, t).clock;
    const due = edges(clockAt, start, Date.now());
    // Ten seconds hold ten second edges of the clock; the face turned at each one, with its text, in time.
    expect(due.length).toBeGreaterThanOrEqual(ringSeconds - 1);
    expect(seen.turns.map((t) => t.text)).toEqual(due.map(clockAt));
    for (const [i, turn] of seen.turns.entries()) {
      expect(turn.at - due[i]!).toBeGreaterThanOrEqual(0);
      expect(turn.at - due[i]!).toBeLessThanOrEqual(50);
    }
    // The ring's steps are drawn apart from the clock's turns, each in a frame of its own: one frame's
    // changes are redrawn as one box around them all, the clock's middle out to the ring's tip.
    expect(seen.redraws.length).toBeGreaterThan(0);
    for (const redraw of seen.redraws) expect(seen.turns.map((t) => t.at)).not.toContain(redraw.at);
    // The clock's digits turn by themselves: the face renders for the ring's steps alone, never for a
    // turn of the clock, never once a frame (600 here).
    const ringSteps = seen.redraws.length;
    expect(renders).toBeLessThanOrEqual(ringSteps + 2);
    expect(renders).toBeLessThan(due.length);
  });

  it.each([
    ["a 25-minute block at 280 px", 25, 280],
    ["a 25-minute block in the mini timer", 25, 184],
    ["a one-minute allotment", 1, 200],
  ])("draws %s again only once its arc has moved a pixel, and then only its tip", async (_n, minutes, size) => {
    const begun = T0 - Math.round(minutes * minute * 0.37) - offset;
    const s = session({ mode: minutes === 25 ? "pomodoro" : "allotted", work_minutes: minutes, started_at: begun, events: [{ type: "start", at: begun }] });
    render(withProfiler(<FocusRing session={s} size={size} />, () => undefined));
    const whole = [...document.querySelectorAll('[data-part="focus"][data-piece]:not([data-tip])')];
    expect(whole.length).toBeGreaterThan(0);
    const touched: string[] = [];
    const wholeObserver = new MutationObserver((records) => touched.push(...records.map((r) => r.type)));
    for (const p of whole) wholeObserver.observe(p, { attributes: true, childList: true, characterData: true, subtree: true });
    const seen = watch();
    const ends = [arcEnd(size)];
    const onRedraw = new MutationObserver(() => ends.push(arcEnd(size)));
    onRedraw.observe(screen.getByTestId("timer-ring"), { attributes: true, childList: true, subtree: true });
    await frames(ringSeconds * 1000);
    onRedraw.disconnect();
    wholeObserver.disconnect();
    seen.stop();

    const perimeter = 2 * Math.PI * RING_RADIUS * (size / RING_BOX);
    const pixelSeconds = (minutes * minute) / perimeter / 1000;
    // As many redraws as pixels moved (give or take the first), each moving the arc's end by under a pixel
    // yet nearly a whole one: never a redraw for less.
    const moves = ends
      .slice(1)
      .map((e, i) => Math.hypot(e.x - ends[i]!.x, e.y - ends[i]!.y))
      .filter((m) => m > 0);
    expect(moves.length).toBeGreaterThanOrEqual(Math.floor(ringSeconds / pixelSeconds) - 1);
    expect(moves.length).toBeLessThanOrEqual(Math.ceil(ringSeconds / pixelSeconds) + 1);
    for (const m of moves) {
      expect(m).toBeLessThanOrEqual(1.02);
      expect(m).toBeGreaterThan(0.85);
    }
    // Only the tip and the head dot changed, and a new piece came as the tip rolled over; every piece
    // there at the start before the tip stayed the very same element, untouched.
    const tipKeys = new Set<string>();
    for (const redraw of seen.redraws)
      for (const piece of redraw.pieces) {
        expect(piece).toMatch(/^(head|p\d+)$/);
        if (piece !== "head") tipKeys.add(piece);
      }
    const rollovers = Math.ceil((ringSeconds * 360) / (minutes * 60) / 10);
    expect(tipKeys.size).toBeLessThanOrEqual(rollovers + 1);
    expect(seen.redraws.length).toBeGreaterThan(0);
    expect(touched).toEqual([]);
    for (const p of whole) expect(p.isConnected).toBe(true);
  });

  it.each([
    ["the Focus ring", (s: Session) => <FocusRing session={s} size={280} />],
    ["a break's ring", () => <BreakRing until={T0 + 10 * minute} minutes={15} size={280} largest={280} caption={{ running: "Break", over: "Done" }} />],
  ])("%s works out its drawing again at its steps only, not as its clock turns", async (_n, face) => {
    render(withProfiler(face(cases[0]![1]), () => undefined));
    const seen = watch();
    vi.mocked(ringGeometry).mockClear();
    await frames(ringSeconds * 1000);
    seen.stop();
    expect(seen.turns.length).toBeGreaterThanOrEqual(ringSeconds - 1);
    expect(seen.redraws.length).toBeGreaterThan(0);
    expect(vi.mocked(ringGeometry).mock.calls.length).toBeLessThanOrEqual(seen.redraws.length + 1);
  });

  it("renders nothing while its window is hidden, and the time of the moment as it shows again", async () => {
    const s = cases[0]![1];
    let renders = 0;
    render(withProfiler(<FocusRing session={s} />, () => (renders += 1)));
    // Today's bells are read once; then only the face's own timer renders.
    await frames(1500);
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    document.dispatchEvent(new Event("visibilitychange"));
    renders = 0;
    await frames(5000);
    expect(renders).toBe(0);

    delete (document as { visibilityState?: string }).visibilityState;
    await act(async () => {
      document.dispatchEvent(new Event("visibilitychange"));
    });
    expect(renders).toBe(1);
    expect(screen.getByTestId("ring-clock").textContent).toBe(formatClock(sessionStateAt(s, Date.now()).remainingMs));
    await frames(3000);
    expect(renders).toBeGreaterThanOrEqual(3);
  });

  it("shows a pause at once when the session changes between two edges", async () => {
    const s = cases[0]![1];
    const { rerender } = render(withProfiler(<FocusRing session={s} />, () => undefined));
    await frames(400);
    const paused = { ...s, events: [...s.events, { type: "pause", at: Date.now() }] };
    rerender(withProfiler(<FocusRing session={paused} />, () => undefined));
    expect(screen.getByTestId("ring-clock").textContent).toBe("00:00");
    expect(document.querySelector('[data-part="focus"] path')!.getAttribute("opacity")).toBe("0.4");
    expect(document.querySelectorAll('[data-part="head"]')).toHaveLength(0);
  });
});

describe("a run's break on the Focus ring", () => {
  beforeEach(() => bed.qc.setQueryData(["me"], me));

  it.each([
    ["at 280 px", 280, false],
    ["in the mini timer (184 px)", 184, true],
  ])("empties the break's arc a pixel at a time, nothing drawn over it, %s", async (_n, size, compact) => {
    const begun = T0 - 27 * minute - offset;
    const s = session({
      rhythm,
      started_at: begun,
      events: [
        { type: "start", at: begun },
        { type: "break", at: begun + 25 * minute },
      ],
    });
    render(withProfiler(<FocusRing session={s} size={size} compact={compact} />, () => undefined));
    expect(sessionStateAt(s, Date.now()).phase).toBe("break");
    // The block before the break is done: no focus arc, head or notch covers the break's.
    expect(document.querySelectorAll('[data-part="focus"], [data-part="head"], [data-part="spiral"]')).toHaveLength(0);
    const breakEnd = () => {
      const d = document.querySelector('[data-part="break"][data-tip] path')!.getAttribute("d")!;
      const [x, y] = d.split(" ").slice(-2).map(Number);
      return { x: (x * size) / RING_BOX, y: (y * size) / RING_BOX };
    };
    const ends = [breakEnd()];
    const seen = watch();
    const onRedraw = new MutationObserver(() => ends.push(breakEnd()));
    onRedraw.observe(screen.getByTestId("timer-ring"), { attributes: true, childList: true, subtree: true });
    await frames(ringSeconds * 1000);
    onRedraw.disconnect();
    seen.stop();

    const perimeter = 2 * Math.PI * RING_RADIUS * (size / RING_BOX);
    const pixels = (ringSeconds * 1000 * perimeter) / (5 * minute);
    const moves = ends
      .slice(1)
      .map((e, i) => Math.hypot(e.x - ends[i]!.x, e.y - ends[i]!.y))
      .filter((m) => m > 0);
    expect(moves.length).toBeGreaterThanOrEqual(Math.floor(pixels) - 1);
    expect(moves.length).toBeLessThanOrEqual(Math.ceil(pixels) + 1);
    for (const m of moves) expect(m).toBeLessThanOrEqual(1.02);
    // Only the break's tip changed, never in the frame the clock turned.
    for (const redraw of seen.redraws) for (const piece of redraw.pieces) expect(piece).toMatch(/^p\d+$/);
    for (const redraw of seen.redraws) expect(seen.turns.map((t) => t.at)).not.toContain(redraw.at);
  });
});

describe("the break ring's face", () => {
  it.each([
    ["a 15-minute break at 280 px", 15, 280],
    ["a 5-minute break in the mini timer", 5, 184],
  ])("%s turns its clock at each edge and redraws its arc a pixel at a time", async (_n, minutes, size) => {
    const until = T0 + Math.round(minutes * minute * 0.6) + offset;
    let renders = 0;
    render(
      withProfiler(
        <BreakRing until={until} minutes={minutes} size={size} largest={280} caption={{ running: "back soon", over: "over" }} />,
        () => (renders += 1),
      ),
    );
    const start = Date.now();
    const seen = watch();
    renders = 0;
    await frames(ringSeconds * 1000);
    seen.stop();
    const due = edges((t) => formatClock(Math.max(0, until - t)), start, Date.now());
    expect(seen.turns.map((t) => t.at - due[seen.turns.indexOf(t)]!).every((late) => late >= 0 && late <= 50)).toBe(true);
    expect(seen.turns).toHaveLength(due.length);
    const perimeter = 2 * Math.PI * RING_RADIUS * (size / RING_BOX);
    const pixels = (ringSeconds * 1000 * perimeter) / (minutes * minute);
    expect(seen.redraws.length).toBeLessThanOrEqual(Math.ceil(pixels) + 1);
    expect(seen.redraws.length).toBeGreaterThanOrEqual(Math.floor(pixels) - 1);
    // The tip shrinks, and the piece before it becomes the tip as it empties.
    const tipKeys = new Set<string>();
    for (const redraw of seen.redraws) for (const piece of redraw.pieces) tipKeys.add(piece);
    for (const key of tipKeys) expect(key).toMatch(/^p\d+$/);
    expect(tipKeys.size).toBeLessThanOrEqual(Math.ceil((ringSeconds * 360) / (minutes * 60) / 10) + 1);
    expect(renders).toBeLessThanOrEqual(due.length + seen.redraws.length + 2);
  });

  it("turns to its end at the end of the break and then stays still", async () => {
    const until = T0 + 1500;
    let renders = 0;
    render(
      withProfiler(
        <BreakRing until={until} minutes={5} size={280} largest={280} caption={{ running: "back soon", over: "Ready when you are" }} />,
        () => (renders += 1),
      ),
    );
    await frames(2000);
    expect(screen.getByTestId("ring-clock").textContent).toBe("00:00");
    expect(screen.getByTestId("ring-caption").textContent).toBe("Ready when you are");
    expect(document.querySelector('[data-part="break"]')).toBeNull();
    renders = 0;
    await frames(5000);
    expect(renders).toBe(0);
  });
});
