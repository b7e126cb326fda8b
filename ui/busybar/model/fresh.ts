// The fresh count: how many items joined a queue since the user began working through it. A
// stretch of work on one queue survives up to two minutes without a task of that queue running.

export const stretchIdleMs = 120_000;

export interface QueueStretch {
  queue: string;
  seen: ReadonlySet<string>;
  idleSince: number | null;
}

/** The next stretch and the fresh count, given the queue now running (or none) and its item keys. */
export function nextStretch(
  stretch: QueueStretch | null,
  queue: string | null,
  keys: readonly string[],
  now: number,
): { stretch: QueueStretch | null; count: number } {
  if (queue === null) {
    if (stretch === null) return { stretch: null, count: 0 };
    const idleSince = stretch.idleSince ?? now;
    return { stretch: now - idleSince > stretchIdleMs ? null : { ...stretch, idleSince }, count: 0 };
  }
  const stale = stretch !== null && stretch.idleSince !== null && now - stretch.idleSince > stretchIdleMs;
  if (stretch === null || stretch.queue !== queue || stale) {
    return { stretch: { queue, seen: new Set(keys), idleSince: null }, count: 0 };
  }
  let count = 0;
  for (const key of keys) if (!stretch.seen.has(key)) count++;
  return { stretch: { ...stretch, idleSince: null }, count };
}

let pageStretch: QueueStretch | null = null;

/** The fresh count for this page's stretch, moving the stretch on. */
export function freshCount(queue: string, keys: readonly string[], now: number): number {
  const next = nextStretch(pageStretch, queue, keys, now);
  pageStretch = next.stretch;
  return next.count;
}

/** No task of a queue runs now: the stretch starts to age. */
export function resetFreshCount(now: number): void {
  pageStretch = nextStretch(pageStretch, null, [], now).stretch;
}
