// The Focus ring's work for one animation frame: the fold of the running session at now, the ring's
// geometry and the captions, for a 10-hour open session with 300 interruptions. Aim: under 2 ms a frame.
// Run: npx tsx bench/ring/run.ts
import { ringGeometry } from "../../ui/sessions/focus/model/ring.ts";
import { ringView } from "../../ui/sessions/focus/model/rules.ts";
import { sessionStateAt } from "../../ui/sessions/model/fold.ts";
import type { Session, SessionEvent } from "../../ui/core/hub/sessionTypes.ts";
import { verdict } from "../aims.mjs";

const M = 60_000;
const t0 = Date.UTC(2026, 0, 5, 8, 0, 0);
const hours = 10;
const interruptions = 300;
const aimMs = 2;

function openSession(): Session {
  const events: SessionEvent[] = [{ type: "start", at: t0 }];
  const gap = (hours * 60 * M) / (interruptions + 1);
  for (let i = 1; i <= interruptions; i++) {
    const at = t0 + i * gap;
    events.push({ type: "pause", at, reason: i % 3 === 0 ? "Call" : null }, { type: "resume", at: at + 45_000 });
  }
  return {
    id: 1,
    connection_id: 1,
    board_id: "b",
    board_name: "Board",
    task_id: "t",
    task_title: "Task",
    description: null,
    mode: "open",
    work_minutes: 25,
    rhythm: null,
    run_id: null,
    events,
    status: "running",
    private: false,
    started_at: t0,
    ended_at: null,
  };
}

const session = openSession();
const settings = { short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, flow_break_ratio: 5 };

function frame(now: number): number {
  const state = sessionStateAt(session, now);
  const g = ringGeometry(state, 0, now);
  const view = ringView(state, { session, settings, todayBells: 0 }, now);
  return g.notches.length + view.clock.length;
}

const now0 = t0 + hours * 60 * M;
let sink = 0;
for (let i = 0; i < 50; i++) sink += frame(now0 + i * 16);
const rounds = 7;
const perFrame: number[] = [];
let frames = 0;
for (let r = 0; r < rounds; r++) {
  let n = 0;
  const began = performance.now();
  let elapsed: number;
  do {
    sink += frame(now0 + (frames + n) * 16);
    n += 1;
    elapsed = performance.now() - began;
  } while (elapsed < 200 || n < 2);
  frames += n;
  perFrame.push(elapsed / n);
}
perFrame.sort((a, b) => a - b);
const ms = (v: number) => (v >= 1 ? `${v.toFixed(3)} ms` : `${(v * 1000).toFixed(1)} µs`);
const median = perFrame[rounds >> 1];
console.log(`ring frame, ${hours} h open session with ${interruptions} interruptions (${session.events.length} events)`);
console.log(`  best ${ms(perFrame[0])}, median ${ms(median)} per frame over ${frames} frames; aim under ${aimMs} ms: ${verdict(median < aimMs)}`);
if (sink < 0) console.log(sink);
