// The buttons and offers of the running session, by phase: with a rhythm (`RunControls`) and without
// (`SessionControls`), and the chain button of a job that moves on step by step.
import { useState } from "react";
import type { Board } from "../../core/hub/records.ts";
import { Button, Chip } from "../../core/kit/index.ts";
import { useSettings } from "../../core/cache/hooks.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { shortcutHint } from "./model/helpers.ts";
import { formatCombo } from "../../core/shortcuts/index.ts";
import { sendSessionEvent } from "../events.ts";
import type { Session, TimerState } from "../../core/hub/sessionTypes.ts";
import { goToNextStep } from "../steps.ts";
import { stopTimer } from "../stop.ts";
import { BackLatePrompt, ForgotToResume, MissedBreakQuestion } from "./Prompts.tsx";
import { focusLinks } from "./links.ts";
import { overBreakPrompt, runControls, sessionControls, type Control } from "./model/rules.ts";
import { focusTexts as T } from "./texts.ts";

const run = (fn: () => Promise<unknown>) => () => void fn();

/** A shortcut action's keys as the keyboard settings show them, for a button's hint; none when unset. */
export function useShortcutHint(action: string): string | undefined {
  const chosen = useUiStore((s) => s.shortcuts);
  const combo = shortcutHint(action, chosen, focusLinks().shortcutDefaults);
  return combo === "" ? undefined : formatCombo(combo);
}

/** The chain button: "End and finish job" on the last step, else "End and start next[: <next>]". */
export function ChainButton({ next, last, size = "md" }: { next: string | null; last: boolean; size?: "sm" | "md" | "lg" }) {
  const [busy, setBusy] = useState(false);
  const label = last ? T.endAndFinishJob : next ? `${T.endAndStartNext}: ${next}` : T.endAndStartNext;
  return (
    <Button
      variant="secondary"
      size={size}
      loading={busy}
      onClick={async () => {
        setBusy(true);
        try {
          await goToNextStep();
        } finally {
          setBusy(false);
        }
      }}
    >
      {label}
    </Button>
  );
}

/** What the controls need to know of the board's job chain. */
export interface ChainInfo {
  on: boolean;
  next: string | null;
  last: boolean;
}

function ReasonChips({ state }: { state: TimerState }) {
  const reasons = useSettings().interruption_reasons ?? [];
  const current = state.current?.reason ?? null;
  return (
    <div className="flex flex-wrap justify-center gap-1.5" data-testid="reason-chips">
      {reasons.map((reason) => (
        <Chip key={reason} active={current === reason} onClick={() => void sendSessionEvent("label", current === reason ? null : reason)}>
          {reason}
        </Chip>
      ))}
    </div>
  );
}

function ControlRow({ children }: { children: React.ReactNode }) {
  return <div className="flex flex-wrap items-center justify-center gap-2">{children}</div>;
}

interface Props {
  session: Session;
  state: TimerState;
  now: number;
  chain: ChainInfo;
  board: Board | null;
  onSwitch: () => void;
}

export function RunControls({ session, state, now, chain, onSwitch }: Props) {
  const keys = {
    interrupt: useShortcutHint("interrupt"),
    toggle: useShortcutHint("toggle"),
    stop: useShortcutHint("stop"),
    switchTask: useShortcutHint("switchTask"),
  };
  const controls = runControls(state, { chain: chain.on }, now);
  const has = (c: Control) => controls.includes(c);
  const upNext = focusLinks().useUpNext();
  const requestsWait = focusLinks().useRequestsWaiting();
  const next = state.block + 1;
  const end = has("chain") ? (
    <ChainButton next={chain.next} last={chain.last} />
  ) : has("end") ? (
    <Button variant="ghost" kbd={keys.stop} onClick={run(() => stopTimer())}>
      {T.endSession}
    </Button>
  ) : null;
  const smallEnd = has("smallEnd") && (
    <Button variant="ghost" size="sm" onClick={run(() => stopTimer())}>
      {T.endSession}
    </Button>
  );
  const over = overBreakPrompt(state, now);

  return (
    <div className="flex flex-col items-center gap-3" data-testid="run-controls" data-phase={state.phase}>
      {has("reasons") && <ReasonChips state={state} />}
      {has("breakOverText") && <p className="text-[14px] text-fg">{T.breakOver(next)}</p>}
      {(state.phase === "break" || state.phase === "break_over") && upNext && (
        <p className="flex items-center gap-2 text-[13px] text-fg-2">
          {T.upNext(upNext.title)}
          <Button variant="ghost" size="sm" onClick={upNext.clear}>
            {T.clear}
          </Button>
        </p>
      )}
      {state.phase === "bell" ? (
        <div className="grid w-full max-w-[460px] grid-cols-2 gap-2">
          <button type="button" className="rounded-xl bg-raised p-3 text-left hover:brightness-110" onClick={run(() => sendSessionEvent("break"))}>
            <div className="text-[14px] font-medium text-break">{T.takeBreak}</div>
            <div className="text-[12px] text-fg-3">{T.takeBreakHint(next)}</div>
          </button>
          <button type="button" className="rounded-xl bg-raised p-3 text-left hover:brightness-110" onClick={run(() => sendSessionEvent("overtime"))}>
            <div className="text-[14px] font-medium text-flow">{T.rideTheWave}</div>
            <div className="text-[12px] text-fg-3">{T.rideTheWaveHint}</div>
          </button>
        </div>
      ) : (
        <ControlRow>
          {has("interrupt") && (
            <Button variant="coral" size="lg" kbd={keys.interrupt} onClick={run(() => sendSessionEvent("pause"))}>
              {T.interruption}
            </Button>
          )}
          {has("resume") && (
            <Button variant="primary" size="lg" kbd={keys.toggle} onClick={run(() => sendSessionEvent("resume"))}>
              {T.resume}
            </Button>
          )}
          {has("takeBreak") && (
            <Button variant="break" size="lg" onClick={run(() => sendSessionEvent("break"))}>
              {T.takeBreak}
            </Button>
          )}
          {has("startBlock") && (
            <Button variant={requestsWait ? "secondary" : "primary"} size="lg" onClick={run(() => sendSessionEvent("focus"))}>
              {T.startBlock(next)}
            </Button>
          )}
          {has("switch") && (
            <Button kbd={keys.switchTask} onClick={onSwitch}>
              {T.switchTask}
            </Button>
          )}
          {end}
        </ControlRow>
      )}
      {has("rideTheWave") && state.phase === "focus" && (
        <Button variant="flow" size="sm" onClick={run(() => sendSessionEvent("overtime"))}>
          {T.rideTheWave}
        </Button>
      )}
      {has("riding") && <p className="max-w-[420px] text-center text-[12.5px] text-flow">{T.riding}</p>}
      {has("keptWorking") && (
        <div className="flex flex-col items-center gap-1">
          <Button variant="ghost" size="sm" onClick={run(() => sendSessionEvent("kept_working"))}>
            {T.keptWorking}
          </Button>
          <p className="max-w-[420px] text-center text-[12px] text-fg-3">{T.keptWorkingHint(state.block)}</p>
        </div>
      )}
      {has("workedThroughBreak") && over && <MissedBreakQuestion minutes={over.minutes} block={over.block} />}
      {state.phase === "focus" && <BackLatePrompt session={session} state={state} now={now} />}
      {has("forgot") && state.current && <ForgotToResume pauseStart={state.current.start_at} now={now} />}
      {smallEnd}
    </div>
  );
}

export function SessionControls({ session, state, now, chain }: Props) {
  const keys = { interrupt: useShortcutHint("interrupt"), toggle: useShortcutHint("toggle"), stop: useShortcutHint("stop") };
  const controls = sessionControls(state, { chain: chain.on });
  const has = (c: Control) => controls.includes(c);
  const stop = run(() => stopTimer());
  const lastHint = chain.last ? T.chainFinishHint : T.chainNextHint(chain.next);
  return (
    <div className="flex flex-col items-center gap-3" data-testid="session-controls" data-phase={state.phase}>
      {has("reasons") && <ReasonChips state={state} />}
      {state.phase === "bell" ? (
        <div className="grid w-full max-w-[460px] grid-cols-2 gap-2">
          <button type="button" className="rounded-xl bg-raised p-3 text-left hover:brightness-110" onClick={run(() => sendSessionEvent("overtime"))}>
            <div className="text-[14px] font-medium text-flow">{T.rideTheWave}</div>
            <div className="text-[12px] text-fg-3">{T.rideTheWaveHint}</div>
          </button>
          {has("chainCard") ? (
            <button type="button" className="rounded-xl bg-raised p-3 text-left hover:brightness-110" onClick={run(() => goToNextStep())}>
              <div className="text-[14px] font-medium text-fg">{chain.last ? T.endAndFinishJob : T.endAndStartNext}</div>
              <div className="text-[12px] text-fg-3">{lastHint}</div>
            </button>
          ) : (
            <button type="button" className="rounded-xl bg-raised p-3 text-left hover:brightness-110" onClick={stop}>
              <div className="text-[14px] font-medium text-fg">{T.tearOff}</div>
              <div className="text-[12px] text-fg-3">{T.tearOffHint(session.task_title)}</div>
            </button>
          )}
        </div>
      ) : (
        <ControlRow>
          {has("interrupt") && (
            <Button variant="coral" size="lg" kbd={keys.interrupt} onClick={run(() => sendSessionEvent("pause"))}>
              {T.interruption}
            </Button>
          )}
          {has("resume") && (
            <Button variant="primary" size="lg" kbd={keys.toggle} onClick={run(() => sendSessionEvent("resume"))}>
              {T.resume}
            </Button>
          )}
          {has("stop") && (
            <Button size="lg" kbd={keys.stop} onClick={stop}>
              {T.stop}
            </Button>
          )}
          {has("stopTearOff") && (
            <Button size="lg" kbd={keys.stop} onClick={stop}>
              {T.stopAndTearOff}
            </Button>
          )}
          {has("chain") && <ChainButton next={chain.next} last={chain.last} size="lg" />}
        </ControlRow>
      )}
      {has("forgot") && state.current && <ForgotToResume pauseStart={state.current.start_at} now={now} />}
    </div>
  );
}
