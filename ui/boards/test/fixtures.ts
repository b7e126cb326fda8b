// Small boards and cards for the boards tests.
import type { Board, Column, Task } from "../../core/hub/records.ts";

export const cols: Column[] = [
  { id: "todo", name: "To do", kind: "todo", color: null },
  { id: "doing", name: "Doing", kind: "doing", color: null },
  { id: "review", name: "Review", kind: "other", color: "#123456" },
  { id: "done", name: "Done", kind: "done", color: null },
];

export function board(over: Partial<Board> = {}): Board {
  return {
    connection_id: "1",
    id: "b1",
    name: "Client work",
    provider: "native",
    columns: cols,
    start_column: null,
    statuses_editable: true,
    order: "vantle",
    creatable: true,
    assignable: true,
    subtasks: true,
    comments: true,
    mentions: true,
    files: true,
    covers: false,
    parents_as_headings: false,
    hidden: false,
    shared: null,
    rhythm: null,
    link: null,
    time_only: false,
    job: null,
    url: null,
    ...over,
  };
}

export function task(id: string, over: Partial<Task> = {}): Task {
  return {
    id,
    connection_id: "1",
    board_id: "b1",
    column_id: "todo",
    parent_id: null,
    title: `Task ${id}`,
    labels: [],
    assignees: [],
    start_at: null,
    due_at: null,
    allotted_minutes: null,
    ...over,
  };
}
