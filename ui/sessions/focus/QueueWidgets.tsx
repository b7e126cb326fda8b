// Queue and sprint widgets, the running task's time and the done mark. Their data comes from the
// queue's slot; with it empty they show nothing.
import { useCallback } from "react";
import { Button } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useActiveSession } from "../activeSession.ts";
import { clockShape, formatClock } from "../model/format.ts";
import { sessionWorkMs } from "../model/fold.ts";
import { FaceText } from "../FaceText.tsx";
import { useFaceTime } from "../ticking.ts";
import { focusLinks } from "./links.ts";
import { arcPath } from "./model/ring.ts";
import { clockBoxStyle } from "./model/rules.ts";
import { focusTexts as T } from "./texts.ts";

/** The sidebar's strip: "Queue · <n> left" with the next task, or what the queue is waiting on. */
export function QueueStrip() {
  const q = focusLinks().useQueue();
  if (!q || q.kind !== "queue") return null;
  const line = q.next ? T.queueNext(q.next.title) : q.watching ? T.watching(q.watching) : q.skipped ? T.skippedWaiting(q.skipped) : null;
  return (
    <div className="flex items-center gap-2 rounded-lg bg-raised px-2 py-1.5 text-[12px]" data-testid="queue-strip">
      <div className="min-w-0 flex-1">
        <div className="text-fg">{T.queueLeft(q.left)}</div>
        {line && <div className="truncate text-fg-3">{line}</div>}
      </div>
      {q.next && (
        <Button size="sm" onClick={() => void q.takeNext()}>
          {T.start}
        </Button>
      )}
    </div>
  );
}

/** The header's button: "Sprint · <i> of <n>" (or "Paused: <task>"), else "Queue · <n>"; it opens the queue. */
export function QueueButton() {
  const q = focusLinks().useQueue();
  if (!q) return null;
  const label = q.kind === "sprint" ? (q.paused ? T.pausedCard(q.paused) : T.sprintOf(q.index ?? 1, q.total ?? q.left)) : T.queueCount(q.left);
  return (
    <Button size="sm" onClick={() => useUiStore.getState().setQueueWindow("mine")} data-testid="queue-button">
      {label}
    </Button>
  );
}

/** The start view's way back into the queue or the sprint. */
export function QueueOrSprintButton() {
  const q = focusLinks().useQueue();
  if (!q || !q.next) return null;
  const label = q.kind === "sprint" ? T.backToSprint(q.next.title, q.left) : T.nextInQueue(q.next.title, q.left);
  return (
    <Button variant="primary" onClick={() => void q.takeNext()} data-testid="queue-or-sprint">
      {label}
    </Button>
  );
}

/**
 * The running task's focus plus overtime, in a box of a fixed size, the digits placed out of the
 * header's flow: a new second writes the digits alone (`FaceText`); the box renders again only as the
 * clock's length changes.
 */
export function ActiveTaskTime() {
  const session = useActiveSession().data ?? null;
  const clockAt = useCallback((t: number) => (session ? formatClock(sessionWorkMs(session, t)) : ""), [session]);
  const shape = clockShape(clockAt(useFaceTime((t) => clockShape(clockAt(t)))));
  if (!session) return null;
  return (
    <span className="tnum text-fg-2" style={{ ...clockBoxStyle(shape, 12), position: "relative" }} title={T.activeTaskTime} data-testid="active-task-time">
      <FaceText className="absolute inset-0" textAt={clockAt} />
    </span>
  );
}

/** A 72-pixel animated ring mark: a 300° focus arc and a short coral notch. */
export function DoneBurst() {
  return (
    <svg width={72} height={72} viewBox="0 0 360 360" className="animate-[spin_1.2s_ease-out_1]" aria-hidden data-testid="done-burst">
      <path d={arcPath(0, 300, 156)} fill="none" stroke="var(--vt-focus)" strokeWidth={22} strokeLinecap="round" />
      <path d={arcPath(318, 18, 169)} fill="none" stroke="var(--vt-coral)" strokeWidth={14} strokeLinecap="round" />
    </svg>
  );
}
