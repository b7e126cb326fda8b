// The main window's side of the mini timer: it publishes the timer's state over the window bus and
// performs the mini timer's actions (the mini timer never writes a session itself).
import { useEffect, useMemo, useRef } from "react";
import { chainsNext } from "../../core/model/boards/index.ts";
import { emitBus, onBus } from "../../core/bridge/index.ts";
import { useBoards, useJob, useSettings } from "../../core/cache/hooks.ts";
import { useActiveSession, useSessionBreak } from "../activeSession.ts";
import { skipStandaloneBreak } from "../breaks.ts";
import { cachedBreak } from "../chain.ts";
import { sendSessionEvent } from "../events.ts";
import { withStartOptions } from "../start/index.ts";
import { boardOf, chainInfo } from "../focus/SessionView.tsx";
import { startTimer } from "../start.ts";
import { stopTimer } from "../stop.ts";
import { goToNextStep } from "../steps.ts";
import { readMiniAction, type MiniAction, type MiniState } from "./model/mini.ts";

export const miniBus = { state: "mini-state", hello: "mini-hello", action: "mini-action" } as const;

/** Performs one action the mini timer asked for. */
export async function performMiniAction(action: MiniAction): Promise<void> {
  switch (action.do) {
    case "event":
      return sendSessionEvent(action.event);
    case "label":
      return sendSessionEvent("label", action.reason);
    case "stop":
      await stopTimer();
      return;
    case "next_step":
      await goToNextStep();
      return;
    case "skip_break":
      await skipStandaloneBreak();
      return;
    case "next_block": {
      const brk = cachedBreak();
      if (!brk?.task_id || !brk.board_id || !brk.connection_id) return;
      await startTimer(
        withStartOptions({
          connection_id: brk.connection_id,
          board_id: brk.board_id,
          board_name: brk.board_name ?? null,
          task_id: brk.task_id,
          task_title: brk.task_title ?? null,
        }),
      );
      return;
    }
  }
}

export function useMiniTimerBridge(): void {
  const session = useActiveSession().data ?? null;
  const brk = useSessionBreak();
  const reasons = useSettings().interruption_reasons ?? [];
  const boards = useBoards().data;
  const board = session ? boardOf(boards, session) : null;
  const chained = chainsNext(board, session);
  const job = useJob(chained ? board : null).data;
  const chain = session && chained ? chainInfo(board, session, job) : null;
  // Published again whenever any of its parts changes: the lists by what they hold.
  const provider = board?.provider;
  const reasonsKey = reasons.join("\u0000");
  const chainNext = chain?.next;
  const chainLast = chain?.last;
  const hasChain = chain !== null;
  const state: MiniState = useMemo(
    () => ({
      session,
      brk,
      provider: board?.provider ?? "native",
      reasons,
      chain: chain ? { title: chain.next, last: chain.last } : null,
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [session, brk, provider, reasonsKey, chainNext, chainLast, hasChain],
  );
  const latest = useRef(state);
  latest.current = state;

  useEffect(() => {
    void emitBus(miniBus.state, state);
  }, [state]);

  useEffect(() => {
    const stops = [
      onBus(miniBus.hello, () => void emitBus(miniBus.state, latest.current)),
      onBus(miniBus.action, (payload) => {
        const action = readMiniAction(payload);
        if (action) void performMiniAction(action).catch(() => {});
      }),
    ];
    return () => {
      for (const stop of stops) stop();
    };
  }, []);
}

/** Renders nothing; mounts the bridge. */
export function MiniTimerBridge() {
  useMiniTimerBridge();
  return null;
}
