// One day of the Tracked tab: its entries by board, and the time converted that day.
import { useQueryClient } from "@tanstack/react-query";
import type { Board, Session } from "../../core/hub/records.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import { Button } from "../../core/kit/index.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { undoableIds } from "../model/ledger.ts";
import type { TreeNode } from "../model/tracked.ts";
import { useTrackedEntries } from "../queries.ts";
import { trackedTexts as T } from "../texts.ts";
import { ErrorLine, SkeletonRows } from "../screen/BillingTab.tsx";
import { trackedBusy, undoConvert, useTrackedWork } from "./bulk.ts";
import { TrackedBoardGroup } from "./TrackedBoardGroup.tsx";
import type { BoardDay, TrackedActions } from "./types.ts";

/** A day's entries by board, the largest worked time first, then by title. */
export function boardGroups(date: string, sessions: readonly Session[]): BoardDay[] {
  const groups = new Map<string, BoardDay>();
  for (const s of sessions) {
    const key = `${date}:${s.connection_id}:${s.board_id}`;
    let g = groups.get(key);
    if (!g) {
      g = { key, title: s.board_name ?? "", worked: 0, sessions: [] };
      groups.set(key, g);
    }
    g.worked += workedSeconds(s);
    g.sessions.push(s);
  }
  return [...groups.values()].sort((a, b) => b.worked - a.worked || a.title.localeCompare(b.title));
}

export function TrackedDay({
  day,
  zone,
  boards,
  converted,
  actions,
}: {
  day: TreeNode;
  zone: string;
  boards: readonly Board[] | undefined;
  converted: Record<string, number>;
  actions: TrackedActions;
}) {
  const qc = useQueryClient();
  const hasEntries = day.entries > 0;
  const entries = useTrackedEntries(hasEntries ? day.key : null, zone);
  const work = useTrackedWork();
  const undoable = undoableIds(converted, day.key, day.key, zone).length > 0;

  let list;
  if (hasEntries && entries.isPending) list = <SkeletonRows count={2} />;
  else if (hasEntries && entries.isError) list = <ErrorLine error={entries.error} retry={() => void entries.refetch()} />;
  else {
    const groups = boardGroups(day.key, entries.data ?? []);
    list =
      groups.length === 0 ? (
        <p className="py-1 text-[12.5px] text-fg-3">{T.nothingHere}</p>
      ) : (
        groups.map((g) => <TrackedBoardGroup key={g.key} group={g} zone={zone} boards={boards} actions={actions} />)
      );
  }

  return (
    <div className="flex flex-col gap-2">
      {list}
      {day.unbilled >= 60 && (
        <div className="flex flex-wrap items-center gap-2 rounded-xl bg-raised px-3 py-2 text-[12.5px] text-fg-2">
          <span className="flex-1">
            {hasEntries ? T.also : ""}
            {formatDuration(day.unbilled)}
            {T.waitingUnderBilling}
          </span>
          <Button size="sm" variant="ghost" onClick={actions.openBilling}>
            {T.openBilling}
          </Button>
          {undoable && (
            <Button size="sm" variant="ghost" disabled={trackedBusy(work)} onClick={() => void undoConvert(qc, day.key, day.key, day.key, T.thisDay, zone)}>
              {work.undoing === day.key ? "Moving back…" : T.undoConvert}
            </Button>
          )}
        </div>
      )}
    </div>
  );
}
