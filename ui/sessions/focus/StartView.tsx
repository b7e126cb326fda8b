// Nothing runs: a dim ring previewing the timer to start, the way back into the queue or sprint, the
// mode chooser and the picks to start from.
import { Play } from "lucide-react";
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { useSettings } from "../../core/cache/hooks.ts";
import { Button, EmptyState, SectionLabel, TextInput } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { minuteMs, SessionFold } from "../model/fold.ts";
import { formatClock } from "../model/format.ts";
import { useNow } from "../ticking.ts";
import { ModeChooser, useStartOptions, type StartOptions } from "../start/index.ts";
import { CalendarRows } from "./CalendarRows.tsx";
import { focusLinks, type StartPick } from "./links.ts";
import { filterPicks, type TaskPick } from "./model/picks.ts";
import { ringCaptionStyle, ringFontSize } from "./model/rules.ts";
import { startPick, useStartPicks } from "./picks.ts";
import { shortcutLinks } from "../../core/shortcuts/index.ts";
import { QueueOrSprintButton } from "./QueueWidgets.tsx";
import { RingBox } from "./RingBox.tsx";
import { TimerRing } from "./TimerRing.tsx";
import { focusTexts as T } from "./texts.ts";

/** The preview's clock: "00:00" for open and travel, else the allotment or the block length. */
export function previewClock(choice: Pick<StartOptions, "mode" | "minutes" | "lengths" | "kind">, blockMinutes: number): string {
  if (choice.kind === "travel" || choice.mode === "open") return "00:00";
  const minutes = choice.mode === "allotted" && choice.minutes > 0 ? choice.minutes : (choice.lengths?.work_minutes ?? blockMinutes);
  return formatClock(minutes * minuteMs);
}

const emptyState = SessionFold([], 0, 0);

/**
 * The height the ring, the calendar list and the picks share (the view's height less everything else
 * in it) and the height the picks need, measured after each layout.
 */
function useSharedSpace(
  root: RefObject<HTMLElement | null>,
  shared: RefObject<HTMLElement | null>[],
  picks: RefObject<HTMLElement | null>,
): { available: number; picks: number } {
  const [space, setSpace] = useState({ available: 0, picks: 0 });
  useLayoutEffect(() => {
    const el = root.current;
    if (!el) return;
    const measure = () => {
      const sharedHeight = shared.reduce((sum, r) => sum + (r.current?.offsetHeight ?? 0), 0);
      const others = el.scrollHeight - sharedHeight;
      const available = Math.max(0, el.clientHeight - others);
      const picksHeight = picks.current?.scrollHeight ?? 0;
      setSpace((s) => (s.available === available && s.picks === picksHeight ? s : { available, picks: picksHeight }));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    if (picks.current) observer.observe(picks.current);
    return () => observer.disconnect();
  }, [root, picks, shared]);
  return space;
}

interface Row {
  key: string;
  title: string;
  hint: string;
  start: () => unknown;
  open?: () => void;
}

function PickList({ label, rows }: { label: string; rows: Row[] }) {
  if (rows.length === 0) return null;
  return (
    <section className="flex flex-col gap-1" aria-label={label}>
      <SectionLabel>{label}</SectionLabel>
      <ul className="flex flex-col">
        {rows.map((r) => (
          <li key={r.key} className="group flex items-center gap-2 rounded-lg px-2 py-1.5 hover:bg-raised">
            <button type="button" className="min-w-0 flex-1 text-left" onClick={r.open}>
              <span className="block truncate text-[13px] text-fg">{r.title}</span>
              <span className="block truncate text-[11.5px] text-fg-3">{r.hint}</span>
            </button>
            <Button variant="ghost" size="sm" aria-label={`${T.start} ${r.title}`} icon={<Play size={13} />} onClick={() => void r.start()} />
          </li>
        ))}
      </ul>
    </section>
  );
}

const openTask = (p: TaskPick) => () =>
  useUiStore.getState().showTask({ connection_id: p.connection_id, board_id: p.board_id, task_id: p.task_id, title: p.title });

const sharedRow = (p: StartPick): Row => ({ key: p.key, title: p.title, hint: p.hint, start: p.start, open: p.open });
const taskRow = (p: TaskPick): Row => ({ key: p.key, title: p.title, hint: p.hint, start: () => startPick(p), open: openTask(p) });

export function StartView({ compact = false }: { compact?: boolean }) {
  const now = useNow();
  const settings = useSettings();
  const [{ choice }] = useStartOptions();
  const [filter, setFilter] = useState("");
  const picks = useStartPicks();
  const links = focusLinks();
  const queue = links.useQueue();
  const travel = choice.kind === "travel";
  const largest = compact ? 200 : 280;
  const root = useRef<HTMLDivElement>(null);
  const ringPart = useRef<HTMLDivElement>(null);
  const calendarPart = useRef<HTMLDivElement>(null);
  const picksPart = useRef<HTMLDivElement>(null);
  const sharedParts = useMemo(() => [ringPart, calendarPart, picksPart], []);
  const space = useSharedSpace(root, sharedParts, picksPart);

  const shared = filterPicks(picks.shared.map(sharedRow), filter);
  const doing = filterPicks(picks.doing.map(taskRow), filter);
  const recent = filterPicks(picks.recent.map(taskRow), filter);
  const nothing = shared.length + doing.length + recent.length === 0;
  const clock = previewClock(choice, settings.work_minutes);

  // The start key with no timer: the queue's next (or the sprint), else the first pick.
  useEffect(() => {
    shortcutLinks.set({
      startAction: () => {
        if (queue?.next) void queue.takeNext();
        else (picks.shared.map(sharedRow)[0] ?? picks.doing.map(taskRow)[0] ?? picks.recent.map(taskRow)[0])?.start();
      },
    });
    return () => shortcutLinks.set({ startAction: null });
  });

  return (
    <div ref={root} className="mx-auto flex h-full w-full max-w-[560px] flex-col items-center gap-3 overflow-y-auto px-4 py-4" data-testid="start-view">
      <div ref={ringPart} className="flex w-full justify-center">
        <RingBox largest={largest} giveWay>
          {(size) => (
            <TimerRing state={emptyState} now={now} size={size} dim>
              <span className="tnum font-semibold text-fg" style={{ fontSize: ringFontSize(58, size, largest) }}>
                {clock}
              </span>
              <span className="text-fg-3" style={ringCaptionStyle(size)}>
                {travel ? T.travelPickJob : T.readyWhenYouAre}
              </span>
            </TimerRing>
          )}
        </RingBox>
      </div>
      <div ref={calendarPart} className="w-full">
        <CalendarRows available={space.available} picksContent={space.picks} ringLargest={largest} />
      </div>
      <QueueOrSprintButton />
      <div className="flex w-full items-center justify-between gap-2">
        <h2 className="text-[15px] font-semibold text-fg">{T.pickATask}</h2>
        {queue?.next && queue.showNext && (
          <Button variant="ghost" size="sm" onClick={queue.showNext}>
            {T.showOnBoard}
          </Button>
        )}
      </div>
      <ModeChooser />
      <TextInput aria-label={T.filterTasks} placeholder={T.filterTasks} value={filter} onChange={(e) => setFilter(e.target.value)} />
      <div ref={picksPart} className="flex w-full flex-col gap-3" data-testid="start-picks">
        <PickList label={picks.shared[0]?.section ?? ""} rows={shared} />
        <PickList label={T.doing} rows={doing} />
        <PickList label={T.recent} rows={recent} />
        {nothing &&
          !picks.loading &&
          (filter.trim() ? (
            <p className="py-4 text-center text-[12.5px] text-fg-3">{T.noMatching}</p>
          ) : (
            <EmptyState
              title={T.nothingInProgress}
              action={
                <Button variant="primary" onClick={() => useUiStore.getState().go("board")}>
                  {T.browseBoards}
                </Button>
              }
            />
          ))}
      </div>
    </div>
  );
}
