// Moving sessions between money waiting to be billed ("unbilled") and time kept for the record
// ("tracked"): the lists change at once, the hub is told, and a failure puts them back with Retry.
import type { QueryClient, QueryKey } from "@tanstack/react-query";
import { cachePatch } from "../core/cache/patches.ts";
import { optimisticWrite } from "../core/cache/optimisticWrite.ts";
import { isWriteInFlight, withWriteKeys, writeKeys } from "../core/cache/writeKeys.ts";
import type { Session } from "../core/hub/records.ts";
import { forgetConverted, rememberConverted } from "./converted.ts";
import { ledgerDeps } from "./deps.ts";
import { insertIntoList, moveKey, otherSide, removeFromList, type SideStatus } from "./model/ledger.ts";

export interface MoveInput {
  sessions: readonly Session[];
  to: SideStatus;
  /** Sessions shown in the target lists before the hub answers. */
  show?: readonly Session[];
  label?: string | null;
  failure: string;
  /**
   * Whether a move to money counts as a conversion that "Undo convert" may take back (default
   * yes); putting back a session the user had just taken out of billing does not.
   */
  remember?: boolean;
}

/** Puts sessions into every cached list under ["sessions", status] that takes them. */
export function insertIntoCached(qc: QueryClient, status: SideStatus, sessions: readonly Session[]): void {
  for (const query of qc.getQueryCache().findAll({ queryKey: ["sessions", status] })) {
    const data = query.state.data;
    const next = insertIntoList(query.queryKey, data, sessions);
    if (next !== data) qc.setQueryData(query.queryKey, next);
  }
}

/** Takes sessions out of every cached list under ["sessions", status]. */
export function removeFromCached(qc: QueryClient, status: SideStatus, ids: readonly number[]): void {
  const set = new Set(ids);
  for (const query of qc.getQueryCache().findAll({ queryKey: ["sessions", status] })) {
    const data = query.state.data;
    const next = removeFromList(data, set);
    if (next !== data) qc.setQueryData(query.queryKey, next);
  }
}

export function refetchSides(qc: QueryClient): void {
  void qc.invalidateQueries({ queryKey: ["sessions", "unbilled"] });
  void qc.invalidateQueries({ queryKey: ["sessions", "tracked"] });
}

/**
 * Moves the sessions to one side. Answers the hub's sessions, or nothing when the same move is
 * already under way or the move failed (the lists are then put back and the toast offers Retry).
 */
export async function moveSessions(qc: QueryClient, input: MoveInput): Promise<Session[] | undefined> {
  const { to, label = null, failure } = input;
  const ids = input.sessions.map((s) => s.id);
  const key = moveKey(to, ids);
  if (ids.length === 0 || isWriteInFlight(key)) return undefined;
  const gone = new Set(ids);
  const patches = [cachePatch(["sessions", otherSide(to)], (old: unknown) => removeFromList(old, gone))];
  if (input.show && input.show.length > 0) {
    const shown = input.show.map((s) => ({ ...s, status: to }));
    patches.push(cachePatch(["sessions", to], (old: unknown, queryKey: QueryKey) => insertIntoList(queryKey, old, shown)));
  }
  const sides = [{ queryKey: ["sessions", "unbilled"] }, { queryKey: ["sessions", "tracked"] }];
  const result = await withWriteKeys(
    ids.map((id) => writeKeys.session(id)),
    () =>
      optimisticWrite<Session[]>({
        key,
        qc,
        label,
        patches,
        failure,
        invalidate: sides,
        run: () => {
          const hub = ledgerDeps().hub();
          return Promise.all(ids.map((id) => hub.updateSession(id, { status: to })));
        },
        onSuccess: (answered) => {
          insertIntoCached(qc, to, answered);
          if (to === "unbilled") {
            if (input.remember !== false) rememberConverted(answered);
          } else forgetConverted(answered.map((s) => s.id));
        },
      }),
    label,
  );
  return result.status === "ok" ? result.value : undefined;
}
