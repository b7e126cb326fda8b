// Time formatters shared by every screen that shows a timer or a length of time.

function two(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

/** A clock reading: "MM:SS", or "H:MM:SS" from one hour on; rounded to whole seconds, never negative. */
export function formatClock(ms: number): string {
  const total = Number.isFinite(ms) ? Math.max(0, Math.round(ms / 1000)) : 0;
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  const tail = `${two(minutes)}:${two(seconds)}`;
  return hours > 0 ? `${hours}:${tail}` : tail;
}

/** A clock reading's shape, its digits as zeros: it changes only when the reading's length does ("9:59" to "10:00"). */
export function clockShape(clock: string): string {
  return clock.replace(/\d/g, "0");
}

/** A length for reading: "42s", "25m", "2h", "1h 5m". */
export function formatDuration(seconds: number): string {
  const s = Number.isFinite(seconds) ? seconds : 0;
  if (s < 60) return `${Math.round(s)}s`;
  const minutes = Math.round(s / 60);
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  const left = minutes % 60;
  return left > 0 ? `${hours}h ${left}m` : `${hours}h`;
}

/** Minutes as decimal hours: "1.50 h". */
export function formatHours(minutes: number): string {
  const m = Number.isFinite(minutes) ? minutes : 0;
  return `${(m / 60).toFixed(2)} h`;
}
