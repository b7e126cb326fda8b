// The board bench's measuring code, run inside the page: the same functions in Debian's Chromium
// (Playwright's evaluate) and in the real host (WebDriver's execute, from their source text), so both
// columns of figures are read the same way.
import { verdict } from "../aims.mjs";

/** Milliseconds from `t0` (the page's own clock) to the first frame painted after a card is in the DOM. */
export function cardsPainted(t0) {
  return new Promise((done) => {
    const check = () => {
      if (document.querySelector("[data-card]")) requestAnimationFrame(() => done(performance.now() - t0));
      else requestAnimationFrame(check);
    };
    check();
  });
}

/**
 * Starts writing down each frame's interval (and long tasks, where the engine reports them) until
 * stopFrames. Each recording keeps its own loop and list: a frame callback of a recording already
 * stopped, still due when the next one starts, ends there rather than writing into the new list.
 */
export function recordFrames() {
  const run = { frames: [], long: [], stopped: false, observer: null };
  window.__frameRun = run;
  if (typeof PerformanceObserver !== "undefined" && (PerformanceObserver.supportedEntryTypes ?? []).includes("longtask")) {
    run.observer = new PerformanceObserver((list) => list.getEntries().forEach((e) => run.long.push(e.duration)));
    run.observer.observe({ type: "longtask", buffered: false });
  }
  let last = performance.now();
  const tick = (t) => {
    if (run.stopped) return;
    run.frames.push(t - last);
    last = t;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

/** The frame intervals since recordFrames (the first two, before the drag began, left out) and the long tasks (null where unknown). */
export function stopFrames() {
  const run = window.__frameRun;
  run.stopped = true;
  run.observer?.disconnect();
  return { frames: run.frames.slice(2), long: run.observer ? run.long : null };
}

export const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
export const pct = (v, p) => [...v].sort((a, b) => a - b)[Math.min(v.length - 1, Math.floor((v.length * p) / 100))];

/** The printed lines for entering the route and for the drag, the same words for either engine. */
export function routeLine(shown, cold, cached) {
  return `route to painted cards (${shown} cards drawn): first ${cold.toFixed(0)} ms (aim 500: ${verdict(cold < 500)}); list cached: median ${median(cached).toFixed(0)} ms (aim 200: ${verdict(median(cached) < 200)})`;
}

/** The list view's first render, held to the route's aim. */
export function listLine(ms, rows) {
  return `the list view's first render: ${ms.toFixed(0)} ms (${rows} rows; aim 500, as entering the route: ${verdict(ms < 500)})`;
}

/**
 * One 60 Hz frame, and the slack a frame interval is read with: the page's clock is coarsened (to
 * 0.1 ms in Chromium) and each interval is the difference of two readings, and the engine's frame
 * clock itself wanders by a few tenths (an idle page reads 16.5 to 16.8 ms). A frame that was
 * really late misses its vsync and reads as two frames (33 ms), far past this slack.
 */
export const FRAME_MS = 16.7;
export const FRAME_SLACK_MS = 0.5;
export const withinFrame = (ms) => ms <= FRAME_MS + FRAME_SLACK_MS;

/** The same engine's frames with nothing happening, as the yardstick the drag's are read against. */
export function idleLine(frames) {
  return frames.length === 0
    ? "the idle page: no frames recorded"
    : `the idle page, for comparison: ${frames.length} frames, p95 ${pct(frames, 95).toFixed(1)} ms, ${frames.filter((f) => !withinFrame(f)).length} later than a frame`;
}

export function dragLine(frames, long) {
  if (frames.length === 0) return "dragging over three columns with auto-scroll: no frames recorded";
  const late = frames.filter((f) => !withinFrame(f)).length;
  const tasks =
    long === null
      ? `longest frame ${Math.max(...frames).toFixed(0)} ms (aim under 50: ${verdict(Math.max(...frames) <= 50)}; the engine reports no long tasks)`
      : `longest task ${long.length ? Math.max(...long).toFixed(0) : 0} ms (aim under 50: ${verdict(!long.some((d) => d > 50))})`;
  return `dragging over three columns with auto-scroll: ${frames.length} frames, p95 ${pct(frames, 95).toFixed(1)} ms (aim one frame, ${FRAME_MS} ms read with ${FRAME_SLACK_MS} ms of clock slack: ${verdict(withinFrame(pct(frames, 95)))}), ${late} later than a frame; ${tasks}`;
}
