// Comments, mentionable people and conversations in the shared cache.
import { useQuery } from "@tanstack/react-query";
import { queryClient } from "../../core/cache/queryClient.ts";
import type { Board, Comment, Person, Task, Thread } from "../../core/hub/records.ts";
import { getHub } from "../../core/hub/session.ts";
import { pollInterval } from "../../core/cache/hooks.ts";
import { useLiveUpdatesWorking } from "../../core/stores/liveStatusStore.ts";

type Id = string | number;
export const commentsKey = (connection: Id, board: Id, task: Id) => ["comments", String(connection), String(board), String(task)] as const;
export const mentionableKey = (connection: Id, board: Id) => ["mentionable", String(connection), String(board)] as const;
export const threadKey = (connection: Id, board: Id, task: Id) => ["thread", String(connection), String(board), String(task)] as const;

/** The board's cached lists no longer mark this task as having unread comments. */
export function clearUnread(task: Pick<Task, "connection_id" | "board_id" | "id">): void {
  queryClient.setQueriesData<Task[]>(
    {
      predicate: (q) => {
        const [family, connection, board] = q.queryKey as unknown[];
        return family === "tasks" && String(connection) === String(task.connection_id) && board === task.board_id;
      },
    },
    (list) => (Array.isArray(list) ? list.map((t) => (String(t.id) === String(task.id) && t.comments_unread ? { ...t, comments_unread: false } : t)) : list),
  );
}

export function useComments(task: Pick<Task, "connection_id" | "board_id" | "id">, enabled: boolean) {
  const live = useLiveUpdatesWorking();
  return useQuery({
    queryKey: commentsKey(task.connection_id, task.board_id, task.id),
    queryFn: async (): Promise<Comment[]> => {
      const list = await getHub().comments(String(task.connection_id), task.board_id, task.id);
      clearUnread(task);
      return list;
    },
    enabled,
    staleTime: 15_000,
    refetchInterval: pollInterval(30_000, live),
  });
}

export function useMentionable(board: Pick<Board, "connection_id" | "id" | "mentions">) {
  return useQuery({
    queryKey: mentionableKey(board.connection_id, board.id),
    queryFn: (): Promise<Person[]> => getHub().mentionable(String(board.connection_id), board.id),
    enabled: !!board.mentions,
    staleTime: 5 * 60_000,
  });
}

export function useThread(task: Pick<Task, "connection_id" | "board_id" | "id">, enabled: boolean) {
  return useQuery({
    queryKey: threadKey(task.connection_id, task.board_id, task.id),
    queryFn: (): Promise<Thread | null> => getHub().thread(String(task.connection_id), task.board_id, task.id),
    enabled,
    staleTime: 30_000,
  });
}
