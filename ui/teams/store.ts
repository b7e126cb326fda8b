// The teams' state in this window: an inbox's conversations being lined up for the queue, and the
// queue card offered "After my break".
import { create } from "zustand";
import { clearsWithAccount } from "../core/stores/areaStore.ts";

/** An inbox column's conversations being asked whose turn it is; hidden once the user leaves the dialog. */
export interface LiningUp {
  board_name: string;
  total: number;
  checked: number;
  waiting: number;
  hidden: boolean;
  adding: boolean;
}

/** The queue's next card, chosen to start when the break of the card it came from ends. */
export type UpNextOffer = { kind: "queue"; title: string; from: { connection_id: string | number; board_id: string; task_id: string } | null };

export interface TeamsFields {
  liningUp: LiningUp | null;
  upNext: UpNextOffer | null;
}

export interface TeamsState extends TeamsFields {
  setLiningUp: (value: LiningUp | null) => void;
  setUpNext: (value: UpNextOffer | null) => void;
}

const initial = (): TeamsFields => ({ liningUp: null, upNext: null });

export const useTeamsStore = create<TeamsState>()((set) => ({
  ...initial(),
  setLiningUp: (liningUp) => set({ liningUp }),
  setUpNext: (upNext) => set({ upNext }),
}));

clearsWithAccount(useTeamsStore, initial);
