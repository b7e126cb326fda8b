// The Tracked tab: time kept for the record as years, months, weeks and days, each day by board and
// card, with converting to money and undoing a conversion.
import { useQueryClient } from "@tanstack/react-query";
import { ChevronDown, ChevronRight } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useBoards, useTimeZone } from "../../core/cache/hooks.ts";
import type { Board } from "../../core/hub/records.ts";
import { Button, EmptyState, Spinner, Surface, classNames } from "../../core/kit/index.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { useConvertedIds } from "../converted.ts";
import { canConvertOnBoard } from "../model/billing.ts";
import { undoableIds, zonedDate } from "../model/ledger.ts";
import { buildTrackedTree, mergeRollups, pathKeys, type TreeNode } from "../model/tracked.ts";
import { useTrackedRollup, useUnbilledRollup } from "../queries.ts";
import { trackedTexts as T } from "../texts.ts";
import { ErrorLine, SkeletonRows } from "../screen/BillingTab.tsx";
import { convertWeek, resetTrackedWork, trackedBusy, undoConvert, useTrackedWork } from "./bulk.ts";
import { TrackedDay } from "./TrackedDay.tsx";
import type { TrackedActions } from "./types.ts";

/** Whether time on one of the boards (keys "<connection>:<board>") may become money. */
export function anyConvertibleBoard(keys: Iterable<string>, boards: readonly Board[] | undefined): boolean {
  for (const key of keys) {
    const board = boards?.find((b) => `${b.connection_id}:${b.id}` === key);
    if (canConvertOnBoard(board)) return true;
  }
  return false;
}

export function TrackedTree({ actions, now }: { actions: TrackedActions; now?: number }) {
  const zone = useTimeZone();
  const tracked = useTrackedRollup(zone);
  const unbilled = useUnbilledRollup(zone);
  const converted = useConvertedIds();
  const boards = useBoards().data;
  const today = zonedDate(now ?? Date.now(), zone);
  const [open, setOpen] = useState<Set<string>>(() => new Set(pathKeys(today)));
  useEffect(() => resetTrackedWork, []);

  const days = useMemo(() => mergeRollups(tracked.data, unbilled.data), [tracked.data, unbilled.data]);
  const tree = useMemo(() => buildTrackedTree(days), [days]);
  const todayFigures = days.find((d) => d.date === today && d.entries > 0);
  const todayWeek = pathKeys(today)[2];

  const toggle = (key: string) =>
    setOpen((old) => {
      const next = new Set(old);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  let body;
  if (tracked.isPending) body = <SkeletonRows count={3} />;
  else if (tracked.isError) body = <ErrorLine error={tracked.error} retry={() => void tracked.refetch()} />;
  else if (days.length === 0) body = <EmptyState title={T.emptyTitle} body={T.emptyBody} />;
  else {
    body = (
      <>
        {!days.some((d) => d.date === today) && <p className="text-[12.5px] text-fg-3">{T.nothingToday}</p>}
        <Surface className="py-1">
          <ul role="tree" aria-label={T.title}>
            {tree.map((node) => (
              <TreeRow
                key={node.key}
                node={node}
                depth={0}
                open={open}
                toggle={toggle}
                today={today}
                todayWeek={todayWeek}
                zone={zone}
                boards={boards}
                converted={converted}
                actions={actions}
              />
            ))}
          </ul>
        </Surface>
      </>
    );
  }

  return (
    <section className="flex flex-col gap-3 pb-16" aria-label={T.title}>
      <div className="flex items-center justify-between">
        <span className="text-[11px] font-medium tracking-[0.08em] text-fg-3 uppercase">{T.title}</span>
        {todayFigures && <span className="tnum text-[12.5px] text-fg-2">{T.todayFigures(formatDuration(todayFigures.worked), todayFigures.entries)}</span>}
      </div>
      {body}
    </section>
  );
}

interface RowProps {
  node: TreeNode;
  depth: number;
  open: Set<string>;
  toggle: (key: string) => void;
  today: string;
  todayWeek: string | undefined;
  zone: string;
  boards: readonly Board[] | undefined;
  converted: Record<string, number>;
  actions: TrackedActions;
}

function TreeRow(props: RowProps) {
  const { node, depth, open, toggle, today, todayWeek, zone, boards, converted, actions } = props;
  const qc = useQueryClient();
  const expanded = open.has(node.key);
  const work = useTrackedWork();
  const busy = trackedBusy(work);
  const label =
    node.kind === "day" && node.key === today
      ? `${T.today} · ${node.label}`
      : node.kind === "week" && node.key === todayWeek
        ? `${T.thisWeek} · ${node.label}`
        : node.label;

  let action = null;
  if (node.kind === "week") {
    const running = work.progress?.key === node.key ? work.progress : null;
    if (running) {
      action = (
        <span className="flex items-center gap-1.5 text-[12px] text-fg-2">
          <Spinner size={11} /> {T.progress(Math.min(running.done + 1, running.total), running.total)}
        </span>
      );
    } else if (node.entries > 0 && anyConvertibleBoard(node.boards, boards)) {
      action = (
        <Button size="sm" variant="ghost" title={T.convertWeekTooltip(node.label)} disabled={busy} onClick={() => void convertWeek(qc, node, zone, boards)}>
          {T.convertWeek}
        </Button>
      );
    } else if (node.unbilled > 0 && undoableIds(converted, node.from, node.to, zone).length > 0) {
      action = (
        <Button
          size="sm"
          variant="ghost"
          title={T.undoConvertTooltip(node.label)}
          disabled={busy}
          loading={work.undoing === node.key}
          onClick={() => void undoConvert(qc, node.key, node.from, node.to, node.label, zone)}
        >
          {T.undoConvert}
        </Button>
      );
    }
  }

  return (
    <li role="treeitem" aria-expanded={expanded} aria-level={depth + 1}>
      <div className={classNames("flex min-h-9 items-center gap-2 pr-3", depth === 0 && "font-medium")} style={{ paddingLeft: 8 + depth * 16 }}>
        <button type="button" onClick={() => toggle(node.key)} className="flex min-w-0 flex-1 items-center gap-1.5 text-left text-[13px] text-fg">
          {expanded ? <ChevronDown size={14} className="shrink-0 text-fg-3" /> : <ChevronRight size={14} className="shrink-0 text-fg-3" />}
          <span className="truncate">{label}</span>
        </button>
        {node.unbilled >= 60 && (
          <span className="text-[11.5px] text-amber" title={T.unbilledTooltip}>
            {T.unbilled(formatDuration(node.unbilled))}
          </span>
        )}
        {action}
        <span className="tnum w-16 text-right text-[12.5px] text-fg">{node.entries > 0 ? formatDuration(node.worked) : "—"}</span>
        <span className="w-20 text-right text-[11.5px] text-fg-3">{node.entries > 0 ? T.entries(node.entries) : T.noneLeft}</span>
      </div>
      {expanded &&
        (node.kind === "day" ? (
          <div style={{ paddingLeft: 8 + (depth + 1) * 16 }} className="pr-3 pb-2">
            <TrackedDay day={node} zone={zone} boards={boards} converted={converted} actions={actions} />
          </div>
        ) : (
          <ul role="group">
            {node.children.map((child) => (
              <TreeRow key={child.key} {...props} node={child} depth={depth + 1} />
            ))}
          </ul>
        ))}
    </li>
  );
}
