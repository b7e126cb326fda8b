// "Your sprint": every card in order with its state and time, moving a card up or going to it now,
// the slack, Open board, End the sprint and Close (with Back to it while the sprint waits).
import { Check, Circle, CircleDot, SkipForward } from "lucide-react";
import { useRef, useState } from "react";
import { Button, Dialog } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useActiveSession } from "../../sessions/index.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { useSprintProgress } from "./hooks.ts";
import { endSprint, sendSprintCardBack, startCurrentSprintCard, startSprintCard } from "./operations.ts";
import { cardKey, cardOn, otherCardOn, slackLabel, sprintSlackSeconds, windowNote, windowRowActions, type RowAction, type SprintCard } from "./rules.ts";
import { slackColour } from "./SprintBar.tsx";
import { useSprintStore } from "./store.ts";
import { sprintTexts as t } from "./texts.ts";

const actionText: Record<RowAction, string> = {
  showOnBoard: t.showOnBoard,
  backInLine: t.backInLine,
  doThisNext: t.doThisNext,
  goToItNow: t.goToItNow,
};

function StateMark({ state }: { state: SprintCard["state"] }) {
  if (state === "done") return <Check size={14} aria-hidden className="text-flow" />;
  if (state === "on") return <CircleDot size={14} aria-hidden className="text-amber" />;
  if (state === "skipped") return <SkipForward size={14} aria-hidden className="text-fg-3" />;
  return <Circle size={14} aria-hidden className="text-fg-3" />;
}

function showOnBoard(card: SprintCard) {
  const ui = useUiStore.getState();
  ui.setBoard(`${card.connection_id}:${card.board_id}`);
  ui.setFlashTask({ board_id: card.board_id, task_id: card.task_id });
  ui.go("board");
}

export function SprintWindow() {
  const open = useSprintStore((s) => s.windowOpen && s.cards.length > 0);
  const close = () => useSprintStore.getState().set({ windowOpen: false });
  return (
    <Dialog open={open} onClose={close} width={520} title={t.windowTitle} description={t.windowDescription}>
      {open && <SprintWindowBody onClose={close} />}
    </Dialog>
  );
}

function SprintWindowBody({ onClose }: { onClose: () => void }) {
  const cards = useSprintStore((s) => s.cards);
  const budget = useSprintStore((s) => s.budgetMinutes);
  const running = useActiveSession().data ?? null;
  const spent = useSprintProgress();
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const go = (work: () => Promise<unknown> | void) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    void Promise.resolve(work()).finally(() => {
      busyRef.current = false;
      setBusy(false);
    });
  };
  const paused = otherCardOn(cards, running);
  const slack = slackLabel(sprintSlackSeconds(cards, spent, budget), budget, false);
  const boards = new Set(cards.map((c) => `${c.connection_id}:${c.board_id}`));
  const on = cardOn(cards);
  const act = (action: RowAction, card: SprintCard) => {
    if (action === "showOnBoard") {
      showOnBoard(card);
      onClose();
    } else if (action === "goToItNow") go(() => startSprintCard(card));
    else go(() => sendSprintCardBack(card));
  };
  const firstWaiting = cards.findIndex((c) => c.state === "waiting");
  return (
    <div className="flex flex-col gap-3">
      <ol className="flex max-h-[360px] flex-col overflow-y-auto" aria-label={t.windowTitle}>
        {cards.map((card, i) => {
          const actions = windowRowActions(cards, i);
          return (
            <li
              key={cardKey(card)}
              className="group flex items-center gap-2 rounded-lg px-2 py-1.5 hover:bg-raised"
              data-testid="sprint-row"
              data-state={card.state}
            >
              <StateMark state={card.state} />
              <div className="min-w-0 flex-1">
                <button
                  type="button"
                  className="block max-w-full truncate text-left text-[13px] text-fg"
                  onClick={() => {
                    useUiStore
                      .getState()
                      .showTask(
                        { connection_id: card.connection_id, board_id: card.board_id, task_id: card.task_id, title: card.task_title },
                        { kind: "sprint" },
                      );
                    onClose();
                  }}
                >
                  {card.task_title}
                </button>
                <div className="truncate text-[11.5px] text-fg-3">
                  {card.board_name}
                  {windowNote(card, paused)}
                </div>
              </div>
              {actions.length > 0 && (
                <div className={`flex gap-0.5 ${i === firstWaiting ? "" : "opacity-0 focus-within:opacity-100 group-hover:opacity-100"}`}>
                  {actions.map((a) => (
                    <Button key={a} size="sm" variant="ghost" disabled={busy} title={actionText[a]} aria-label={actionText[a]} onClick={() => act(a, card)}>
                      {actionText[a].split(":")[0]}
                    </Button>
                  ))}
                </div>
              )}
              <span className="tnum w-14 text-right text-[12px] text-fg-2">{formatDuration(spent.get(cardKey(card)) ?? 0)}</span>
            </li>
          );
        })}
      </ol>
      <div className="flex items-center gap-2 pt-1">
        {slack && (
          <span className="flex-1 text-[12.5px]" title={slack.tooltip} style={{ color: slackColour(slack) }}>
            {slack.text}
          </span>
        )}
        {!slack && <span className="flex-1" />}
        {boards.size === 1 && on && (
          <Button
            size="sm"
            variant="ghost"
            onClick={() => {
              showOnBoard(on);
              onClose();
            }}
          >
            {t.openBoard}
          </Button>
        )}
        <Button size="sm" variant="danger" disabled={busy} onClick={() => go(() => endSprint(true))}>
          {t.endSprint}
        </Button>
        {paused ? (
          <Button size="sm" variant="primary" disabled={busy} onClick={() => go(async () => (await startCurrentSprintCard()) && onClose())}>
            {t.backToIt}
          </Button>
        ) : null}
        <Button size="sm" variant={paused ? "ghost" : "primary"} onClick={onClose}>
          {t.close}
        </Button>
      </div>
    </div>
  );
}
