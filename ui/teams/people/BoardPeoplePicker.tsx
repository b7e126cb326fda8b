// Giving a card to people: the board's people as chips, and the overlapping initials of a card's
// assignees in their space colours.
import { useQuery } from "@tanstack/react-query";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Board, Task } from "../../core/hub/records.ts";
import { Chip } from "../../core/kit/index.ts";
import { useCurrentSpace, useWorkspaceDetail } from "../../core/spaces/hooks.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { assigneeStack, peopleChips, peopleTexts, togglePerson } from "./rules.ts";

export function useBoardPeople(board: Pick<Board, "connection_id" | "id">, enabled = true) {
  const signedIn = useAuthStore((s) => s.user !== null);
  return useQuery({
    queryKey: queryKeys.boardPeople(board.connection_id, board.id),
    queryFn: () => getHub().boardPeople(String(board.connection_id), board.id),
    staleTime: 60_000,
    enabled: enabled && signedIn,
  });
}

/** The board's people to toggle on a card (or on every open step of a job); `change` gets the new ids. */
export function BoardPeoplePicker({
  board,
  chosen,
  change,
  disabled = false,
}: {
  board: Board;
  chosen: readonly string[];
  change: (ids: string[]) => void;
  disabled?: boolean;
}) {
  const people = useBoardPeople(board);
  const space = useCurrentSpace();
  const plainMember = space.kind === "team" && space.workspace.role === "member";
  if (people.isPending) return <span className="text-[12.5px] text-fg-3">{peopleTexts.loading}</span>;
  const chips = peopleChips(people.data ?? [], chosen, plainMember);
  if (chips.length === 0) return <span className="text-[12.5px] text-fg-3">{peopleTexts.nobody}</span>;
  return (
    <div className="flex flex-wrap gap-1.5" data-testid="board-people">
      {chips.map((chip) => (
        <Chip
          key={chip.id}
          active={chip.active}
          disabled={disabled || chip.disabled}
          title={chip.title}
          className="disabled:opacity-50"
          onClick={() => change(togglePerson(chosen, chip.id))}
        >
          {chip.label}
        </Chip>
      ))}
    </div>
  );
}

/** The space whose member colours a board's people take: the one it is shared into, else the current team space. */
function useColourSpace(board: Board): number | null {
  const space = useCurrentSpace();
  return board.shared?.workspace_id ?? (space.kind === "team" ? space.workspace.id : null);
}

export function AssigneeStack({ board, task }: { board: Board; task: Task }) {
  // A card nobody is on reads no space at all.
  return (task.assignees ?? []).length > 0 ? <Stack board={board} task={task} /> : null;
}

function Stack({ board, task }: { board: Board; task: Task }) {
  const members = useWorkspaceDetail(useColourSpace(board)).data?.members ?? [];
  const stack = assigneeStack(task.assignees ?? [], members);
  if (!stack) return null;
  return (
    <span className="inline-flex items-center" role="img" aria-label={stack.label} title={stack.label} data-testid="assignee-stack">
      {stack.shown.map((ring, i) => (
        <span
          key={ring.id}
          aria-hidden
          className="flex h-5 min-w-5 items-center justify-center rounded-full bg-surface px-1 text-[9.5px] font-semibold text-fg-2"
          style={{ boxShadow: `0 0 0 1.5px ${ring.colour ?? "var(--vt-line-strong)"}`, marginLeft: i === 0 ? 0 : -5, zIndex: 3 - i }}
        >
          {ring.initials}
        </span>
      ))}
      {stack.more > 0 && <span className="ml-1 text-[10.5px] text-fg-3">+{stack.more}</span>}
    </span>
  );
}
