// The Ledger's state in this window: the entry open in the edit dialog, the board whose billing link
// another screen asked to edit, and a request to bring the presets list into view.
import { create } from "zustand";
import type { Session } from "../core/hub/records.ts";
import { clearsWithAccount } from "../core/stores/areaStore.ts";

export interface LedgerFields {
  editingEntry: Session | null;
  /** The key of the board whose billing link Settings should open for editing. */
  linkTarget: string | null;
  /** Settings → Presets should scroll its list into view once. */
  presetsTarget: boolean;
}

export interface LedgerState extends LedgerFields {
  setEditingEntry: (entry: Session | null) => void;
  setLinkTarget: (boardKey: string | null) => void;
  setPresetsTarget: (value: boolean) => void;
}

const initial = (): LedgerFields => ({ editingEntry: null, linkTarget: null, presetsTarget: false });

export const useLedgerStore = create<LedgerState>()((set) => ({
  ...initial(),
  setEditingEntry: (editingEntry) => set({ editingEntry }),
  setLinkTarget: (linkTarget) => set({ linkTarget }),
  setPresetsTarget: (presetsTarget) => set({ presetsTarget }),
}));

clearsWithAccount(useLedgerStore, initial);
