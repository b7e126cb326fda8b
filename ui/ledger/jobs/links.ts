// What the job summary shows of other areas: the board's people, to give the steps not done yet to.
// The area that knows a board's people fills it as it loads, so this folder never imports it; while it
// is empty, the summary shows no "Who’s on the job".
import type { Board, Person } from "../../core/hub/records.ts";
import { linkSet, slotSet } from "../../core/links/index.ts";

export interface JobSlotProps {
  /** The board's people as chips to toggle; `change` gets the chosen people's ids as text. */
  peoplePicker: { board: Board; chosen: readonly string[]; change: (ids: string[]) => void; disabled?: boolean };
}

export const jobSlots = slotSet<JobSlotProps>();

export interface JobLinks {
  /** The board's people as the hub lists them, read while `enabled`. */
  useBoardPeople: (board: Board, enabled: boolean) => { data?: readonly Pick<Person, "id">[] | undefined };
}

/** Filled at load, before a summary first shows. */
export const jobLinks = linkSet<JobLinks>({
  useBoardPeople: () => ({ data: undefined }),
});
