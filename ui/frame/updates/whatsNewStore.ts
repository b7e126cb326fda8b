// The newest release note the user has been shown, kept as "vantle.whatsNew" {state: {seen}, version}.
// A missing or broken record counts as never seen (the first run).
import { create } from "zustand";
import { browserStorage, readRecord, writeRecord, type StorageSource } from "../../core/stores/localRecords.ts";
import { nextSeen } from "./model/notes.ts";

export const WHATS_NEW_RECORD = "vantle.whatsNew";

interface WhatsNewState {
  seen: string | null;
  /** Moves `seen` forward to `newest`; never back. */
  markSeen: (newest: string) => void;
}

let source: StorageSource = browserStorage;

function readSeen(): string | null {
  const seen = readRecord(source, WHATS_NEW_RECORD)?.state.seen;
  return typeof seen === "string" ? seen : null;
}

export const useWhatsNewStore = create<WhatsNewState>()((set, get) => ({
  seen: readSeen(),
  markSeen: (newest) => {
    const seen = nextSeen(get().seen, newest);
    if (seen === get().seen) return;
    writeRecord(source, WHATS_NEW_RECORD, { state: { seen }, version: 0 });
    set({ seen });
  },
}));

/** Reads the record again (tests, another storage). */
export function reloadWhatsNew(from: StorageSource = source): void {
  source = from;
  useWhatsNewStore.setState({ seen: readSeen() });
}
