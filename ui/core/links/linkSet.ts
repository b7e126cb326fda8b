// Links: how a lower floor reaches code that a higher one fills in as it loads. A link set is a
// record of functions (or values) with the resting value of each: until an owner fills a link it
// does what its resting value does, nothing or "none". The same set holds what a module reaches
// outside itself and a test replaces (the hub, the cache, the clock): there the resting value is the
// real one. `resetAll` puts every link back to its resting value and empties every slot (tests).

/** Undo steps of every link set, slot set and point that joined the reset. */
const resets = new Set<() => void>();

/** A record of links: call it to read the links as they stand, `set` to fill some of them. */
export interface LinkSet<T extends object> {
  (): T;
  /** Fills the links given; null (or undefined) puts a link back to its resting value. */
  set(next: { [K in keyof T]?: T[K] | null }): void;
}

/** Makes a link set whose links start as, and go back to, `resting`. */
export function linkSet<T extends object>(resting: T): LinkSet<T> {
  let current: T = { ...resting };
  const links = (() => current) as LinkSet<T>;
  links.set = (next) => {
    const merged = { ...current };
    for (const key of Object.keys(next) as (keyof T)[]) {
      const value = next[key];
      merged[key] = value === null || value === undefined ? resting[key] : (value as T[keyof T]);
    }
    current = merged;
  };
  joinResetAll(() => {
    current = { ...resting };
  });
  return links;
}

/**
 * Adds a point's own undo step to `resetAll` (a list of listeners, say), so a test bed still makes
 * one call. Answers the function that leaves again.
 */
export function joinResetAll(reset: () => void): () => void {
  resets.add(reset);
  return () => void resets.delete(reset);
}

/** Empties every link and slot (tests): each link back to its resting value, each slot unfilled. */
export function resetAll(): void {
  for (const reset of [...resets]) reset();
}
