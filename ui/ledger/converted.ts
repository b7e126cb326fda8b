// The sessions this account converted to money, remembered on this machine so that "Undo convert"
// can offer to move them back until they are billed: "vantle.converted" {ids: id → started_at}.
import { useEffect } from "react";
import { create } from "zustand";
import type { Session } from "../core/hub/records.ts";
import { PerAccountStorage } from "../core/stores/perAccountStorage.ts";

export const CONVERTED_RECORD = "vantle.converted";

type ConvertedState = { ids: Record<string, number> };

const storage = PerAccountStorage<ConvertedState>("all");

/** What the record holds for the signed-in account. */
export function readConverted(): Record<string, number> {
  const value = storage.getItem(CONVERTED_RECORD) as { state?: Partial<ConvertedState> } | null;
  const ids = value?.state?.ids;
  return ids && typeof ids === "object" ? { ...ids } : {};
}

/** The converted ids as this window last read or wrote them. */
export const useConvertedStore = create<ConvertedState>()(() => ({ ids: {} }));

function write(ids: Record<string, number>): void {
  void storage.setItem(CONVERTED_RECORD, { state: { ids }, version: 0 });
  useConvertedStore.setState({ ids });
}

export function rememberConverted(sessions: readonly Pick<Session, "id" | "started_at">[]): void {
  if (sessions.length === 0) return;
  const ids = readConverted();
  for (const s of sessions) ids[String(s.id)] = s.started_at;
  write(ids);
}

export function forgetConverted(ids: readonly number[]): void {
  const stored = readConverted();
  let changed = false;
  for (const id of ids) {
    if (String(id) in stored) {
      delete stored[String(id)];
      changed = true;
    }
  }
  if (changed) write(stored);
  else useConvertedStore.setState({ ids: stored });
}

/** The remembered ids, read again when the screen mounts and when another window writes them. */
export function useConvertedIds(): Record<string, number> {
  useEffect(() => {
    useConvertedStore.setState({ ids: readConverted() });
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key.startsWith(CONVERTED_RECORD)) useConvertedStore.setState({ ids: readConverted() });
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);
  return useConvertedStore((s) => s.ids);
}
