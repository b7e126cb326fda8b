// "Input test": for checking touch on an iPad used as a display. Shows where the app is told the
// pointer is, what events arrive, and can write down every event for 30 s wherever it happens.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { Button, SectionLabel, Surface, classNames } from "../../core/kit/index.ts";
import { showToast } from "../../core/toast/store.ts";
import { macOr } from "../../core/platform.ts";
import { describeTarget, eventLabel, pressLine, pushLabel, record, recordedLine, type Point, type Press, type Recorded } from "./inputTest.ts";

export const inputTestTexts = {
  title: "Input test",
  show: "Show",
  hide: "Hide",
  intro: macOr(
    "For checking touch on an iPad in Sidecar. The dot shows where the app is told the pointer is. Hold a finger still for a second, then drag: once in the big box, and once in each of the three small ones. Then press Record everywhere, go to the Board, hold and drag a card, hold and drag the window's top strip, and come back here to copy the results.",
    "For checking touch on a tablet used as a screen. The dot shows where the app is told the pointer is. Hold a finger still for a second, then drag: once in the big box, and once in each of the three small ones. Then press Record everywhere, go to the Board, hold and drag a card, hold and drag the window's top strip, and come back here to copy the results.",
  ),
  box: "Hold, then drag here",
  small: ["plain", "no text selection", "no touch scrolling"],
  presses: (n: number) => `${n} presses`,
  copy: "Copy results",
  copied: "Results copied",
  copyFailed: "Could not copy. Select the text below instead.",
  record: "Record everywhere for 30s",
  recordTitle: "Then go and do the thing that isn't working: it is all written down, wherever it happens",
  recording: "Recording…",
  clear: "Clear",
} as const;

const t = inputTestTexts;
const boxEvents = [
  "pointerdown",
  "pointermove",
  "pointerup",
  "pointercancel",
  "touchstart",
  "touchmove",
  "touchend",
  "touchcancel",
  "mousedown",
  "mousemove",
  "mouseup",
  "click",
  "contextmenu",
  "wheel",
  "gesturestart",
  "gesturechange",
  "gestureend",
  "dragstart",
];
const recordEvents = [
  "pointerdown",
  "pointermove",
  "pointerup",
  "pointercancel",
  "mousedown",
  "mousemove",
  "mouseup",
  "click",
  "contextmenu",
  "wheel",
  "dragstart",
  "selectstart",
  "gesturestart",
];
const recordMs = 30_000;

const mediaAnswer = (query: string) => {
  try {
    return `${query}: ${globalThis.matchMedia?.(query).matches ? "yes" : "no"}`;
  } catch {
    return `${query}: ?`;
  }
};

// The recording outlives the section, so it keeps going while the user is on another screen.
let recordingLines: Recorded[] = [];
let recordingUntil = 0;
const recordingListeners = new Set<() => void>();

function startRecording(): void {
  const started = performance.now();
  recordingLines = [];
  recordingUntil = Date.now() + recordMs;
  const onEvent = (event: Event) => {
    const e = event as MouseEvent;
    recordingLines = record(recordingLines, {
      ms: Math.round(performance.now() - started),
      event: event.type,
      buttons: e.buttons ?? 0,
      target: describeTarget(event.target instanceof Element ? event.target : null),
      at: { x: e.clientX ?? 0, y: e.clientY ?? 0 },
    });
  };
  for (const name of recordEvents) window.addEventListener(name, onEvent, true);
  setTimeout(() => {
    for (const name of recordEvents) window.removeEventListener(name, onEvent, true);
    recordingUntil = 0;
    for (const listener of recordingListeners) listener();
  }, recordMs);
  for (const listener of recordingListeners) listener();
}

export function InputTest() {
  const [open, setOpen] = useState(() => recordingUntil > Date.now() || recordingLines.length > 0);
  const [dot, setDot] = useState<(Point & { pressed: boolean }) | null>(null);
  const [sequence, setSequence] = useState<string[]>([]);
  const [counts, setCounts] = useState<Record<string, number>>({});
  const [presses, setPresses] = useState<Press[]>([]);
  const [small, setSmall] = useState([0, 0, 0]);
  const [, rerender] = useState(0);
  const box = useRef<HTMLDivElement>(null);
  const current = useRef<Press | null>(null);
  const lastRelease = useRef<(Point & { at: number }) | null>(null);

  useEffect(() => {
    const listener = () => rerender((n) => n + 1);
    recordingListeners.add(listener);
    return () => void recordingListeners.delete(listener);
  }, []);

  useEffect(() => {
    const node = box.current;
    if (!open || !node) return;
    const onAny = (event: Event) => {
      const label = eventLabel(event as unknown as { type: string });
      setSequence((s) => pushLabel(s, label));
      setCounts((c) => ({ ...c, [label]: (c[label] ?? 0) + 1 }));
    };
    for (const name of boxEvents) node.addEventListener(name, onAny);
    const onUp = (event: PointerEvent) => {
      const press = current.current;
      if (!press) return;
      const rect = node.getBoundingClientRect();
      const point = { x: event.clientX - rect.left, y: event.clientY - rect.top };
      press.up = { ...point, ms: Math.round(performance.now() - press.downAt) };
      lastRelease.current = { ...point, at: performance.now() };
      current.current = null;
      setPresses((list) => [...list.slice(-3), { ...press }]);
      setDot((d) => (d ? { ...d, pressed: false } : d));
    };
    window.addEventListener("pointerup", onUp);
    return () => {
      for (const name of boxEvents) node.removeEventListener(name, onAny);
      window.removeEventListener("pointerup", onUp);
    };
  }, [open]);

  const local = (event: ReactPointerEvent) => {
    const rect = box.current!.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  };

  const onDown = (event: ReactPointerEvent) => {
    const point = local(event);
    const release = lastRelease.current;
    current.current = {
      down: point,
      downAt: performance.now(),
      sinceRelease: release ? { distance: Math.hypot(point.x - release.x, point.y - release.y), ms: Math.round(performance.now() - release.at) } : null,
      firstMove: null,
      lastMove: null,
      up: null,
      moves: 0,
      biggestStep: 0,
      buttonsSeen: [],
    };
    setDot({ ...point, pressed: true });
  };

  const onMove = (event: ReactPointerEvent) => {
    const point = local(event);
    setDot((d) => ({ ...point, pressed: d?.pressed ?? false }));
    const press = current.current;
    if (!press) return;
    const previous = press.lastMove ?? press.down;
    press.biggestStep = Math.max(press.biggestStep, Math.hypot(point.x - previous.x, point.y - previous.y));
    if (!press.firstMove) press.firstMove = { ...point, ms: Math.round(performance.now() - press.downAt) };
    press.lastMove = point;
    press.moves += 1;
    if (!press.buttonsSeen.includes(event.buttons)) press.buttonsSeen.push(event.buttons);
  };

  const results = [
    "Vantle input test",
    navigator.userAgent,
    `maxTouchPoints: ${navigator.maxTouchPoints ?? 0}`,
    `ontouchstart: ${"ontouchstart" in window ? "yes" : "no"}`,
    ...["(pointer: coarse)", "(pointer: fine)", "(any-pointer: coarse)", "(hover: hover)", "(any-hover: none)"].map(mediaAnswer),
    `sequence: ${sequence.length > 0 ? sequence.join(" → ") : "nothing yet"}`,
    `box: ${box.current?.clientWidth ?? 0}×${box.current?.clientHeight ?? 0}, window: ${window.innerWidth}×${window.innerHeight}, pixel ratio ${window.devicePixelRatio}`,
    ...presses.map(pressLine),
    `counts: ${
      Object.keys(counts).length > 0
        ? Object.entries(counts)
            .map(([k, v]) => `${k} ${v}`)
            .join(", ")
        : "none"
    }`,
    `small boxes: ${t.small.map((name, i) => `${name} ${small[i]}`).join(", ")}`,
    ...(recordingLines.length > 0 ? ["recorded everywhere:", ...recordingLines.map(recordedLine)] : []),
  ].join("\n");

  const recording = recordingUntil > Date.now();
  return (
    <section className="flex flex-col gap-2">
      <SectionLabel
        right={
          <button type="button" className="text-[12px] text-fg-3 hover:text-fg" onClick={() => setOpen((o) => !o)}>
            {open ? t.hide : t.show}
          </button>
        }
      >
        {t.title}
      </SectionLabel>
      {open && (
        <Surface className="flex flex-col gap-3 p-4">
          <p className="text-[12px] text-fg-2">{t.intro}</p>
          <div
            ref={box}
            onPointerDown={onDown}
            onPointerMove={onMove}
            className="relative flex h-[224px] items-center justify-center rounded-xl border border-dashed border-line-strong text-[12px] text-fg-3"
            style={{ touchAction: "none" }}
          >
            {t.box}
            {dot && (
              <span
                aria-hidden
                className={classNames("absolute h-3 w-3 -translate-x-1/2 -translate-y-1/2 rounded-full border-2 border-focus", dot.pressed && "bg-focus")}
                style={{ left: dot.x, top: dot.y }}
              />
            )}
          </div>
          <div className="grid grid-cols-3 gap-2">
            {t.small.map((name, i) => (
              <div
                key={name}
                onPointerDown={() => setSmall((s) => s.map((n, j) => (j === i ? n + 1 : n)))}
                className="flex h-16 flex-col items-center justify-center rounded-lg border border-line text-[11.5px] text-fg-3"
                style={i === 1 ? { userSelect: "none" } : i === 2 ? { touchAction: "none" } : undefined}
              >
                <span>{name}</span>
                <span>{t.presses(small[i])}</span>
              </div>
            ))}
          </div>
          <div className="flex flex-wrap gap-2">
            <Button
              size="sm"
              onClick={() =>
                navigator.clipboard
                  .writeText(results)
                  .then(() => showToast("success", t.copied))
                  .catch(() => showToast("error", t.copyFailed))
              }
            >
              {t.copy}
            </Button>
            <Button size="sm" title={t.recordTitle} disabled={recording} onClick={startRecording}>
              {recording ? t.recording : t.record}
            </Button>
            <Button
              size="sm"
              variant="ghost"
              onClick={() => {
                setSequence([]);
                setCounts({});
                setPresses([]);
                setSmall([0, 0, 0]);
                setDot(null);
                recordingLines = [];
                rerender((n) => n + 1);
              }}
            >
              {t.clear}
            </Button>
          </div>
          <pre className="selectable scroll max-h-60 rounded-lg bg-raised p-3 text-[11px] whitespace-pre-wrap text-fg-2">{results}</pre>
        </Surface>
      )}
    </section>
  );
}
