// The task-entry parser's speed: the headline line with 20 boards and 8 columns (aim: median under
// 50 µs), and long lines of repeated tokens (aim: 2,000 characters under 10 ms, growing linearly).
// Run: npx tsx bench/entry/run.ts
import { parseQuickAdd } from "../../ui/boards/entry/model/parse.ts";
import { verdict } from "../aims.mjs";

const now = Date.UTC(2026, 11, 16, 10, 0);
const boards = Array.from({ length: 20 }, (_, i) => ({ ref: `1:b${i}`, name: i === 7 ? "Home" : `Client board ${i + 1}` }));
const columns = ["To do", "Doing", "Review", "Waiting", "Blocked", "QA", "Ready", "Done"].map((name, i) => ({ ref: `c${i}`, name }));
const options = { now, timezone: "Europe/London", dayFirst: true, boards, columns };
const headline = "Call Sam tomorrow 2pm, 45 min #home @Home in Doing";

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

/** Microseconds per parse: the median of many timed batches. */
function perParse(text: string, batch: number, rounds: number): number {
  let sink = 0;
  for (let i = 0; i < batch; i++) sink += parseQuickAdd(text, options).tokens.length;
  const times: number[] = [];
  for (let r = 0; r < rounds; r++) {
    const start = performance.now();
    for (let i = 0; i < batch; i++) sink += parseQuickAdd(text, options).tokens.length;
    times.push(((performance.now() - start) * 1000) / batch);
  }
  if (sink < 0) console.log(sink);
  return median(times);
}

const line = (unit: string, length: number) => unit.repeat(Math.ceil(length / unit.length)).slice(0, length);

const head = perParse(headline, 200, 25);
console.log(`entry: headline with 20 boards and 8 columns: median ${head.toFixed(1)} µs per parse (aim < 50 µs: ${verdict(head < 50)})`);

for (const unit of ["@Home ", "at 3 "]) {
  const ms: Record<number, number> = {};
  for (const length of [500, 1000, 2000, 4000]) ms[length] = perParse(line(unit, length), 3, 9) / 1000;
  const growth = ms[4000]! / ms[2000]!;
  console.log(
    `entry: ${JSON.stringify(unit)} repeated: ${[500, 1000, 2000, 4000].map((n) => `${n} chars ${ms[n]!.toFixed(2)} ms`).join(", ")}` +
      ` (aim: 2,000 chars < 10 ms: ${verdict(ms[2000]! < 10)}; 4,000 / 2,000 = ${growth.toFixed(2)}, linear ≈ 2, quadratic ≈ 4; under 3: ${verdict(growth < 3)})`,
  );
}
