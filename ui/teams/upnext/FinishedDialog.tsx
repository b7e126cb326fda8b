// "“<title>” is done": after the running task is completed, what comes next (the sprint, a shared
// queue, the user's queue, the next cards of its column), or stopping, or picking another card.
import { useEffect, useRef, useState } from "react";
import { useBoardsStore, type FinishedTask } from "../../boards/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { Button, Dialog, SectionLabel } from "../../core/kit/index.ts";
import { linkSet } from "../../core/links/index.ts";
import { DoneBurst, holdSession, stopTimer, useActiveSession, useNow } from "../../sessions/index.ts";

import { ignoreForQueue, startQueueHead } from "../queue/operations.ts";
import { sameQueueCard } from "../queue/rules.ts";
import { cachedMyQueue, saveQueue, useMyQueue } from "../queue/save.ts";
import { startNextInColumn } from "./column.ts";
import { finishedDescription, isRhythm, leadChoice, type LeadChoice } from "./rules.ts";
import { upNextTexts as t } from "./texts.ts";
import { focusQuickBox } from "./upNext.ts";

const refOf = (f: FinishedTask) => ({ connection_id: f.connection_id, board_id: f.board_id, task_id: f.task_id });

/** Links of the sprint and shared queues the chooser offers; "none" until their owners register. */
export interface ChooserLinks {
  sprint: () => { left: number; next: string; start: () => Promise<unknown> } | null;
  shared: (
    finished: FinishedTask,
    mineHasOthers: boolean,
  ) => { queue: string; waiting: number; title: string; leads: boolean; take: () => Promise<unknown> } | null;
}
export const chooserLinks = linkSet<ChooserLinks>({ sprint: () => null, shared: () => null });

export function FinishedDialog() {
  const finished = useBoardsStore((s) => s.finished);
  const running = useActiveSession().data ?? null;
  const open = !!finished && !!running && running.task_id === finished.task_id && running.board_id === finished.board_id;
  // Whenever a task is finished, it leaves the user's queue.
  useEffect(() => {
    if (!finished) return;
    const ref = refOf(finished);
    if (cachedMyQueue().some((c) => sameQueueCard(c, ref))) void saveQueue((current) => current.filter((c) => !sameQueueCard(c, ref)));
  }, [finished]);
  if (!finished) return null;
  return <Chooser key={`${finished.board_id}:${finished.task_id}`} finished={finished} open={open} />;
}

function Chooser({ finished, open }: { finished: FinishedTask; open: boolean }) {
  const running = useActiveSession().data ?? null;
  const now = useNow();
  const queue = useMyQueue().data ?? [];
  const [busy, setBusy] = useState(false);
  const leadRef = useRef<HTMLButtonElement>(null);
  const ui = useUiStore.getState;
  const rhythm = isRhythm(running);
  const ref = refOf(finished);
  const mineCards = queue.filter((c) => !sameQueueCard(c, ref));
  const mine = mineCards[0] ?? null;
  const sprint = chooserLinks().sprint();
  const shared = chooserLinks().shared(finished, mineCards.length > 0);
  const column = (finished.next ?? []).filter((n) => n.id !== mine?.task_id && n.title !== shared?.title);
  const lead: LeadChoice = leadChoice({ sprint: !!sprint, shared: !!shared, sharedLeads: !!shared?.leads, mine: !!mine, column: column.length > 0 });

  useEffect(() => {
    if (open) setTimeout(() => leadRef.current?.focus(), 0);
  }, [open, lead]);

  /** One action at a time; a success clears `finished`. */
  const act = async (run: () => Promise<unknown>, leaving = false) => {
    if (busy) return;
    setBusy(true);
    try {
      if (leaving) {
        ignoreForQueue(ref);
        const shown = ui().openTask;
        if (shown && shown.board_id === finished.board_id && String(shown.task_id) === String(finished.task_id)) ui().showTask(null);
      }
      const result = await run();
      if (result !== false) useBoardsStore.getState().setFinished(null);
    } finally {
      setBusy(false);
    }
  };

  const stop = () => act(() => stopTimer({ stay: true }), true);
  const pick = () =>
    act(async () => {
      if (rhythm) {
        const held = await holdSession();
        if (held) ui().go("focus");
        return held;
      }
      await stopTimer({ stay: true, quiet: true });
      ui().go("focus");
      focusQuickBox();
      return true;
    }, true);
  const close = () => act(() => (rhythm ? holdSession() : stopTimer({ stay: true })), true);
  const startColumnCard = (card: { id: string; title: string }) => act(() => startNextInColumn(finished, card, rhythm));
  const runLead = () => {
    if (lead === "backToSprint" && sprint) return act(sprint.start);
    if (lead === "shared" && shared) return act(shared.take);
    if (lead === "mine") return act(() => startQueueHead());
    if (lead === "column" && column[0]) return startColumnCard(column[0]);
    return pick();
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.key !== "Enter" || e.shiftKey || e.altKey || e.ctrlKey || e.metaKey || e.nativeEvent.isComposing) return;
    if (useUiStore.getState().confirm) return;
    e.preventDefault();
    e.stopPropagation();
    const focused = document.activeElement;
    if (focused instanceof HTMLButtonElement && e.currentTarget.contains(focused)) focused.click();
    else void runLead();
  };

  const sections = [
    shared && (
      <section key="shared" className="flex flex-col gap-1.5">
        <SectionLabel>{t.nextInShared(shared.queue, shared.waiting)}</SectionLabel>
        <Button
          ref={lead === "shared" ? leadRef : undefined}
          variant={lead === "shared" ? "primary" : "secondary"}
          disabled={busy}
          onClick={() => void act(shared.take)}
        >
          {shared.title}
        </Button>
      </section>
    ),
    mine && (
      <section key="mine" className="flex flex-col gap-1.5">
        <SectionLabel>{t.nextInMine(mineCards.length)}</SectionLabel>
        <Button
          ref={lead === "mine" ? leadRef : undefined}
          variant={lead === "mine" ? "primary" : "secondary"}
          disabled={busy}
          onClick={() => void act(() => startQueueHead())}
        >
          {mine.task_title}
        </Button>
      </section>
    ),
  ];
  if (shared && !shared.leads) sections.reverse();

  return (
    <Dialog open={open} onClose={() => void close()} title={t.title(finished.title)} description={finishedDescription(running, now)} width={440}>
      <div className="flex flex-col gap-4" onKeyDown={onKeyDown} data-testid="finished-dialog">
        <div className="flex justify-center">
          <DoneBurst />
        </div>
        {sprint && (
          <section className="flex flex-col gap-1.5">
            <SectionLabel>{t.backToSprint(sprint.left)}</SectionLabel>
            <Button ref={leadRef} variant="primary" disabled={busy} onClick={() => void act(sprint.start)}>
              {t.sprintNext(sprint.next)}
            </Button>
          </section>
        )}
        {sections}
        {column.length > 0 && (
          <section className="flex flex-col gap-1.5">
            <SectionLabel>{t.nextInColumn}</SectionLabel>
            {column.map((card, i) => (
              <Button
                key={card.id}
                ref={lead === "column" && i === 0 ? leadRef : undefined}
                variant={lead === "column" && i === 0 ? "primary" : "secondary"}
                disabled={busy}
                onClick={() => void startColumnCard(card)}
              >
                {card.title}
              </Button>
            ))}
          </section>
        )}
        <div className="flex flex-wrap justify-end gap-2">
          <Button variant="ghost" disabled={busy} title={t.stopTip} onClick={() => void stop()}>
            {t.stop}
          </Button>
          <Button
            ref={lead === "pick" ? leadRef : undefined}
            variant={lead === "pick" ? "primary" : "secondary"}
            disabled={busy}
            title={rhythm ? t.pickTipHold : t.pickTipStop}
            onClick={() => void pick()}
          >
            {t.pick}
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
