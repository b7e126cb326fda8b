// The board bench's frame recorder on a stand-in page clock: the frames it writes down are the frames
// the page drew, each once, whatever recording came before.
//
//   node --test bench/
import assert from "node:assert/strict";
import { afterEach, beforeEach, describe, it } from "node:test";
import { recordFrames, stopFrames } from "./measure.mjs";

const FRAME = 16;
let due = [];
let now = 0;

/** Draws `count` frames: each runs the callbacks asked for before it, at the frame's time. */
function frames(count) {
  for (let i = 0; i < count; i++) {
    now += FRAME;
    const run = due;
    due = [];
    for (const callback of run) callback(now);
  }
}

beforeEach(() => {
  due = [];
  now = 1000;
  globalThis.window = globalThis;
  globalThis.requestAnimationFrame = (callback) => due.push(callback);
  globalThis.performance.now = () => now;
});

afterEach(() => {
  delete globalThis.window;
  delete globalThis.requestAnimationFrame;
  delete globalThis.__frameRun;
});

describe("recordFrames and stopFrames", () => {
  it("write down each frame's interval once, leaving the first two out", () => {
    recordFrames();
    frames(10);
    const { frames: seen, long } = stopFrames();
    assert.deepEqual(seen, Array(8).fill(FRAME));
    assert.equal(long, null);
  });

  it("record no frame twice when a recording starts while the last one's frame is still due", () => {
    // An idle second, then the drag: stopped and started again between two frames, as the bench does.
    recordFrames();
    frames(60);
    const idle = stopFrames();
    recordFrames();
    frames(30);
    const drag = stopFrames();
    assert.equal(idle.frames.length, 58);
    assert.deepEqual(drag.frames, Array(28).fill(FRAME));
  });

  it("write nothing more into a recording once it is stopped", () => {
    recordFrames();
    frames(5);
    const stopped = stopFrames();
    const length = stopped.frames.length;
    frames(5);
    assert.equal(globalThis.__frameRun.frames.length, length + 2);
    assert.equal(due.length, 0);
  });
});
