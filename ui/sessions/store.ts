// The timer's state in this window: the receipt a stop hands on, shown until it is filed.
import { create } from "zustand";
import type { Session } from "../core/hub/records.ts";
import { clearsWithAccount } from "../core/stores/areaStore.ts";

/** The receipt of a stopped session (and of its run), pending until the hub's record replaces it. */
export interface ReceiptState {
  session: Session;
  run?: Session[];
  pending: boolean;
}

export interface SessionsFields {
  receipt: ReceiptState | null;
}

export interface SessionsState extends SessionsFields {
  setReceipt: (receipt: ReceiptState | null) => void;
}

const initial = (): SessionsFields => ({ receipt: null });

export const useSessionsStore = create<SessionsState>()((set) => ({
  ...initial(),
  setReceipt: (receipt) => set({ receipt }),
}));

clearsWithAccount(useSessionsStore, initial);
