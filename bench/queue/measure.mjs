// The queue window bench's measuring code, run inside the page: the same functions in Debian's Chromium
// (Playwright's evaluate) and in the real host (WebDriver's execute, from their source text), so both
// read the window the same way. Each is whole in itself: it is sent to the page as its source text.
import { verdict } from "../aims.mjs";

/**
 * Chooses the quick box's "Open your queue (500 waiting)" and answers the ms from the click to the
 * frame that shows the queue's list with its 500 cards.
 */
export function openQueue() {
  return new Promise((done, fail) => {
    const option = [...document.querySelectorAll("[role=option]")].find((o) => o.textContent.includes("Open your queue (500 waiting)"));
    const button = option && option.querySelector("button");
    if (!button) return fail(new Error('no "Open your queue (500 waiting)" in the quick box'));
    const began = performance.now();
    button.click();
    const check = () => {
      const list = document.querySelector("[data-testid=queue-list]");
      if (list?.getAttribute("data-count") === "500" && list.querySelector("[data-testid=queue-row]")) done(performance.now() - began);
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });
}

/** Scrolls card 400 into the list's view (not timed); true once its row is drawn. */
export function showCard400() {
  const list = document.querySelector("[data-testid=queue-list]");
  list.scrollTop = 399 * 40;
  list.dispatchEvent(new Event("scroll"));
  return [...document.querySelectorAll("[data-testid=queue-row]")].some((r) => r.textContent.includes("Card 400"));
}

/**
 * "Do this next" on card 400: the ms from the click to the list changed (the page's own work), to the
 * frame that shows it, and how many frames that took.
 */
export function doThisNext() {
  return new Promise((done) => {
    const row = [...document.querySelectorAll("[data-testid=queue-row]")].find((r) => r.textContent.startsWith("400Card 400"));
    const button = [...row.querySelectorAll("button")].find((b) => b.textContent === "Do this next");
    // Card 400 has left its place: the row numbered 400 now holds card 399.
    const moved = () => [...document.querySelectorAll("[data-testid=queue-row]")].some((r) => r.textContent.startsWith("400Card 399Board"));
    let changed = null;
    const watch = new MutationObserver(() => {
      if (changed === null && moved()) changed = performance.now() - began;
    });
    watch.observe(document.querySelector("[data-testid=queue-list]"), { subtree: true, childList: true, characterData: true });
    const began = performance.now();
    button.click();
    let frames = 0;
    const check = () => {
      frames++;
      if (moved()) {
        watch.disconnect();
        done({ ms: performance.now() - began, work: changed ?? performance.now() - began, frames });
      } else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });
}

/** The open window standing still: 60 frames' lengths, each from its own start time. */
export function standingFrames() {
  return new Promise((done) => {
    const times = [];
    let last = performance.now();
    const step = (now) => {
      times.push(now - last);
      last = now;
      if (times.length > 60) done(times.slice(1));
      else requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
}

/** Scrolling the list from top to bottom, 40 px a frame: each frame's length. */
export function scrollFrames() {
  return new Promise((done) => {
    const list = document.querySelector("[data-testid=queue-list]");
    list.scrollTop = 0;
    const times = [];
    let last = performance.now();
    const step = (now) => {
      times.push(now - last);
      last = now;
      if (list.scrollTop + list.clientHeight >= list.scrollHeight - 1 || times.length > 600) done(times.slice(1));
      else {
        list.scrollTop += 40;
        requestAnimationFrame(step);
      }
    };
    requestAnimationFrame(step);
  });
}

const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];

/**
 * The printed lines for the figures of several rounds: opens (ms), moves ({ms, work, frames}), the
 * standing and scrolling frames' lengths. The same words for either engine.
 */
export function queueLines({ opens, moves, standing, scrolling }) {
  const sorted = [...scrolling].sort((a, b) => a - b);
  const p95 = sorted[Math.floor(sorted.length * 0.95)];
  // Frame start times come from a clock that wanders a few tenths of a millisecond either side of
  // 16.7 ms; a frame that missed its turn shows as about 33 ms. Late: over 20 ms.
  const late = scrolling.filter((ms) => ms > 20).length;
  // The time to the frame includes the wait for that frame to come round (up to one frame, wherever
  // the click falls in it); the work is the page's own, from the click to the list changed. The aim
  // is met when the first frame after the click already shows the move, every time.
  const firstFrame = moves.filter((m) => m.frames === 1).length;
  return [
    `open: median ${median(opens).toFixed(1)} ms over ${opens.length}; aim under 100 ms: ${verdict(median(opens) < 100)}`,
    `the open window standing still: median frame ${median(standing).toFixed(1)} ms`,
    `scrolling 500 rows: median frame ${median(scrolling).toFixed(1)} ms, 95th percentile ${p95.toFixed(1)} ms, ${late} of ${scrolling.length} frames late; aim 60 fps (95% of frames on time): ${verdict(p95 <= 20)}`,
    `"Do this next" on card 400: the list changed after a median ${median(moves.map((m) => m.work)).toFixed(1)} ms of work, on screen at the next frame after a median ${median(moves.map((m) => m.ms)).toFixed(1)} ms; shown by the first frame after the click in ${firstFrame} of ${moves.length}; aim within one 16 ms frame: ${verdict(firstFrame === moves.length)}`,
  ];
}
