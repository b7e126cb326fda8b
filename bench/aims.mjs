// How every bench says whether a figure meets its aim: "met" or "NOT met" on the line that prints it,
// so a run's output can be searched for what missed.

/** "met" when the figure is within its aim, else "NOT met". */
export const verdict = (ok) => (ok ? "met" : "NOT met");

/** The p-th percentile of `samples` (nearest rank). */
export function percentile(samples, p) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

/**
 * One timing's line: its median and p95, and the aim the p95 is held to. A figure printed only to
 * read another against (no aim given) says so, with no verdict.
 */
export function timingLine(name, samples, aim) {
  const p95 = percentile(samples, 95);
  const figures = `${name.padEnd(44)} median ${percentile(samples, 50).toFixed(2).padStart(7)} ms   p95 ${p95.toFixed(2).padStart(7)} ms`;
  console.log(aim === undefined ? `${figures}   (for comparison: no aim)` : `${figures}   aim ${aim} ms (p95): ${verdict(p95 <= aim)}`);
}
