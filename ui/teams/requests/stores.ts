// The queue builder's drafts (per board key) and the request marks on the board's cards; in memory.
import { create } from "zustand";
import { useEffect } from "react";
import type { Board, Task } from "../../core/hub/records.ts";
import { applyParentHeadings, isDoneColumn, isTempTask } from "../../boards/model/index.ts";
import { useWorkspaceDetail } from "../../core/spaces/hooks.ts";
import { memberColor } from "../../core/spaces/model.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useRequests } from "./hooks.ts";
import { addToDraft, requestMarks, type DraftTask, type RequestKind, type RequestMark } from "./model.ts";

export interface QueueBuilderDraft {
  open: boolean;
  to_user_id: number | null;
  tasks: DraftTask[];
  kind: RequestKind;
  note: string;
  hint: string | null;
  error: string | null;
}

export const emptyDraft = (): QueueBuilderDraft => ({ open: false, to_user_id: null, tasks: [], kind: "next", note: "", hint: null, error: null });

type DraftState = {
  drafts: Record<string, QueueBuilderDraft>;
  update: (boardKey: string, patch: Partial<QueueBuilderDraft>) => void;
  clear: (boardKey: string) => void;
};

export const useRequestDraftStore = create<DraftState>()((set) => ({
  drafts: {},
  update: (boardKey, patch) => set((s) => ({ drafts: { ...s.drafts, [boardKey]: { ...(s.drafts[boardKey] ?? emptyDraft()), ...patch } } })),
  clear: (boardKey) => set((s) => ({ drafts: { ...s.drafts, [boardKey]: emptyDraft() } })),
}));

const boardKeyOf = (board: Pick<Board, "connection_id" | "id">) => `${board.connection_id}:${board.id}`;

/** A card dropped on the builder (a heading parent gives its open subtasks instead). */
export function addTaskToRequestDraft(board: Board, task: Task, tasks: readonly Task[]): void {
  const key = boardKeyOf(board);
  const store = useRequestDraftStore.getState();
  const adding = applyParentHeadings(board, [task], tasks);
  let list = (store.drafts[key] ?? emptyDraft()).tasks;
  let hint: string | null = null;
  for (const t of adding) {
    const result = addToDraft(list, { board_id: t.board_id, task_id: t.id, title: t.title, done: isDoneColumn(board, t.column_id), temp: isTempTask(t) });
    if (result.ok) list = result.tasks;
    else hint = result.hint;
  }
  const before = (store.drafts[key] ?? emptyDraft()).tasks.length;
  // Anything added clears the hint and the error; nothing added shows why.
  store.update(key, list.length > before ? { open: true, tasks: list, hint: null, error: null } : { open: true, hint });
}

type MarkState = { marks: Record<string, RequestMark>; set: (marks: Record<string, RequestMark>) => void };

export const useRequestMarkStore = create<MarkState>()((set) => ({ marks: {}, set: (marks) => set({ marks }) }));

/** Board page: the request marks of a space's open requests, cleared when the page closes. */
export function useRequestMarks(workspaceId: number | null): void {
  const me = useAuthStore((s) => (s.user ? Number(s.user.id) : null));
  const sent = useRequests(workspaceId, "sent").data;
  const inbox = useRequests(workspaceId, "inbox").data;
  const members = useWorkspaceDetail(workspaceId).data?.members;
  useEffect(() => {
    const colourOf = (id: number) => {
      const member = members?.find((m) => m.user_id === id);
      return member ? memberColor(member) : memberColor({ user_id: id });
    };
    useRequestMarkStore.getState().set(requestMarks([...(sent ?? []), ...(inbox ?? [])], me, colourOf));
  }, [sent, inbox, members, me]);
  useEffect(() => () => useRequestMarkStore.getState().set({}), []);
}
