// "Who’s on it" in the task tray of a native board whose cards can be given to people.
import type { Board, Task } from "../../core/hub/records.ts";
import { useBoardActions } from "../../boards/index.ts";
import { BoardPeoplePicker, useBoardPeople } from "./BoardPeoplePicker.tsx";

export const trayPeopleLabel = "Who’s on it";

export function TrayPeople({ board, task }: { board: Board; task: Task }) {
  const actions = useBoardActions(board);
  const people = useBoardPeople(board, board.provider === "native" && board.assignable);
  if (board.provider !== "native" || !board.assignable) return null;
  const chosen = (task.assignees ?? []).map((a) => String(a.id));
  const change = (ids: string[]) => {
    const list = people.data ?? [];
    const person = (id: string) => list.find((p) => String(p.id) === id) ?? task.assignees.find((a) => String(a.id) === id) ?? { id, name: "" };
    void actions.update(task, { assignees: ids.map((id) => ({ id: person(id).id, name: person(id).name })) });
  };
  return (
    <>
      <dt className="pt-1 text-fg-3">{trayPeopleLabel}</dt>
      <dd>
        <BoardPeoplePicker board={board} chosen={chosen} change={change} />
      </dd>
    </>
  );
}
