// The BUSY Bar drawing loop's pure work for one step: fold the running session, count the queue's
// fresh items, compose the screen and write its JSON text. Two sessions: 50 events with a 50-item
// queue, and 2,000 events. Aims: 10,000 screens a second; under 2 ms a step for the long one.
// Also: how many steps and bar requests the loop makes in an hour of an unchanged focus screen.
// Run: npx tsx bench/busybar/run.ts
import { composeTimerScreen, freshCount, nextStepDelay, type BarSession } from "../../ui/busybar/model/index.ts";
import type { SessionEvent } from "../../ui/core/hub/sessionTypes.ts";
import { verdict } from "../aims.mjs";

const M = 60_000;
const t0 = Date.UTC(2026, 0, 5, 8, 0, 0);

function openSession(eventCount: number): BarSession {
  const events: SessionEvent[] = [{ type: "start", at: t0 }];
  const pairs = Math.floor((eventCount - 1) / 2);
  for (let i = 1; i <= pairs; i++) {
    const at = t0 + i * 2 * M;
    events.push({ type: "pause", at, reason: i % 3 === 0 ? "Call" : null }, { type: "resume", at: at + 30_000 });
  }
  return {
    events,
    work_minutes: 25,
    mode: "open",
    rhythm: null,
    kind: null,
    task_title: "Quarterly report \u2013 \u201Cdraft\u201D for ACME\u2026",
    board_name: "Clients",
  };
}

const queueKeys = Array.from({ length: 50 }, (_, i) => `board-1:task-${i}`);

function step(session: BarSession, now: number): number {
  const fresh = freshCount("mine", queueKeys, now);
  const screen = composeTimerScreen(session, now, { back: true }, undefined, { count: queueKeys.length + 1, colour: "#8B83F0FF", fresh });
  return screen === null ? 0 : JSON.stringify(screen.elements).length;
}

function measure(name: string, session: BarSession, aim: (perStepMs: number) => string): void {
  const now0 = (session.events.at(-1)?.at ?? t0) + 10 * M;
  let sink = 0;
  for (let i = 0; i < 200; i++) sink += step(session, now0 + i * 1000);
  const perStep: number[] = [];
  let steps = 0;
  for (let r = 0; r < 7; r++) {
    let n = 0;
    const began = performance.now();
    let elapsed: number;
    do {
      sink += step(session, now0 + (steps + n) * 1000);
      n += 1;
      elapsed = performance.now() - began;
    } while (elapsed < 200);
    steps += n;
    perStep.push(elapsed / n);
  }
  // Keeps the results in use so the work is not optimised away.
  if (sink === -1) console.log(sink);
  perStep.sort((a, b) => a - b);
  const median = perStep[3];
  const cpuBefore = process.cpuUsage();
  for (let i = 0; i < 100; i++) sink += step(session, now0 + i * 1000);
  const cpu = process.cpuUsage(cpuBefore);
  const cpuMs = (cpu.user + cpu.system) / 1000 / 100;
  console.log(
    `busybar ${name}: ${(1000 / median).toFixed(0)} screens/s, ${median.toFixed(3)} ms a step, ` + `${cpuMs.toFixed(3)} ms CPU a step (${aim(median)})`,
  );
}

measure("50 events, 50-item queue", openSession(50), (ms) => `aim 10000 screens/s: ${verdict(1000 / ms >= 10_000)}`);
measure("2,000 events", openSession(2000), (ms) => `aim under 2 ms a step: ${verdict(ms < 2)}`);

/**
 * An hour of a pomodoro focus block left alone, stepped as the drawing loop steps (at the next change
 * or after 10 s): the steps taken and the drawings sent (only when the JSON text changes).
 */
function idleHour(): void {
  const start = t0;
  const session: BarSession = {
    events: [{ type: "start", at: start }],
    work_minutes: 90,
    mode: "pomodoro",
    rhythm: null,
    kind: null,
    task_title: "Quarterly report",
    board_name: "Clients",
  };
  let now = start + 1_000;
  const end = start + 60 * M;
  let steps = 0;
  let draws = 0;
  let drawn = "";
  while (now < end) {
    const screen = composeTimerScreen(session, now, { back: true });
    steps += 1;
    const json = JSON.stringify(screen?.elements ?? null);
    if (json !== drawn) {
      drawn = json;
      draws += 1;
    }
    now += nextStepDelay(screen?.nextChangeAt ?? null, now);
  }
  const aim = steps <= 6 * 60 + 2 && draws <= 2;
  console.log(
    `busybar unchanged focus screen for an hour: ${steps} steps, ${draws} drawings sent ` +
      `(aim one step per 10 s and no request but the first and the hour change: ${verdict(aim)})`,
  );
}

idleHour();
