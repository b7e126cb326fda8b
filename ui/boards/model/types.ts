// The board records as the page reads them. The hub's records module holds the shapes; this module
// names them for the boards folder and adds the few of its own.
export type { Board, Column, ColumnKind, FailedWrite, SyncState, Task } from "../../core/hub/records.ts";
export type { BoardSort, BoardSortBy } from "../../core/stores/uiStore.ts";
export type { CardRef } from "../../core/model/boards/keys.ts";

/** What `finished` in the boards' store holds after the running session's task was completed. */
export interface FinishedTask {
  connection_id: string;
  board_id: string;
  board_name: string;
  task_id: string;
  title: string;
  from_shared: boolean;
  next: { id: string; title: string }[];
}
