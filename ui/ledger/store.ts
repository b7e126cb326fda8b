// The Ledger's state in this window: the entry open in the edit dialog.
import { create } from "zustand";
import type { Session } from "../core/hub/records.ts";
import { clearsWithAccount } from "../core/stores/areaStore.ts";

export interface LedgerFields {
  editingEntry: Session | null;
}

export interface LedgerState extends LedgerFields {
  setEditingEntry: (entry: Session | null) => void;
}

const initial = (): LedgerFields => ({ editingEntry: null });

export const useLedgerStore = create<LedgerState>()((set) => ({
  ...initial(),
  setEditingEntry: (editingEntry) => set({ editingEntry }),
}));

clearsWithAccount(useLedgerStore, initial);
