// Cache patches: changes a write makes to cached hub data before the hub has answered, and the hold
// that re-applies them to any fetch landing while the write is under way.
import { hashKey, type Query, type QueryClient, type QueryKey } from "@tanstack/react-query";

// One write's patches change data of different shapes (a list, a record): a list of them holds each
// with its own type, so an unnamed patch's data is left loose.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type AnyData = any;

export interface CachePatch<T = AnyData> {
  queryKey: QueryKey;
  exact?: boolean;
  update: (old: T, key: QueryKey) => T;
}

export function cachePatch<T = AnyData>(queryKey: QueryKey, update: (old: T, key: QueryKey) => T, exact = false): CachePatch<T> {
  return { queryKey, update, exact };
}

/** Prefix match, elements compared by value; an exact patch needs the same length too. */
export function patchMatches(patch: Pick<CachePatch, "queryKey" | "exact">, key: QueryKey): boolean {
  if (key.length < patch.queryKey.length) return false;
  if (patch.exact && key.length !== patch.queryKey.length) return false;
  return patch.queryKey.every((part, i) => hashKey([part]) === hashKey([key[i]]));
}

function matchingQueries(cache: QueryClient, patch: CachePatch): Query[] {
  return cache.getQueryCache().findAll({ queryKey: patch.queryKey, exact: patch.exact ?? false });
}

/** Applies the patch to every matching cached query; a query whose data comes back the same is left alone. */
export function applyCachePatch(cache: QueryClient, patch: CachePatch): void {
  for (const query of matchingQueries(cache, patch)) {
    const old = query.state.data;
    const next = patch.update(old, query.queryKey);
    if (next !== old && next !== undefined) cache.setQueryData(query.queryKey, next);
  }
}

interface Hold {
  patches: Map<symbol, CachePatch>;
  unsubscribe: () => void;
}

const holds = new WeakMap<QueryClient, Hold>();

/** Runs the data through every held patch whose key matches; answers the same object when none changed it. */
function throughHeld(hold: Hold, key: QueryKey, data: unknown, except?: ReadonlySet<symbol>): unknown {
  let out = data;
  for (const [id, patch] of hold.patches) {
    if (except?.has(id) || !patchMatches(patch, key)) continue;
    out = patch.update(out, key);
  }
  return out;
}

/**
 * Holds the patches until the returned release function runs: every fetched result that lands for a
 * matching query meanwhile is patched again, so the screen never flips back to the old data.
 */
export function holdCachePatches(cache: QueryClient, patches: readonly CachePatch[]): () => void {
  let hold = holds.get(cache);
  if (!hold) {
    const created: Hold = { patches: new Map(), unsubscribe: () => {} };
    created.unsubscribe = cache.getQueryCache().subscribe((event) => {
      if (event.type !== "updated" || event.action.type !== "success" || event.action.manual) return;
      const query = event.query;
      let patched: unknown;
      try {
        patched = throughHeld(created, query.queryKey, query.state.data);
      } catch {
        return; // a broken patch leaves the fetched data as it came
      }
      if (patched !== query.state.data && patched !== undefined) cache.setQueryData(query.queryKey, patched);
    });
    holds.set(cache, created);
    hold = created;
  }
  const ids = patches.map((patch) => {
    const id = Symbol("patch");
    hold!.patches.set(id, patch);
    return id;
  });
  let released = false;
  return () => {
    if (released) return;
    released = true;
    const current = holds.get(cache);
    if (!current) return;
    for (const id of ids) current.patches.delete(id);
    if (current.patches.size === 0) {
      current.unsubscribe();
      holds.delete(cache);
    }
  };
}

/**
 * Re-applies the patches other writes still hold to one query's data (after a rollback wrote an
 * older snapshot back, so that a failed write does not undo a write still under way).
 */
export function reapplyHeldPatches(cache: QueryClient, key: QueryKey): void {
  const hold = holds.get(cache);
  if (!hold) return;
  const data = cache.getQueryData(key);
  if (data === undefined) return;
  try {
    const patched = throughHeld(hold, key, data);
    if (patched !== data && patched !== undefined) cache.setQueryData(key, patched);
  } catch {
    // The snapshot stays as it was.
  }
}
