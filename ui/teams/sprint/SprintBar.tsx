// The sidebar's sprint bar: where the sprint is, the card on (or that it waits on it), the strip and
// the slack, and Back to it / Skip, Queue and End. Shown while a card is on.
import { Zap } from "lucide-react";
import { useRef, useState } from "react";
import { Button } from "../../core/kit/index.ts";
import { useActiveSession } from "../../sessions/index.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { moveOnInQueue, useMyQueue } from "../queue/index.ts";
import { useSprintProgress } from "./hooks.ts";
import { advanceSprint, endSprint, startCurrentSprintCard } from "./operations.ts";
import { cardKey, cardOn, otherCardOn, slackLabel, sprintSlackSeconds, sprintStrip, type SlackLabel, type SprintCard } from "./rules.ts";
import { useSprintStore } from "./store.ts";
import { sprintTexts as t } from "./texts.ts";

export const slackColour = (label: SlackLabel) => (label.tone === "over" ? "var(--vt-coral)" : label.tone === "muted" ? "var(--vt-text-3)" : "var(--vt-flow)");

const stateColour: Record<string, string> = {
  done: "var(--vt-flow)",
  skipped: "var(--vt-text-3)",
  on: "var(--vt-amber)",
  waiting: "var(--vt-track)",
};

export function SprintStrip({ cards }: { cards: readonly SprintCard[] }) {
  const strip = sprintStrip(cards);
  if (strip.kind === "segments") {
    return (
      <div className="flex gap-0.5" aria-hidden data-testid="sprint-strip">
        {strip.states.map((s, i) => (
          <span key={i} className="h-1 flex-1 rounded-full" style={{ background: stateColour[s] }} />
        ))}
      </div>
    );
  }
  return (
    <div className="relative h-1 w-full overflow-hidden rounded-full bg-track" aria-hidden data-testid="sprint-strip">
      <div className="h-full bg-flow" style={{ width: `${strip.filled}%` }} />
      {strip.marker && <div className="absolute top-0 h-full bg-amber" style={{ left: `${strip.marker.left}%`, width: `${strip.marker.width}%` }} />}
    </div>
  );
}

/** One action at a time: the buttons are off while one runs. */
function useBusy(): [boolean, (work: () => Promise<unknown>) => void] {
  const [busy, setBusy] = useState(false);
  const ref = useRef(false);
  return [
    busy,
    (work) => {
      if (ref.current) return;
      ref.current = true;
      setBusy(true);
      void work().finally(() => {
        ref.current = false;
        setBusy(false);
      });
    },
  ];
}

export function SprintBar() {
  const cards = useSprintStore((s) => s.cards);
  const budget = useSprintStore((s) => s.budgetMinutes);
  const running = useActiveSession().data ?? null;
  const queue = useMyQueue().data ?? [];
  const spent = useSprintProgress();
  const [busy, go] = useBusy();
  const on = cardOn(cards);
  if (!on) return null;
  const paused = otherCardOn(cards, running);
  const position = cards.indexOf(on) + 1;
  const slack = slackLabel(sprintSlackSeconds(cards, spent, budget), budget, true);
  const rhythmAllotted = !paused && running?.mode === "pomodoro" && !!running.rhythm && on.allotted_minutes !== null && on.allotted_minutes > 0;
  const first = queue[0];
  return (
    <section
      className="flex flex-col gap-1.5 rounded-xl border border-[color-mix(in_srgb,var(--vt-amber)_40%,transparent)] bg-raised px-2.5 py-2"
      data-testid="sprint-bar"
    >
      <button
        type="button"
        title={t.openWindow}
        aria-label={t.openWindow}
        className="flex flex-col gap-1 text-left"
        onClick={() => useSprintStore.getState().set({ windowOpen: true })}
      >
        <span className="flex items-center gap-1.5 text-[11.5px] text-amber">
          <Zap size={12} aria-hidden className={paused ? "" : "animate-pulse"} />
          <span>{t.position(position, cards.length)}</span>
          {slack && (
            <span className="ml-auto tnum" title={slack.tooltip} style={{ color: slackColour(slack) }} data-testid="sprint-slack">
              {slack.text}
            </span>
          )}
        </span>
        <span className="truncate text-[12.5px] text-fg" data-testid="sprint-bar-title">
          {paused ? t.paused(on.task_title) : on.task_title}
        </span>
        <SprintStrip cards={cards} />
        {rhythmAllotted && (
          <span className="text-[11px] text-fg-3">
            {t.allottedUsed(formatDuration(on.allotted_minutes! * 60), formatDuration(spent.get(cardKey(on)) ?? 0))}
          </span>
        )}
      </button>
      <div className="flex gap-1">
        {paused ? (
          <Button size="sm" variant="primary" disabled={busy} onClick={() => go(startCurrentSprintCard)}>
            {t.backToIt}
          </Button>
        ) : (
          <Button size="sm" variant="ghost" disabled={busy} title={t.skipTitle} onClick={() => go(() => advanceSprint(true))}>
            {t.skip}
          </Button>
        )}
        {!paused && first && (
          <Button size="sm" variant="ghost" disabled={busy} title={t.queueTitle(first.task_title)} onClick={() => go(() => moveOnInQueue({ queueOnly: true }))}>
            {t.queue}
          </Button>
        )}
        <Button size="sm" variant="ghost" disabled={busy} title={t.endTitleShort} onClick={() => go(() => endSprint(true))}>
          {t.end}
        </Button>
      </div>
    </section>
  );
}
