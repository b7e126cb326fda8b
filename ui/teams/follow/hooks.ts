// The main window's polling of followed boards: one task-list query per followed board, every
// minute, in the background too. What arrives is processed by the cache watcher of the operations.
import { useQueries } from "@tanstack/react-query";
import { useEffect } from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { useBoards } from "../../core/cache/hooks.ts";
import { getHub } from "../../core/hub/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { followDeps, watchFollowedLists } from "./operations.ts";

export const followPollMs = 60_000;

export function useFollowedTasks(): void {
  const follows = useUiStore((s) => s.queueFollows);
  const boards = useBoards().data ?? [];
  // A follow whose board is not (or no longer) listed is kept, and waits.
  const keys = [...new Set(follows.map((f) => `${f.connection_id}:${f.board_id}`))];
  const known = boards.filter((b) => keys.includes(`${b.connection_id}:${b.id}`));
  useQueries(
    {
      queries: known.map((b) => ({
        queryKey: queryKeys.tasks(b.connection_id, b.id),
        queryFn: () => getHub().tasks(String(b.connection_id), b.id),
        refetchInterval: followPollMs,
        refetchIntervalInBackground: true,
      })),
    },
    followDeps().qc,
  );
  useEffect(() => watchFollowedLists(), []);
}
