// The queue builder: a member dropped by id (anything else ignored), cards added with their hints,
// a heading parent's open subtasks in its place.
import type { Board, Task } from "../../core/hub/records.ts";
import { droppedMember } from "./SharedBoardBar.tsx";
import { addTaskToRequestDraft, emptyDraft, useRequestDraftStore } from "./stores.ts";

const board = {
  connection_id: "1",
  id: "site",
  name: "Website",
  columns: [
    { id: "todo", name: "To do", kind: "todo", color: null },
    { id: "done", name: "Done", kind: "done", color: null },
  ],
  parents_as_headings: true,
} as Board;
const task = (id: string, extra: Partial<Task> = {}) =>
  ({ id, connection_id: "1", board_id: "site", column_id: "todo", parent_id: null, title: `Task ${id}`, ...extra }) as Task;
const draft = () => useRequestDraftStore.getState().drafts["1:site"] ?? emptyDraft();

beforeEach(() => useRequestDraftStore.setState({ drafts: {} }));

describe("a dropped member", () => {
  it.each([
    ["12", 12],
    [" 12 ", 12],
    ["13", null],
    ["", null],
    [null, null],
    ["12; DROP", null],
    ["-12", null],
    ["1e1", null],
  ])("%j gives %s", (data, id) => {
    expect(droppedMember(data, [11, 12])).toBe(id);
  });
});

describe("adding cards to the builder", () => {
  it("opens the draft and appends, then hints at a repeat without adding it", () => {
    addTaskToRequestDraft(board, task("a"), []);
    expect(draft()).toMatchObject({ open: true, tasks: [{ board_id: "site", task_id: "a", title: "Task a" }], hint: null });
    addTaskToRequestDraft(board, task("a"), []);
    expect(draft().tasks).toHaveLength(1);
    expect(draft().hint).toBe("That task is already in the queue.");
  });

  it("only hints for a done card", () => {
    addTaskToRequestDraft(board, task("d", { column_id: "done" }), []);
    expect(draft()).toMatchObject({ open: true, tasks: [], hint: "That task is already done." });
  });

  it("adds a heading parent's open subtasks instead of it", () => {
    const list = [task("p"), task("p1", { parent_id: "p" }), task("p2", { parent_id: "p", column_id: "done" }), task("p3", { parent_id: "p" })];
    addTaskToRequestDraft(board, list[0], list);
    expect(draft().tasks.map((t) => t.task_id)).toEqual(["p1", "p3"]);
  });
});
