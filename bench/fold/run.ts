// Folds synthetic sessions of growing length at one fixed instant and prints the time per fold
// and per event (aim: linear in the run's length). Run: npx tsx bench/fold/run.ts
import { SessionFold } from "../../ui/sessions/model/fold.ts";
import type { Rhythm, SessionEvent } from "../../ui/core/hub/sessionTypes.ts";
import { validateSessionEvent } from "../../ui/sessions/model/validate.ts";
import { verdict } from "../aims.mjs";

const M = 60_000;
const t0 = Date.UTC(2026, 0, 5, 8, 0, 0);

const rhythm: Rhythm = {
  work_minutes: 25,
  short_break_minutes: 5,
  long_break_minutes: 15,
  long_break_every: 4,
  flow_break_ratio: 5,
  changeover: "tap",
};

/**
 * A long pomodoro run with tap changeover: each block has a labelled interruption and an idle
 * report, its break begins at the bell and ends with "focus"; every seventh block rides the
 * wave and takes its break by hand. Stops after `count` events.
 */
function syntheticEvents(count: number): SessionEvent[] {
  const events: SessionEvent[] = [{ type: "start", at: t0 }];
  let s = t0;
  for (let block = 1; events.length < count; block++) {
    const ride = block % 7 === 0;
    events.push(
      { type: "pause", at: s + 5 * M, reason: "Call" },
      { type: "label", at: s + 5 * M, reason: "Client" },
      { type: "resume", at: s + 7 * M },
      { type: "idle", at: s + 10 * M, seconds: 60 },
    );
    if (ride) {
      events.push({ type: "overtime", at: s + 20 * M }, { type: "break", at: s + 40 * M });
      s += 52 * M;
    } else {
      s += 33 * M;
    }
    events.push({ type: "focus", at: s });
  }
  events.length = count;
  return events;
}

function checkValid(events: SessionEvent[]): void {
  let list: SessionEvent[] = [];
  for (const e of events) list = validateSessionEvent(list, e, 25, "pomodoro", rhythm);
}

/** Folds the session over and over in a few rounds; answers the best and the median round. */
function time(events: SessionEvent[], now: number): { folds: number; best: number; median: number } {
  const rounds = 7;
  const roundMs = 150;
  let sink = 0;
  for (let i = 0; i < 5; i++) sink += SessionFold(events, 25, now, "pomodoro", rhythm).activeMs;
  const perFold: number[] = [];
  let folds = 0;
  for (let r = 0; r < rounds; r++) {
    let n = 0;
    const began = performance.now();
    let elapsed: number;
    do {
      sink += SessionFold(events, 25, now, "pomodoro", rhythm).activeMs;
      n += 1;
      elapsed = performance.now() - began;
    } while (elapsed < roundMs || n < 2);
    folds += n;
    perFold.push(elapsed / n);
  }
  if (sink < 0) console.log(sink);
  perFold.sort((a, b) => a - b);
  return { folds, best: perFold[0], median: perFold[rounds >> 1] };
}

function ms(v: number): string {
  return v >= 1 ? `${v.toFixed(2)} ms` : `${(v * 1000).toFixed(2)} µs`;
}

const sizes = [10, 1_000, 100_000];
checkValid(syntheticEvents(1_000));
console.log("Folding a tap-changeover pomodoro run at one fixed instant (best and median of 7 rounds)");
console.log("   events    folds   per fold (best)  per fold (median)   per event (best)  per event (median)");
const perEvent = new Map<number, number>();
for (const size of sizes) {
  const events = syntheticEvents(size);
  const now = events[events.length - 1].at + 10 * M;
  const { folds, best, median } = time(events, now);
  const ns = (v: number) => `${((v * 1e6) / size).toFixed(1)} ns`;
  perEvent.set(size, best / size);
  console.log(
    `${String(size).padStart(9)} ${String(folds).padStart(8)} ${ms(best).padStart(18)} ${ms(median).padStart(18)} ${ns(best).padStart(18)} ${ns(median).padStart(19)}`,
  );
}
// One pass over the events: a fold's cost grows with the run's length, no faster.
const growth = perEvent.get(100_000)! / perEvent.get(1_000)!;
console.log(`per event at 100,000 events ÷ at 1,000 (best): ${growth.toFixed(2)} (aim: linear, under 3: ${verdict(growth < 3)})`);
