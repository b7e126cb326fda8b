import { QueryClient } from "@tanstack/react-query";
import { parentOfTask } from "./reads";

describe("parentOfTask", () => {
  it("finds the parent in the first cached list of the task's board that holds the task", () => {
    const qc = new QueryClient();
    qc.setQueryData(
      ["tasks", "1", "other"],
      [
        { id: "s", parent_id: "p", title: "S" },
        { id: "p", title: "Wrong board" },
      ],
    );
    qc.setQueryData(
      ["tasks", "1", "b"],
      [
        { id: "s", parent_id: "p", title: "S" },
        { id: "p", parent_id: null, title: "Parent" },
      ],
    );
    qc.setQueryData(["tasks", "1", "c"], [{ id: "x", parent_id: "gone", title: "X" }]);
    expect(parentOfTask({ connection_id: "1", board_id: "b", task_id: "s" }, qc)).toEqual({ id: "p", title: "Parent" });
    expect(parentOfTask({ connection_id: "1", board_id: "c", task_id: "x" }, qc)).toBeNull();
    expect(parentOfTask({ connection_id: "1", board_id: "b", task_id: "missing" }, qc)).toBeNull();
  });
});
