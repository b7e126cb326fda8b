// One tick of the sprint's progress: the time spent per card over 200 cards and 500 listed sessions,
// with the running session folded at the tick, and the slack from it (aim: under 2 ms).
// Run: npx tsx bench/sprint/run.ts
import type { Session } from "../../ui/core/hub/sessionTypes.ts";
import { sessionStateAt } from "../../ui/sessions/model/index.ts";
import { slackLabel, sprintSlackSeconds, sprintSpent, type SprintCard } from "../../ui/teams/sprint/rules.ts";
import { verdict } from "../aims.mjs";

const start = Date.UTC(2026, 2, 2, 9, 0);
const cards: SprintCard[] = Array.from({ length: 200 }, (_, i) => ({
  connection_id: "1",
  board_id: `b${i % 4}`,
  board_name: "Board",
  task_id: `t${i}`,
  task_title: `Task ${i}`,
  allotted_minutes: i % 3 === 0 ? 25 : null,
  state: i < 120 ? "done" : i === 120 ? "on" : i % 7 === 0 ? "skipped" : "waiting",
}));
const session = (id: number, card: number, at: number, extra: Partial<Session> = {}): Session =>
  ({
    id,
    connection_id: "1",
    board_id: `b${card % 4}`,
    board_name: "Board",
    task_id: `t${card}`,
    task_title: `Task ${card}`,
    mode: "pomodoro",
    work_minutes: 25,
    rhythm: null,
    run_id: null,
    events: [{ type: "start", at }],
    status: id % 17 === 0 ? "discarded" : "tracked",
    private: false,
    started_at: at,
    ended_at: at + 600_000,
    focus_seconds: 600,
    overtime_seconds: 30,
    description: null,
    ...extra,
  }) as Session;
const sessions = Array.from({ length: 500 }, (_, i) => session(i + 1, i % 200, start + i * 1000));
// The running one: a pomodoro with pauses, folded at each tick.
const running = session(999, 120, start + 600_000, {
  status: "running",
  ended_at: null,
  events: [
    { type: "start", at: start + 600_000 },
    { type: "pause", at: start + 900_000 },
    { type: "resume", at: start + 960_000 },
  ] as Session["events"],
});
sessions.push(running);

function time(label: string, aimMs: number, run: (tick: number) => number): void {
  let sink = 0;
  let tick = 0;
  for (let i = 0; i < 20; i++) sink += run(tick++);
  const rounds = 7;
  const per: number[] = [];
  for (let r = 0; r < rounds; r++) {
    let n = 0;
    const began = performance.now();
    let elapsed: number;
    do {
      sink += run(tick++);
      n += 1;
      elapsed = performance.now() - began;
    } while (elapsed < 200 || n < 2);
    per.push(elapsed / n);
  }
  per.sort((a, b) => a - b);
  const median = per[rounds >> 1];
  const ms = (v: number) => (v >= 1 ? `${v.toFixed(3)} ms` : `${(v * 1000).toFixed(1)} µs`);
  console.log(label);
  console.log(`  best ${ms(per[0])}, median ${ms(median)}; aim under ${aimMs} ms: ${verdict(median < aimMs)} (${sink > 0 ? "ok" : "empty"})`);
}

time("sprint progress tick: 200 cards, 500 sessions, the running one folded, and the slack", 2, (tick) => {
  const now = start + 1_200_000 + tick * 1000;
  const state = sessionStateAt(running, now);
  const spent = sprintSpent(cards, sessions, start, { session: running, seconds: (state.focusMs + state.overtimeMs) / 1000 });
  const label = slackLabel(sprintSlackSeconds(cards, spent, null), null, true);
  return spent.size + (label ? 1 : 0);
});
