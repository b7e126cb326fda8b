// The board records as the page reads them. The hub's records module holds the shapes; this module
// names them for the boards folder and adds the few of its own.
export type { Board, Column, ColumnKind, FailedWrite, SyncState, Task } from "../../core/hub/records.ts";
export type { BoardSort, BoardSortBy } from "../../core/stores/uiStore.ts";

/** A card named by its three ids; keys are built from it, never taken apart. */
export interface CardRef {
  connection_id: string | number;
  board_id: string;
  task_id: string;
}

/** What `finished` in the UI store holds after the running session's task was completed. */
export interface FinishedTask {
  connection_id: string;
  board_id: string;
  board_name: string;
  task_id: string;
  title: string;
  from_shared: boolean;
  next: { id: string; title: string }[];
}
