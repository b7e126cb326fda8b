// The timer's state in this window: the receipt a stop hands on, shown until it is filed; the session a
// step moved on to (its ring slides in); whether the switch-task dialog was asked for.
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
  steppedTo: number | string | null;
  switching: boolean;
}

export interface SessionsState extends SessionsFields {
  setReceipt: (receipt: ReceiptState | null) => void;
  setSteppedTo: (id: number | string | null) => void;
  setSwitching: (switching: boolean) => void;
}

const initial = (): SessionsFields => ({ receipt: null, steppedTo: null, switching: false });

export const useSessionsStore = create<SessionsState>()((set) => ({
  ...initial(),
  setReceipt: (receipt) => set({ receipt }),
  setSteppedTo: (steppedTo) => set({ steppedTo }),
  setSwitching: (switching) => set({ switching }),
}));

clearsWithAccount(useSessionsStore, initial);
