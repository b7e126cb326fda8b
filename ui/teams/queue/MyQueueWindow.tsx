// "Your queue": the run strip, what is followed, the cards in order with their actions, Clear
// queue and Start next. Shown while the UI store's `queueWindow` is "mine".
import { memo, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Button, Dialog } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { ask } from "../../core/toast/store.ts";
import { queueLinks, queueSlots } from "./links.ts";
import { clearQueue, moveCardToFront, removeFromQueue, skipQueueCard, startCardNow, startQueueHead, syncQueueRun, unskipQueueCard } from "./operations.ts";
import { queueKey, queueLimit, queueRowPx, queueRows, runView, visibleRows, type QueueItem } from "./rules.ts";
import { cachedMyQueue, cachedParentHeadings, useCachedMyQueue, useMyQueue } from "./save.ts";
import { useQueueRunStore } from "./store.ts";
import { queueTexts as t } from "./texts.ts";

/** Above this many cards the strip is one bar instead of a segment per card. */
export const stripSegmentsUpTo = 20;
/** How long the window waits, empty, before it closes. */
export const emptyCloseMs = 1000;

const noCards: QueueItem[] = [];

export function MyQueueWindow() {
  const shown = useUiStore((s) => s.queueWindow === "mine");
  useMyQueue();
  const queue = useCachedMyQueue() ?? noCards;
  const run = useQueueRunStore((s) => s.run);
  const following = queueLinks().following();
  const open = shown && (queue.length > 0 || following || (run?.skipped.length ?? 0) > 0);
  const close = () => useUiStore.getState().setQueueWindow(null);
  // A queue left with nothing to show closes the window, unless a skip or an arrival refills it at
  // once (a skip saves the queue first and adds to the run after).
  useEffect(() => {
    if (!shown || open) return;
    const timer = setTimeout(close, emptyCloseMs);
    return () => clearTimeout(timer);
  }, [shown, open]);
  return (
    <Dialog
      open={open}
      onClose={() => {
        if (!useUiStore.getState().confirm) close();
      }}
      width={520}
      title={
        <span className="inline-flex items-center gap-2">
          <span aria-hidden className="inline-block h-2 w-2 rounded-full bg-focus" />
          {t.windowTitle}
        </span>
      }
      description={t.windowDescription}
    >
      {open && <QueueBody queue={queue} onClose={close} />}
    </Dialog>
  );
}

function QueueBody({ queue, onClose }: { queue: QueueItem[]; onClose: () => void }) {
  const run = useQueueRunStore((s) => s.run);
  const queueTask = useUiStore((s) => s.queueTask);
  const [fresh] = useState(() => {
    const ui = useUiStore.getState();
    const marked = new Set(ui.myQueueNew);
    ui.clearMyQueueNew();
    return marked;
  });
  useEffect(() => () => useUiStore.getState().clearMyQueueNew(), []);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const following = queueLinks().following();
  const { useHeldNote } = queueLinks();
  const heldNote = useHeldNote();
  const view = useMemo(() => runView(run, queue, queueTask), [run, queue, queueTask]);
  const rows = useMemo(() => queueRows(queue, cachedParentHeadings()), [queue]);
  const done = view.filter((v) => v.state === "done");
  const skipped = view.filter((v) => v.state === "skipped");
  // One action at a time; stable so the rows need not render again when the list moves.
  const go = useCallback((work: () => Promise<unknown>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    void work().finally(() => {
      busyRef.current = false;
      setBusy(false);
    });
  }, []);
  const open = useCallback(
    (item: QueueItem) => {
      // The tray walks the queue as it stands, card by card.
      const refs = cachedMyQueue().map((c) => ({ connection_id: c.connection_id, board_id: c.board_id, task_id: c.task_id, task_title: c.task_title }));
      useUiStore
        .getState()
        .showTask(
          { connection_id: item.connection_id, board_id: item.board_id, task_id: item.task_id, title: item.task_title },
          { kind: "queue", name: t.walkName, refs },
        );
      onClose();
    },
    [onClose],
  );

  return (
    <div className="flex flex-col gap-3">
      {run && (
        <section className="flex flex-col gap-1.5" aria-label={t.runDone(done.length, view.length)} data-testid="queue-run">
          <RunStrip states={view.map((v) => v.state)} />
          <div className="flex items-center gap-2 text-[12.5px] text-fg-2">
            <span className="flex-1">{t.runDone(done.length, view.length)}</span>
            <Button size="sm" variant="ghost" title={skipped.length > 0 ? t.endRunSkipped : t.endRunPlain} onClick={() => go(syncQueueRun)}>
              {t.endRun}
            </Button>
          </div>
          {done.length > 0 && <p className="text-[12px] text-fg-3 line-through">{done.map((d) => d.item.task_title).join(" · ")}</p>}
          {skipped.map((s) => (
            <div key={queueKey(s.item)} className="flex items-center gap-2 text-[12.5px] text-fg-2">
              <span className="min-w-0 flex-1 truncate">{s.item.task_title}</span>
              <span className="text-fg-3">{t.skipped}</span>
              <Button size="sm" variant="ghost" onClick={() => go(() => unskipQueueCard(s.item))}>
                {t.putBack}
              </Button>
            </div>
          ))}
        </section>
      )}
      <queueSlots.Slot name="followSection" queue={queue} fallback={!following && <p className="text-[12px] text-fg-3">{t.notFollowing}</p>} />
      {queue.length >= queueLimit && <p className="text-[12px] text-amber">{t.fullNote + (heldNote ?? t.fullTakeSome)}</p>}
      {queue.length === 0 ? <p className="text-[13px] text-fg-2">{t.empty}</p> : <QueueList rows={rows} fresh={fresh} onAct={go} onOpen={open} />}
      <div className="flex justify-end gap-2 pt-1">
        <Button
          variant="danger"
          size="sm"
          disabled={queue.length === 0 || busy}
          onClick={() =>
            ask({
              title: t.clearTitle,
              body: following ? t.clearBodyFollowing(queue.length) : t.clearBody(queue.length),
              confirmLabel: t.clearQueue,
              danger: true,
              onConfirm: async () => {
                await clearQueue();
              },
            })
          }
        >
          {t.clearQueue}
        </Button>
        <Button
          variant="primary"
          size="sm"
          disabled={queue.length === 0 || busy}
          onKeyDown={(e) => {
            if (e.key === " ") e.preventDefault();
          }}
          onKeyUp={(e) => {
            if (e.key === " ") e.preventDefault();
          }}
          onClick={() =>
            go(async () => {
              if (await startQueueHead()) onClose();
            })
          }
        >
          {t.startNext}
        </Button>
      </div>
    </div>
  );
}

/** The list's viewport: at most 320 pixels of rows, the rest scrolled. */
const listPx = 320;

/** Draws only the rows in view (and a few around them), so a long queue opens and moves at once. */
function QueueList({
  rows,
  fresh,
  onAct,
  onOpen,
}: {
  rows: ReturnType<typeof queueRows>;
  fresh: Set<string>;
  onAct: (work: () => Promise<unknown>) => void;
  onOpen: (item: QueueItem) => void;
}) {
  const [scrollTop, setScrollTop] = useState(0);
  const tops = useMemo(() => {
    const out = [0];
    for (const r of rows) out.push(out[out.length - 1] + queueRowPx.row + (r.heading !== null ? queueRowPx.heading : 0));
    return out;
  }, [rows]);
  const total = tops[tops.length - 1];
  const { start, end } = visibleRows(tops, scrollTop, listPx);
  const drawn = useRef({ start, end });
  drawn.current = { start, end };
  return (
    <ol
      className="flex flex-col overflow-y-auto"
      style={{ maxHeight: listPx }}
      aria-label={t.windowTitle}
      data-count={rows.length}
      data-testid="queue-list"
      onScroll={(e) => {
        // Drawn again only when other rows come into reach, not for every pixel scrolled.
        const top = e.currentTarget.scrollTop;
        const next = visibleRows(tops, top, listPx);
        if (next.start !== drawn.current.start || next.end !== drawn.current.end) setScrollTop(top);
      }}
    >
      {start > 0 && <li aria-hidden style={{ height: tops[start], flexShrink: 0 }} />}
      {rows.slice(start, end).map(({ item, heading, indented }, i) => (
        <QueueRow
          key={queueKey(item)}
          item={item}
          index={start + i}
          heading={heading}
          indented={indented}
          isNew={fresh.has(queueKey(item))}
          onAct={onAct}
          onOpen={onOpen}
        />
      ))}
      {end < rows.length && <li aria-hidden style={{ height: total - tops[end], flexShrink: 0 }} />}
    </ol>
  );
}

function RunStrip({ states }: { states: string[] }) {
  const colour = (s: string) => (s === "done" ? "var(--vt-flow)" : s === "skipped" ? "var(--vt-amber)" : s === "on" ? "var(--vt-focus)" : "var(--vt-track)");
  if (states.length > stripSegmentsUpTo) {
    const filled = states.filter((s) => s === "done" || s === "skipped").length / states.length;
    return (
      <div className="h-1.5 w-full overflow-hidden rounded-full bg-track" aria-hidden>
        <div className="h-full bg-flow" style={{ width: `${Math.round(filled * 100)}%` }} />
      </div>
    );
  }
  return (
    <div className="flex gap-1" aria-hidden>
      {states.map((s, i) => (
        <span key={i} className="h-1.5 flex-1 rounded-full" style={{ background: colour(s) }} />
      ))}
    </div>
  );
}

const QueueRow = memo(function QueueRow({
  item,
  index,
  heading,
  indented,
  isNew,
  onAct,
  onOpen,
}: {
  item: QueueItem;
  index: number;
  heading: string | null;
  indented: boolean;
  isNew: boolean;
  onAct: (work: () => Promise<unknown>) => void;
  onOpen: (item: QueueItem) => void;
}) {
  return (
    <>
      {heading !== null && (
        <li aria-hidden className="flex shrink-0 items-end px-2 text-[11.5px] font-medium text-fg-3" style={{ height: queueRowPx.heading }}>
          {heading}
        </li>
      )}
      <li
        className={`flex shrink-0 items-center gap-2 rounded-lg px-2 hover:bg-raised ${indented ? "pl-6" : ""}`}
        style={{ height: queueRowPx.row }}
        data-testid="queue-row"
      >
        <span className="tnum w-6 text-right text-[12px] text-fg-3">{index + 1}</span>
        <button type="button" className="min-w-0 flex-1 truncate text-left text-[13px] text-fg" onClick={() => onOpen(item)}>
          {item.task_title}
          <span className="ml-2 text-[11.5px] text-fg-3">{item.board_name}</span>
          {isNew && <span className="ml-2 rounded-full bg-raised px-1.5 text-[11px] text-focus">{t.newMark}</span>}
        </button>
        {index > 0 && (
          <Button size="sm" variant="ghost" onClick={() => onAct(() => moveCardToFront(item))}>
            {t.doThisNext}
          </Button>
        )}
        <Button size="sm" variant="ghost" onClick={() => onAct(() => startCardNow(item))}>
          {t.goToItNow}
        </Button>
        <Button size="sm" variant="ghost" onClick={() => onAct(() => skipQueueCard(item))}>
          {t.skipForNow}
        </Button>
        <Button
          size="sm"
          variant="ghost"
          aria-label={t.takeOff(item.task_title)}
          title={t.takeOff(item.task_title)}
          onClick={() => onAct(() => removeFromQueue(item))}
        >
          ×
        </Button>
      </li>
    </>
  );
});
