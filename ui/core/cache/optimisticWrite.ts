// The write runner: patch the cached copies, send the write through the gate, keep the answer or put
// the copies back and say what went wrong in a toast that offers "Retry". It never throws.
import type { QueryClient, QueryKey } from "@tanstack/react-query";
import { errorText } from "../hub/errorText";
import { showToast } from "../toast/store";
import { applyCachePatch, holdCachePatches, reapplyHeldPatches, type CachePatch } from "./patches";
import { withRetry } from "./retry";
import { isWriteInFlight, markWriteKey, unmarkWriteKey } from "./writeKeys";

export interface WriteSpec<T> {
  key: string;
  qc: QueryClient;
  patches?: CachePatch[];
  /** false: run even while the key is in flight. */
  lock?: boolean;
  label?: string | null;
  run: () => Promise<T>;
  onSuccess?: (value: T) => void;
  onError?: (error: unknown) => void;
  /** Default: each patch's key. */
  invalidate?: Array<{ queryKey: QueryKey; exact?: boolean }>;
  /** false: no toast; a text: the toast's prefix; a function: the whole toast text. */
  failure?: false | string | ((error: unknown) => string);
  /** false: the toast offers no "Retry". */
  retry?: boolean;
}

export type WriteResult<T> = { status: "skipped" } | { status: "ok"; value: T } | { status: "failed"; error: unknown };

export const RETRY_LABEL = "Retry";

export function failureText(failure: WriteSpec<unknown>["failure"], error: unknown): string {
  if (typeof failure === "function") return failure(error);
  if (typeof failure === "string") return `${failure}: ${errorText(error)}`;
  return errorText(error);
}

interface Snapshot {
  key: QueryKey;
  data: unknown;
}

function snapshot(qc: QueryClient, patches: readonly CachePatch[]): Snapshot[] {
  const seen = new Map<string, Snapshot>();
  for (const patch of patches) {
    for (const query of qc.getQueryCache().findAll({ queryKey: patch.queryKey, exact: patch.exact ?? false })) {
      if (!seen.has(query.queryHash)) seen.set(query.queryHash, { key: query.queryKey, data: query.state.data });
    }
  }
  return [...seen.values()];
}

function restore(qc: QueryClient, snapshots: readonly Snapshot[]): void {
  for (const { key, data } of snapshots) {
    try {
      if (data === undefined) void qc.resetQueries({ queryKey: key, exact: true });
      else qc.setQueryData(key, data);
      reapplyHeldPatches(qc, key);
    } catch {
      // Keep restoring the others; the invalidation below brings the hub's copy back anyway.
    }
  }
}

export async function optimisticWrite<T>(write: WriteSpec<T>): Promise<WriteResult<T>> {
  if (write.lock !== false && isWriteInFlight(write.key)) return { status: "skipped" };
  markWriteKey(write.key, write.label ?? null);
  const patches = write.patches ?? [];
  const qc = write.qc;
  let result: WriteResult<T>;
  try {
    let release: () => void = () => {};
    let snapshots: Snapshot[] = [];
    try {
      await Promise.all(patches.map((p) => qc.cancelQueries({ queryKey: p.queryKey, exact: p.exact ?? false })));
      snapshots = snapshot(qc, patches);
      try {
        for (const patch of patches) applyCachePatch(qc, patch);
        release = holdCachePatches(qc, patches);
        const value = await withRetry(write.run);
        result = { status: "ok", value };
      } catch (error) {
        release();
        restore(qc, snapshots);
        result = { status: "failed", error };
      }
      if (result.status === "ok") {
        try {
          write.onSuccess?.(result.value);
        } catch (error) {
          // The hub has the change; the refresh below shows it whatever the follow-up did.
          console.error(error);
        }
      }
    } finally {
      release();
    }

    const invalidate = write.invalidate ?? patches.map((p) => ({ queryKey: p.queryKey, exact: p.exact ?? false }));
    for (const target of invalidate) void qc.invalidateQueries({ queryKey: target.queryKey, exact: target.exact ?? false });

    if (result.status === "failed") {
      const { error } = result;
      try {
        write.onError?.(error);
      } catch (hookError) {
        console.error(hookError);
      }
      if (write.failure !== false) {
        const action = write.retry === false ? undefined : { label: RETRY_LABEL, run: () => void optimisticWrite(write) };
        showToast("error", failureText(write.failure, error), action);
      }
    }
  } catch (error) {
    result = { status: "failed", error };
  } finally {
    unmarkWriteKey(write.key);
  }
  return result;
}
