// The mini timer's rules: the window-bus messages it trusts, and which controls each state shows.
// Pure: `now` is passed in.
import type { Break, Session, SessionEventType, TimerState } from "../../../core/hub/sessionTypes.ts";
import { panelTexts as T } from "../texts.ts";

export interface MiniChain {
  /** The title of the job's next step, or null. */
  title: string | null;
  /** The job has no next step. */
  last: boolean;
}

/** What the main window publishes to the mini timer. */
export interface MiniState {
  session: Session | null;
  brk: Break | null;
  provider: string;
  reasons: string[];
  chain: MiniChain | null;
}

export type MiniAction =
  | { do: "event"; event: SessionEventType }
  | { do: "label"; reason: string | null }
  | { do: "stop" }
  | { do: "next_step" }
  | { do: "skip_break" }
  | { do: "next_block" };

const eventTypes: ReadonlySet<string> = new Set<SessionEventType>([
  "start",
  "pause",
  "resume",
  "label",
  "overtime",
  "break",
  "focus",
  "kept_working",
  "back_late",
  "idle",
  "park",
  "unpark",
  "stop",
]);

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function isSession(v: unknown): v is Session {
  return isObject(v) && typeof v.id === "number" && Array.isArray(v.events) && typeof v.mode === "string" && typeof v.work_minutes === "number";
}

function isBreak(v: unknown): v is Break {
  return isObject(v) && typeof v.until === "number" && typeof v.minutes === "number";
}

function isChain(v: unknown): v is MiniChain {
  return isObject(v) && (v.title === null || typeof v.title === "string") && typeof v.last === "boolean";
}

/** A "mini-state" payload, or null when any part of it is missing or of the wrong type. */
export function readMiniState(payload: unknown): MiniState | null {
  if (!isObject(payload)) return null;
  const { session, brk, provider, reasons, chain } = payload;
  if (session !== null && !isSession(session)) return null;
  if (brk !== null && !isBreak(brk)) return null;
  if (typeof provider !== "string") return null;
  if (!Array.isArray(reasons) || !reasons.every((r) => typeof r === "string")) return null;
  if (chain !== null && !isChain(chain)) return null;
  return { session, brk, provider, reasons, chain };
}

/** A "mini-action" payload, or null for a missing field, a wrong type, or an unknown `do` or event. */
export function readMiniAction(payload: unknown): MiniAction | null {
  if (!isObject(payload)) return null;
  switch (payload.do) {
    case "event":
      return typeof payload.event === "string" && eventTypes.has(payload.event) ? { do: "event", event: payload.event as SessionEventType } : null;
    case "label":
      return payload.reason === null || typeof payload.reason === "string" ? { do: "label", reason: payload.reason } : null;
    case "stop":
    case "next_step":
    case "skip_break":
    case "next_block":
      return { do: payload.do };
    default:
      return null;
  }
}

/** What a control does: a message to the main window, or a panel command of the host. */
export type MiniDo = MiniAction | { do: "mini_to_quick" } | { do: "show_main" };

export interface MiniControl {
  label: string;
  act: MiniDo;
  /** Brings the main window forward too (to show the receipt or the job). */
  showsMain?: boolean;
  primary?: boolean;
}

export interface ControlInputs {
  state: TimerState;
  session: Session;
  chain: MiniChain | null;
  desktop: boolean;
  now: number;
}

/** "I kept working" is offered during the first min(5 minutes, break length) of a break. */
export const keptWorkingMs = 300_000;
/** "Ride the wave past the bell" is offered with at most this much left. */
export const rideOfferMs = 120_000;

const ev = (event: SessionEventType): MiniAction => ({ do: "event", event });

function chainButton(chain: MiniChain): MiniControl {
  return chain.last ? { label: T.finishJob, act: { do: "next_step" }, showsMain: true } : { label: T.nextStep, act: { do: "next_step" } };
}

/** The controls of a running session, by state (the reason chips of a pause are separate). */
export function miniControls({ state, session, chain, desktop, now }: ControlInputs): MiniControl[] {
  const rhythm = state.rhythm !== null;
  const end: MiniControl = chain ? chainButton(chain) : { label: rhythm ? T.endSession : T.stop, act: { do: "stop" }, showsMain: true };
  const switchTask: MiniControl[] = desktop ? [{ label: T.switchTask, act: { do: "mini_to_quick" } }] : [];
  const interruption: MiniControl = { label: T.interruption, act: ev("pause") };
  switch (state.phase) {
    case "paused":
      // "Switch task" belongs to a run (a session with a rhythm) without a chain.
      return [{ label: T.resume, act: ev("resume"), primary: true }, end, ...(rhythm && !chain ? switchTask : [])];
    case "break":
    case "break_over": {
      const out: MiniControl[] = [{ label: T.startBlock(state.block + 1), act: ev("focus"), primary: true }];
      const since = state.breakStartedAt !== null ? now - state.breakStartedAt : Infinity;
      if (state.phase === "break" && since < Math.min(keptWorkingMs, state.breakMs)) out.push({ label: T.keptWorking, act: ev("kept_working") });
      out.push(chain ? chainButton(chain) : { label: T.endSession, act: { do: "stop" }, showsMain: true });
      return out;
    }
    case "bell":
      if (rhythm) {
        return [
          { label: T.takeBreak, act: ev("break"), primary: true },
          { label: T.rideTheWave, act: ev("overtime") },
          { label: T.endSession, act: { do: "stop" }, showsMain: true },
        ];
      }
      return [
        { label: T.rideTheWave, act: ev("overtime"), primary: true },
        chain ? chainButton(chain) : { label: T.tearOff, act: { do: "stop" }, showsMain: true },
      ];
    case "overtime":
      if (rhythm) {
        return [
          interruption,
          { label: T.takeBreak, act: ev("break"), primary: true },
          ...switchTask,
          { label: T.endSession, act: { do: "stop" }, showsMain: true },
        ];
      }
      return [interruption, chain ? chainButton(chain) : { label: T.stopAndTearOff, act: { do: "stop" }, showsMain: true }];
    case "focus": {
      if (!rhythm) return [interruption, end];
      const out: MiniControl[] = [interruption, end, ...switchTask];
      const rhythmOf = state.rhythm ?? session.rhythm;
      if (rhythmOf && rhythmOf.changeover !== "manual" && !state.overtimeChosen && state.remainingMs <= rideOfferMs)
        out.push({ label: T.ridePastBell, act: ev("overtime") });
      return out;
    }
    default:
      return [];
  }
}

/** The header's first line: "<board>", " · <mode>" and, for allotted, " <allotment>" outside pomodoro. */
export function miniBoardLine(session: Session, allotment: (minutes: number) => string): string {
  const board = session.board_name ?? "";
  if (session.mode === "open") return `${board} · ${T.open}`;
  if (session.mode === "allotted") return `${board} · ${T.allotted} ${allotment(session.work_minutes)}`;
  return board;
}

/** The header's block line of a run: "Block <n>" or "Block <n> done", and " · <m> minute break" in a break. */
export function miniBlockLine(state: TimerState): string | null {
  if (!state.rhythm) return null;
  const done = state.phase === "bell" || state.phase === "overtime" || state.phase === "break" || state.phase === "break_over";
  const head = done ? T.blockDone(state.block) : T.block(state.block);
  return state.phase === "break" || state.phase === "break_over" ? `${head} · ${T.minuteBreak(Math.round(state.breakMs / 60_000))}` : head;
}
