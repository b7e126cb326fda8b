// What queues and requests put on the board page: a column's queue button, the list's "Queue all",
// a card's queue and request buttons and marks, the queue builder above a shared board, and the
// page links for "Add to queue" and the tray's unsaved text.
import { ListPlus, UserPlus } from "lucide-react";
import { queryKeys } from "../core/cache/queryKeys.ts";
import { queryClient } from "../core/cache/queryClient.ts";
import type { Board, Task } from "../core/hub/records.ts";
import { IconButton } from "../core/kit/index.ts";
import { useCanManageRequests, useWorkspaceDetail } from "../core/spaces/hooks.ts";
import { useAuthStore } from "../core/stores/authStore.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { useTeamsStore } from "./store.ts";
import { isDoneColumn, isTempTask } from "../boards/model/index.ts";
import { boardPageLinks, pageTexts, boardSlots } from "../boards/index.ts";
import {
  addTaskToQueue,
  queueColumn,
  queueLimit,
  queueWholeBoard,
  removeFromQueue,
  setDraftField,
  useCardQueueMarks,
  useMyQueue,
  useQueueMarksFeed,
} from "./queue/index.ts";
import { addTaskToRequestDraft, emptyDraft, QUEUE_DROP_ID, QueueMark, SharedBoardBar, useRequestDraftStore, useRequestMarks } from "./requests/index.ts";

const sharedSpace = (board: Board): number | null => board.shared?.workspace_id ?? null;
const boardKey = (board: Board) => `${board.connection_id}:${board.id}`;
const cachedTasks = (board: Pick<Board, "connection_id" | "id">) => queryClient.getQueryData<Task[]>(queryKeys.tasks(board.connection_id, board.id)) ?? [];

export const boardSlotTexts = {
  askSomeone: "Ask someone to pick this up",
  addToDraft: "Add to the queue you are making",
  startQueueHere: "Start a queue from here",
  addToYourQueue: "Add to your queue",
  numberIn: (i: number) => `Number ${i} in your queue. Click to take it off.`,
  numberOfFull: (i: number) => `Number ${i} of ${queueLimit}: your queue is full. Click to take it off.`,
  full: `Your queue is full (${queueLimit} of ${queueLimit}). Click to open it and make room.`,
  queueAll: (n: number) => `Queue all ${n}`,
  queueThis: "Queue this",
} as const;

function ColumnQueueButton({ board, column, cards }: { board: Board; column: { id: string; name: string; kind: string }; cards: Task[] }) {
  const open = cards.filter((t) => !isTempTask(t));
  if (column.kind === "done" || open.length === 0) return null;
  const label = pageTexts.queueColumn(open.length, column.name);
  return (
    <IconButton
      label={label}
      title={label}
      onClick={(e) => {
        e.stopPropagation();
        void queueColumn(board, column.id);
      }}
    >
      <ListPlus size={14} aria-hidden />
    </IconButton>
  );
}

function ListQueueButton({ board, tasks }: { board: Board; tasks: Task[] }) {
  const open = tasks.filter((t) => !isTempTask(t) && !isDoneColumn(board, t.column_id));
  if (open.length === 0) return null;
  return (
    <button type="button" className="text-[12.5px] text-fg-2 hover:text-fg" onClick={() => void queueWholeBoard(board, tasks)}>
      {open.length === 1 ? boardSlotTexts.queueThis : boardSlotTexts.queueAll(open.length)}
    </button>
  );
}

function CardQueueButton({ board, task }: { board: Board; task: Task }) {
  const queue = useMyQueue().data ?? [];
  if (isTempTask(task)) return null;
  const at = queue.findIndex((c) => String(c.connection_id) === String(task.connection_id) && c.board_id === task.board_id && c.task_id === task.id);
  const full = queue.length >= queueLimit;
  const label =
    at >= 0
      ? full
        ? boardSlotTexts.numberOfFull(at + 1)
        : boardSlotTexts.numberIn(at + 1)
      : full
        ? boardSlotTexts.full
        : queue.length === 0
          ? boardSlotTexts.startQueueHere
          : boardSlotTexts.addToYourQueue;
  const act = () => {
    if (at >= 0) void removeFromQueue({ connection_id: task.connection_id, board_id: task.board_id, task_id: task.id });
    else if (full) useUiStore.getState().setQueueWindow("mine");
    else void addTaskToQueue(board, task);
  };
  return (
    <IconButton
      label={label}
      title={label}
      className="h-6 w-6"
      onClick={(e) => {
        e.stopPropagation();
        act();
      }}
      data-testid="card-queue-button"
    >
      {at >= 0 ? <span className="tnum text-[11px]">{at + 1}</span> : <ListPlus size={14} aria-hidden />}
    </IconButton>
  );
}

function CardRequestButton({ board, task }: { board: Board; task: Task }) {
  const workspaceId = sharedSpace(board);
  const mayAsk = useCanManageRequests(workspaceId);
  const members = useWorkspaceDetail(workspaceId).data?.members ?? [];
  const me = useAuthStore((s) => (s.user ? Number(s.user.id) : null));
  const draftOpen = useRequestDraftStore((s) => (s.drafts[boardKey(board)] ?? emptyDraft()).open);
  if (workspaceId === null || !mayAsk || isTempTask(task) || !members.some((m) => m.user_id !== me)) return null;
  const label = draftOpen ? boardSlotTexts.addToDraft : boardSlotTexts.askSomeone;
  return (
    <IconButton
      label={label}
      title={label}
      className="h-6 w-6"
      onClick={(e) => {
        e.stopPropagation();
        if (draftOpen) addTaskToRequestDraft(board, task, cachedTasks(board));
        else useTeamsStore.getState().draftRequest({ workspace_id: workspaceId, board_id: board.id, task_id: task.id });
      }}
    >
      <UserPlus size={14} aria-hidden />
    </IconButton>
  );
}

function CardMarks({ board, task }: { board: Board; task: Task }) {
  const mine = useCardQueueMarks({ connection_id: task.connection_id, board_id: task.board_id, task_id: task.id });
  return (
    <>
      {sharedSpace(board) !== null && <QueueMark boardId={task.board_id} taskId={task.id} />}
      {mine?.marks.map((m) => (
        <span
          key={m.key}
          title={m.name}
          aria-label={m.name}
          data-testid="queue-dot"
          className={`inline-block h-2 w-2 rounded-full ${mine.glow === m.key ? "animate-pulse" : ""}`}
          style={{ background: m.colour }}
        />
      ))}
    </>
  );
}

/** Works out the queue marks once for all of the board's cards. */
function QueueMarksFeed() {
  useQueueMarksFeed();
  return null;
}

function SharedBoardHeader({ board }: { board: Board }) {
  const workspaceId = sharedSpace(board);
  useRequestMarks(workspaceId);
  const mayAsk = useCanManageRequests(workspaceId);
  if (workspaceId === null || !mayAsk) return null;
  return <SharedBoardBar board={board} workspaceId={workspaceId} />;
}

export function installBoardSlots(): void {
  boardSlots.fill("columnHeader", ColumnQueueButton);
  boardSlots.fill("listHeader", ListQueueButton);
  boardSlots.fill("cardButtons", CardRequestButton);
  boardSlots.fill("cardButtons", CardQueueButton);
  boardSlots.fill("cardTop", CardMarks);
  boardSlots.fill("boardHeader", QueueMarksFeed);
  boardSlots.fill("boardHeader", SharedBoardHeader);
  boardPageLinks.set({
    addToQueue: async (board, tasks) => {
      for (const task of tasks) await addTaskToQueue(board, task);
    },
    // A card dropped on the queue builder joins the request (a heading brings its open subtasks).
    requestDrop: { target: QUEUE_DROP_ID, take: (board, task, all) => addTaskToRequestDraft(board, task, all) },
    // The tray hands each unsaved field with its own save to the queue's registry.
    setDraftField: (task, field, entry) => setDraftField(task, field, entry),
  });
}
