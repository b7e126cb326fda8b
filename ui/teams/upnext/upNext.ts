// Up next: a queue card chosen "After my break" waits in the teams' store and starts when the break
// ends. As the timer's focus guard it takes the place of the "focus" event that ends a break.
import { useEffect } from "react";
import type { Session } from "../../core/hub/records.ts";
import { useActiveSession } from "../../sessions/index.ts";
import { sessionStateAt } from "../../sessions/model/index.ts";
import { queueDeps } from "../queue/links.ts";
import { startQueueHead } from "../queue/operations.ts";
import { sameQueueCard } from "../queue/rules.ts";
import { useTeamsStore, type UpNextOffer } from "../store.ts";

export type { UpNextOffer };

export const upNextCheckMs = 3000;

const offer = () => useTeamsStore.getState().upNext;

/**
 * Clears the offer and starts the queue's first card. Answers the start's result: false when there
 * was nothing to take or the start failed, so the "focus" event that asked goes out after all.
 */
export async function takeUpNext(): Promise<boolean> {
  if (!offer()) return false;
  useTeamsStore.getState().setUpNext(null);
  return startQueueHead();
}

const inBreak = (s: Session, now: number) => {
  const phase = sessionStateAt(s, now).phase;
  return phase === "break" || phase === "break_over";
};

const onFrom = (s: Session | null, o: UpNextOffer) =>
  !!s &&
  !!o.from &&
  s.task_id !== null &&
  s.board_id !== null &&
  s.connection_id !== null &&
  sameQueueCard({ connection_id: s.connection_id, board_id: s.board_id, task_id: s.task_id }, o.from);

/** What the offer does now: dropped (the session changed or stopped), taken (out of its break) or kept. */
export function upNextStep(o: UpNextOffer | null, running: Session | null, now: number): "drop" | "take" | "wait" | null {
  if (!o) return null;
  if (!running || !onFrom(running, o)) return "drop";
  return inBreak(running, now) ? "wait" : "take";
}

/** Main window: watches the offer against the running session. */
export function useUpNext(): void {
  const upNext = useTeamsStore((s) => s.upNext);
  const running = useActiveSession().data ?? null;
  useEffect(() => {
    const act = () => {
      const step = upNextStep(offer(), queueDeps().running() ?? running, queueDeps().now());
      if (step === "drop") useTeamsStore.getState().setUpNext(null);
      if (step === "take") void takeUpNext();
    };
    act();
    if (!upNext) return;
    const timer = setInterval(act, upNextCheckMs);
    return () => clearInterval(timer);
  }, [upNext, running]);
}

// ---- the quick box's focus ---------------------------------------------------------------------

let focusBox: (() => void) | null = null;
let focusAsked = false;

/** Remembers how to focus the quick box (null when it goes away); a focus asked for earlier runs now. */
export function registerQuickBoxFocus(fn: (() => void) | null): void {
  focusBox = fn;
  if (fn && focusAsked) {
    focusAsked = false;
    fn();
  }
}

export function focusQuickBox(): void {
  if (focusBox) focusBox();
  else focusAsked = true;
}
