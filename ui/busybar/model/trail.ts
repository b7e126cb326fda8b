// Browsing tasks with the dial: the trail remembers the order of the tasks gone through in one
// browse, so that turning back returns along it and turning forward continues it.

export interface BarTrail {
  keys: string[];
  at: string;
}

/** A task's key on the bar: its board and its id. */
export function barTaskKey(task: { board_id: string | null; task_id: string | null }): string {
  return `${task.board_id ?? ""}:${task.task_id ?? ""}`;
}

/** The entries ahead split into those further along the trail (and new ones) and those behind it. */
export function splitByTrail<E extends { key: string }>(trail: BarTrail | null, current: string, entries: readonly E[]): { next: E[]; back: E[] } {
  if (trail === null || trail.at !== current) return { next: [...entries], back: [] };
  const position = new Map<string, number>();
  trail.keys.forEach((key, i) => {
    if (!position.has(key)) position.set(key, i);
  });
  const here = position.get(trail.at) ?? -1;
  const after: E[] = [];
  const before: E[] = [];
  const outside: E[] = [];
  for (const e of entries) {
    const p = position.get(e.key);
    if (p === undefined) outside.push(e);
    else if (p > here) after.push(e);
    else if (p < here) before.push(e);
  }
  const at = (e: E) => position.get(e.key)!;
  after.sort((a, b) => at(a) - at(b));
  before.sort((a, b) => at(b) - at(a));
  return { next: [...after, ...outside], back: before };
}

/** The trail after going to the chosen entry, or null when the choice left it. */
export function rememberTrail(trail: BarTrail | null, current: string, ahead: readonly { key: string }[], chosen: string): BarTrail | null {
  const keys = trail !== null && trail.at === current ? trail.keys : [current, ...ahead.map((e) => e.key)];
  return keys.includes(chosen) ? { keys, at: chosen } : null;
}
