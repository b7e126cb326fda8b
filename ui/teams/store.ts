// The teams' state in this window: an inbox's conversations being lined up for the queue, the queue
// card offered "After my break", the arrivals a full queue holds back, the request being drafted and
// the teammate whose week the Team screen should open.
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

/** A task request being written: to a teammate about a card, or to a chosen person (`to_user_id`). */
export interface RequestDraft {
  workspace_id: number;
  board_id: string;
  task_id: string;
  to_user_id?: number;
}

export interface TeamsFields {
  liningUp: LiningUp | null;
  upNext: UpNextOffer | null;
  /** Card keys a full queue holds back, by followed column. */
  myQueueHeld: Record<string, string[]>;
  requestDraft: RequestDraft | null;
  weekMember: number | null;
}

export interface TeamsState extends TeamsFields {
  setLiningUp: (value: LiningUp | null) => void;
  setUpNext: (value: UpNextOffer | null) => void;
  setMyQueueHeld: (columnKey: string, ids: string[]) => void;
  draftRequest: (value: RequestDraft | null) => void;
  setWeekMember: (userId: number | null) => void;
}

const initial = (): TeamsFields => ({ liningUp: null, upNext: null, myQueueHeld: {}, requestDraft: null, weekMember: null });

export const useTeamsStore = create<TeamsState>()((set) => ({
  ...initial(),
  setLiningUp: (liningUp) => set({ liningUp }),
  setUpNext: (upNext) => set({ upNext }),
  setMyQueueHeld: (columnKey, ids) =>
    set((s) => {
      const old = s.myQueueHeld[columnKey];
      if (ids.length === 0) {
        if (old === undefined) return s;
        const { [columnKey]: _gone, ...rest } = s.myQueueHeld;
        return { myQueueHeld: rest };
      }
      if (old && old.length === ids.length && old.every((id, i) => id === ids[i])) return s;
      return { myQueueHeld: { ...s.myQueueHeld, [columnKey]: ids } };
    }),
  draftRequest: (requestDraft) => set({ requestDraft }),
  setWeekMember: (weekMember) => set({ weekMember }),
}));

clearsWithAccount(useTeamsStore, initial);
