// The bar's Start/Pause key and dial, as the host forwards them ("busy-bar-input"): every event is
// answered at once with its outcome, then turned into timer, queue or sprint operations.
import { useEffect, useRef } from "react";
import { hostInvoke, inDesktopShell, onBus } from "../core/bridge/index.ts";
import { queryKeys } from "../core/cache/queryKeys.ts";
import { currentSettings } from "../core/cache/reads.ts";
import type { Board } from "../core/hub/records.ts";
import type { BusyBarSettings } from "../core/stores/index.ts";
import { sessionStateAt, type Session } from "../sessions/model/index.ts";
import { queueBadge } from "./badge.ts";
import { barDeps } from "./deps.ts";
import { barLinks } from "./links.ts";
import { barOutcome, barTaskKey, composeTimerScreen, rememberTrail, splitByTrail, turnReason, type BarTrail } from "./model/index.ts";
import { drawBusyBar } from "./request.ts";
import { dialTexts, outcomeTexts, reasonTexts } from "./texts.ts";

export const inputEvent = "busy-bar-input";
export const START_PAUSE_KEY = 2;
export const DIAL_KEY = 0;
export const STOP_HOLD_MS = 1_500;
export const FINISH_HOLD_MS = 1_500;
export const FINISH_PROMPT_MS = 5_000;
export const BROWSE_MS = 5_000;
export const REASON_COMMIT_MS = 1_500;
const BOARDS_FRESH_MS = 60_000;
const RUN_FRESH_MS = 10_000;

/** One key or dial event as the host sends it; anything else reads as nothing. */
export interface BarInput {
  kind: "key" | "dial" | null;
  key: number | null;
  down: boolean;
  step: number;
  seq: number | null;
}

export function readBarInput(payload: unknown): BarInput {
  const p = payload !== null && typeof payload === "object" ? (payload as Record<string, unknown>) : {};
  const whole = (v: unknown): number | null => (typeof v === "number" && Number.isSafeInteger(v) ? v : null);
  const seq = whole(p.seq);
  return {
    kind: p.kind === "key" || p.kind === "dial" ? p.kind : null,
    key: whole(p.key),
    down: p.down === true,
    step: whole(p.step) ?? 0,
    seq: seq !== null && seq >= 0 ? seq : null,
  };
}

export interface BrowseEntry {
  way: "next" | "back";
  key: string;
  title: string;
  go: () => unknown;
}

export interface BrowseLists {
  next: BrowseEntry[];
  back: BrowseEntry[];
  ahead: BrowseEntry[];
}

/** The browse trail of the page: outlives the hook, so the order of one browse is kept. */
let pageTrail: BarTrail | null = null;

export function barTrail(): BarTrail | null {
  return pageTrail;
}

export function setBarTrail(trail: BarTrail | null): void {
  pageTrail = trail;
}

function runningSession(): Session | null {
  const s = barDeps().cachedActiveSession();
  return s && s.status === "running" ? s : null;
}

/** Whether moving on from the session has somewhere to go: a sprint, or a queue being worked. */
export function hasNextWork(session: Session): boolean {
  if (barLinks().currentSprintCard() !== null) return true;
  return queueBadge(session) !== null;
}

/** Every task the dial can go to from the running one: ahead in the queue, back through the run. */
export async function buildBrowseLists(session: Session): Promise<BrowseLists> {
  const links = barLinks();
  const deps = barDeps();
  const ahead: BrowseEntry[] = [];
  const waiting = links.currentSprintCard() !== null ? links.sprintCards().filter((c) => c.state === "waiting") : [];
  for (const card of waiting) {
    ahead.push({ way: "next", key: barTaskKey(card), title: card.task_title, go: () => links.startSprintCard(card) });
  }
  if (waiting.length === 0) {
    const shared = links.activeSharedQueue();
    if (shared) {
      for (const item of links.openSharedItems(shared)) {
        ahead.push({ way: "next", key: barTaskKey(item), title: item.task_title, go: () => links.takeSharedItem(shared, { itemId: item.id }) });
      }
    } else {
      const queue = deps.cachedMyQueue();
      for (const c of queue) {
        const go = async () => {
          const saved = await deps.saveQueue([c, ...queue.filter((other) => other !== c)]);
          if (saved) await deps.startQueueHead();
        };
        ahead.push({ way: "next", key: barTaskKey(c), title: c.task_title, go });
      }
    }
  }
  const current = barTaskKey(session);
  const split = splitByTrail(pageTrail, current, ahead);
  const back: BrowseEntry[] = split.back.map((e) => ({ ...e, way: "back" }));
  if (session.run_id !== null && session.run_id !== undefined) {
    const runId = session.run_id;
    try {
      const sessions = await deps.qc.fetchQuery({
        queryKey: ["sessions", "run", runId],
        queryFn: () => deps.runSessions(runId),
        staleTime: RUN_FRESH_MS,
      });
      const newestFirst = [...sessions].sort((a, b) => b.started_at - a.started_at);
      for (const s of newestFirst) {
        const key = barTaskKey(s);
        if (s.status !== "parked" || key === current || back.some((e) => e.key === key)) continue;
        back.push({
          way: "back",
          key,
          title: s.task_title ?? "",
          go: () =>
            deps.switchSessionTask({
              connection_id: s.connection_id ?? "",
              board_id: s.board_id ?? "",
              board_name: s.board_name,
              task_id: s.task_id ?? "",
              task_title: s.task_title,
            }),
        });
      }
    } catch {
      // the run's tasks are a nicety: the queue's still browse
    }
  }
  return { next: split.next, back, ahead };
}

async function sessionBoard(session: Session): Promise<Board | null> {
  const { qc, boards } = barDeps();
  const find = (list: Board[] | undefined) =>
    list?.find((b) => String(b.connection_id) === String(session.connection_id) && String(b.id) === String(session.board_id)) ?? null;
  const cached = find(qc.getQueryData<Board[]>(queryKeys.allBoards));
  if (cached) return cached;
  try {
    return find(await qc.fetchQuery({ queryKey: queryKeys.allBoards, queryFn: boards, staleTime: BOARDS_FRESH_MS }));
  } catch {
    return null;
  }
}

/** Completes the running task and moves on: the sprint, the shared queue, or the user's queue. */
export async function finishAndGoNext(session: Session): Promise<void> {
  const links = barLinks();
  const deps = barDeps();
  const inSprint = links.currentSprintCard() !== null;
  const shared = links.activeSharedQueue();
  const board = await sessionBoard(session);
  if (!board) return;
  await deps.completeActiveTask(board);
  if (deps.cachedActiveSession()?.id !== session.id) return;
  if (inSprint) await links.advanceSprint();
  else if (shared) await links.takeSharedItem(shared);
  else await deps.startQueueHead({ requeue: false });
}

/** Whether the bar's events are listened to: the link on, over the local network or USB. */
export function listensTo(settings: Pick<BusyBarSettings, "enabled" | "address">): boolean {
  return settings.enabled && typeof settings.address === "string" && settings.address.trim().startsWith("http://");
}

export function useBusyBarInput(settings: BusyBarSettings): void {
  const latest = useRef(settings);
  latest.current = settings;
  const applies = inDesktopShell && listensTo(settings);
  const address = settings.address;

  useEffect(() => {
    if (!applies) return;
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const after = (ms: number, fn: () => void) => {
      const t = setTimeout(() => {
        timers.delete(t);
        fn();
      }, ms);
      timers.add(t);
      return t;
    };
    const cancel = (t: ReturnType<typeof setTimeout> | null) => {
      if (t === null) return;
      clearTimeout(t);
      timers.delete(t);
    };

    let stopHold: ReturnType<typeof setTimeout> | null = null;
    let stopFired = false;
    let finishHold: ReturnType<typeof setTimeout> | null = null;
    let consumed = false;
    let prompt: { sessionId: number; timer: ReturnType<typeof setTimeout> } | null = null;
    let lists: Promise<BrowseLists> | null = null;
    let shown: BrowseLists | null = null;
    let offset = 0;
    let browseTimer: ReturnType<typeof setTimeout> | null = null;
    let picking: { choice: string | null } | null = null;
    let reasonTimer: ReturnType<typeof setTimeout> | null = null;

    const redraw = (session: Session, titleOverride?: string, labelOverride?: string) => {
      const now = barLinks().now();
      const screen = composeTimerScreen(session, now, latest.current, labelOverride, queueBadge(session, now), titleOverride);
      if (screen) void drawBusyBar(latest.current, screen.elements);
    };
    const redrawRunning = () => {
      const s = runningSession();
      if (s) redraw(s);
    };
    const closePrompt = () => {
      if (prompt) cancel(prompt.timer);
      prompt = null;
    };
    const resetBrowse = () => {
      cancel(browseTimer);
      browseTimer = null;
      lists = null;
      shown = null;
      offset = 0;
    };
    const chosen = (): BrowseEntry | null => {
      if (!shown || offset === 0) return null;
      return offset > 0 ? (shown.next[offset - 1] ?? null) : (shown.back[-offset - 1] ?? null);
    };

    const dial = async (session: Session, step: number) => {
      if (prompt) {
        closePrompt();
        redraw(session);
        return;
      }
      const state = sessionStateAt(session, barLinks().now());
      if (state.phase === "focus" || state.phase === "overtime") {
        const building = (lists ??= buildBrowseLists(session));
        const built = await building;
        if (lists !== building) return; // the browse ended while its lists were built
        shown = built;
        offset = Math.max(-built.back.length, Math.min(built.next.length, offset + step));
        const entry = chosen();
        redraw(session, entry ? `${entry.way === "next" ? dialTexts.next : dialTexts.back}: ${entry.title}` : undefined);
        cancel(browseTimer);
        browseTimer = after(BROWSE_MS, () => {
          resetBrowse();
          redrawRunning();
        });
        return;
      }
      if (state.phase === "paused") {
        const reasons = currentSettings(barDeps().qc).interruption_reasons ?? [];
        const current = picking ? picking.choice : (state.current?.reason ?? null);
        const choice = turnReason(reasons, current, step);
        picking = { choice };
        redraw(session, undefined, choice ?? reasonTexts.none);
        cancel(reasonTimer);
        reasonTimer = after(REASON_COMMIT_MS, () => {
          const reason = picking ? picking.choice : null;
          picking = null;
          void barDeps().sendSessionEvent("label", reason);
        });
      }
    };

    const startPause = (session: Session, down: boolean) => {
      const deps = barDeps();
      if (down) {
        stopFired = false;
        cancel(stopHold);
        stopHold = after(STOP_HOLD_MS, () => {
          stopHold = null;
          stopFired = true;
          void deps.stopTimer();
        });
        return;
      }
      cancel(stopHold);
      stopHold = null;
      if (!stopFired) {
        if (sessionStateAt(session, barLinks().now()).phase === "bell") void deps.sendSessionEvent("break");
        else void deps.toggleTimer();
      }
      stopFired = false;
    };

    const dialPress = (session: Session, down: boolean) => {
      const deps = barDeps();
      const links = barLinks();
      if (down) {
        if (prompt) {
          const forThis = prompt.sessionId === session.id;
          closePrompt();
          if (forThis) void finishAndGoNext(session);
          consumed = true;
          return;
        }
        if (sessionStateAt(session, links.now()).phase === "bell") {
          consumed = true;
          void deps.sendSessionEvent("overtime");
          return;
        }
        consumed = false;
        cancel(finishHold);
        finishHold = after(FINISH_HOLD_MS, () => {
          finishHold = null;
          consumed = true;
          const s = runningSession();
          if (!s || chosen() !== null) return;
          const phase = sessionStateAt(s, barLinks().now()).phase;
          if ((phase !== "focus" && phase !== "overtime") || !hasNextWork(s)) return;
          closePrompt();
          prompt = {
            sessionId: s.id,
            timer: after(FINISH_PROMPT_MS, () => {
              prompt = null;
              redrawRunning();
            }),
          };
          redraw(s, dialTexts.finishPrompt + (s.task_title ?? ""));
        });
        return;
      }
      cancel(finishHold);
      finishHold = null;
      if (consumed) {
        consumed = false;
        return;
      }
      const entry = chosen();
      if (entry && shown) {
        pageTrail = rememberTrail(pageTrail, barTaskKey(session), shown.ahead, entry.key);
        resetBrowse();
        void Promise.resolve(entry.go()).catch(() => {});
        return;
      }
      const shared = links.activeSharedQueue();
      if (shared) void Promise.resolve(links.takeSharedItem(shared)).catch(() => {});
      else if (deps.cachedMyQueue().length > 0) void deps.startQueueHead();
    };

    const onInput = (payload: unknown) => {
      try {
        const input = readBarInput(payload);
        const session = runningSession();
        const outcome = barOutcome(latest.current.pause, session, barLinks().now());
        // The host numbers every event it forwards: one without a number came from elsewhere.
        if (input.seq === null) return;
        hostInvoke("busy_bar_handled", { seq: input.seq, outcome }).catch(() => {});
        if (outcome !== outcomeTexts.handled || !session) return;
        if (input.kind === "dial" && input.step !== 0) void dial(session, input.step).catch(() => {});
        else if (input.kind === "key" && input.key === START_PAUSE_KEY) startPause(session, input.down);
        else if (input.kind === "key" && input.key === DIAL_KEY) dialPress(session, input.down);
      } catch {
        // an event of a shape no bar sends changes nothing
      }
    };

    hostInvoke("busy_bar_listen", { address }).catch(() => {});
    const stop = onBus(inputEvent, onInput);
    return () => {
      for (const t of timers) clearTimeout(t);
      timers.clear();
      stop();
      hostInvoke("busy_bar_listen", { address: null }).catch(() => {});
    };
  }, [applies, address]);
}
