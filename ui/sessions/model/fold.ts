// The session fold: a session's event list, read at one instant, gives the timer. Pure: no clock,
// no cache, nothing kept between calls. Every timer display and the stand-in hub call it.
import type { BlockRecord, Interruption, Phase, Rhythm, Session, SessionEvent, TimerMode, TimerState } from "../../core/hub/sessionTypes.ts";
import { workedMs } from "../../core/model/worked.ts";

export const minuteMs = 60_000;
export const hourMs = 3_600_000;
/** Idle below this much in a block is kept on the block's record but not counted in `idleMs`. */
export const idleFloorMs = 300_000;

const knownTypes: ReadonlySet<string> = new Set([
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

/** A finite number, or null. */
function finite(v: unknown): number | null {
  return typeof v === "number" && Number.isFinite(v) ? v : null;
}

/** A length: a finite number not below 0; anything else counts as 0. */
function length(v: unknown): number {
  const n = finite(v);
  return n !== null && n > 0 ? n : 0;
}

type Inner = "none" | "run" | "pause" | "break" | "parked";

/**
 * Idle time by block number. Blocks count up one at a time, so their numbers index a plain array
 * that grows with them (a large map grows far more slowly); a number that jumps ahead, is negative
 * or is not whole goes to a map instead, so one odd block number cannot make the array huge.
 */
class IdleBook {
  private dense: number[] = [];
  private other: Map<number, number> | null = null;
  any = false;

  get(block: number): number {
    const spare = this.other === null ? 0 : (this.other.get(block) ?? 0);
    return block >= 0 && block < this.dense.length && Number.isInteger(block) ? this.dense[block] + spare : spare;
  }

  set(block: number, ms: number): void {
    this.any = true;
    if (Number.isInteger(block) && block >= 0 && block <= this.dense.length + 64) {
      while (this.dense.length < block) this.dense.push(0);
      this.dense[block] = ms;
      this.other?.delete(block);
    } else {
      (this.other ??= new Map()).set(block, ms);
    }
  }
}

/** The block before an automatically started one, as it stood when its break ended by itself. */
interface AutoStart {
  breakStart: number;
  blockStart: number;
  blockTime: number;
  carried: number;
  bellTime: number | null;
  blockBreak: number;
  breakTaken: number;
}

/** The walk over one event list. One instance per fold; its records become the result. */
class Walk {
  readonly isOpen: boolean;
  readonly isAllotted: boolean;
  readonly workMs: number;
  readonly rhythm: Rhythm | null;
  readonly autoBreaks: boolean;
  readonly autoBlocks: boolean;

  started = false;
  stopped = false;
  startedAt: number | null = null;
  endedAt: number | null = null;

  inner: Inner = "none";
  anchor: number | null = null;

  block = 0;
  blockTime = 0;
  carried = 0;
  overtimeChosen: boolean;
  bellTime: number | null = null;
  blockBreak = 0;

  breakStart: number | null = null;
  breakLen = 0;
  breakTaken = 0;

  auto: AutoStart | null = null;

  bellAt: number | null = null;
  blocksCompleted = 0;

  finished: BlockRecord[] = [];
  finishedTime: number[] = [];
  sumTime = 0;
  sumFocus = 0;
  sumOvertime = 0;

  interruptions: Interruption[] = [];
  openInterruption: Interruption | null = null;
  /** The interruption list is in non-decreasing block order, so a block's own are at its tail. */
  interruptionsSorted = true;

  idle = new IdleBook();

  constructor(workMinutes: number, mode: TimerMode, rhythm: Rhythm | null) {
    this.isOpen = mode === "open";
    this.isAllotted = mode === "allotted";
    this.workMs = this.isOpen ? hourMs : length(workMinutes) * minuteMs;
    this.rhythm = mode === "pomodoro" ? rhythm : null;
    this.autoBreaks = this.rhythm !== null && this.rhythm.changeover !== "manual";
    this.autoBlocks = this.rhythm !== null && this.rhythm.changeover === "auto";
    this.overtimeChosen = this.isAllotted;
  }

  target(): number {
    return Math.max(0, this.workMs - this.carried);
  }

  blockFocus(): number {
    return this.isOpen ? this.blockTime : Math.min(this.blockTime, this.target());
  }

  blockOvertime(): number {
    if (this.isOpen || !this.overtimeChosen) return 0;
    return Math.max(0, this.blockTime - this.target());
  }

  runFrom(t: number): void {
    this.inner = "run";
    this.anchor = t;
  }

  breakLength(): number {
    const r = this.rhythm;
    if (r === null) return 0;
    const every = finite(r.long_break_every) ?? 0;
    let minutes = every > 0 && this.block % every === 0 ? length(r.long_break_minutes) : length(r.short_break_minutes);
    const overtime = this.blockOvertime();
    const ratio = finite(r.flow_break_ratio) ?? 0;
    if (overtime > 0 && ratio > 0) {
      const earned = Math.round((this.carried + this.blockFocus() + overtime) / minuteMs / ratio);
      minutes = Math.max(minutes, earned);
    }
    return minutes * minuteMs;
  }

  beginBreak(t: number): void {
    this.inner = "break";
    this.anchor = null;
    this.breakStart = t;
    this.breakLen = this.breakLength();
  }

  endBreak(t: number): void {
    if (this.breakStart === null) return;
    const taken = Math.max(0, t - this.breakStart);
    this.blockBreak += taken;
    this.breakTaken += taken;
    this.breakStart = null;
  }

  closeBlock(): void {
    const focus = this.blockFocus();
    const overtime = this.blockOvertime();
    this.finished.push({
      index: this.block,
      focus_ms: focus,
      overtime_ms: overtime,
      break_ms: this.blockBreak,
      idle_ms: 0,
      bell_at: this.bellTime,
    });
    this.finishedTime.push(this.blockTime);
    this.sumTime += this.blockTime;
    this.sumFocus += focus;
    this.sumOvertime += overtime;
    this.blockTime = 0;
    this.carried = 0;
    this.bellTime = null;
    this.blockBreak = 0;
    this.overtimeChosen = this.isAllotted;
  }

  closeInterruption(t: number): void {
    const open = this.openInterruption;
    if (open === null) return;
    open.end_at = t;
    open.duration_seconds = Math.round(Math.max(0, t - open.start_at) / 1000);
    this.openInterruption = null;
  }

  /** Calls `fn` for every interruption whose block is the current block. */
  eachInterruptionOfBlock(fn: (i: Interruption) => void): void {
    const list = this.interruptions;
    const n = list.length;
    if (n === 0) return;
    if (this.interruptionsSorted && list[n - 1].block <= this.block) {
      for (let i = n - 1; i >= 0 && list[i].block === this.block; i--) fn(list[i]);
      return;
    }
    for (let i = 0; i < n; i++) if (list[i].block === this.block) fn(list[i]);
  }

  /** Runs the clock forward to `t`, through every bell, automatic break and automatic block on the way. */
  advance(t: number): void {
    for (;;) {
      if (this.inner === "run" && this.anchor !== null) {
        const target = this.target();
        if (!this.isOpen && this.bellTime === null && this.blockTime < target && this.anchor + (target - this.blockTime) <= t) {
          const bell = this.anchor + (target - this.blockTime);
          this.blockTime = target;
          this.anchor = bell;
          this.bellTime = bell;
          this.bellAt = bell;
          this.blocksCompleted += 1;
          this.auto = null;
          continue;
        }
        if (this.autoBreaks && !this.overtimeChosen && this.blockTime >= target) {
          this.beginBreak(this.anchor);
          continue;
        }
        this.blockTime += Math.max(0, t - this.anchor);
        this.anchor = t;
        return;
      }
      if (this.inner === "break" && this.autoBlocks && this.breakStart !== null) {
        const end = this.breakStart + this.breakLen;
        if (!(end <= t)) return;
        // A block that began by itself at this very instant and is already due its next block
        // means a block and a break of no length each: another pass would never move the clock.
        if (this.auto !== null && this.auto.blockStart === end) return;
        this.auto = {
          breakStart: this.breakStart,
          blockStart: end,
          blockTime: this.blockTime,
          carried: this.carried,
          bellTime: this.bellTime,
          blockBreak: this.blockBreak,
          breakTaken: this.breakTaken,
        };
        this.endBreak(end);
        this.closeBlock();
        this.block += 1;
        this.runFrom(end);
        continue;
      }
      return;
    }
  }

  apply(e: SessionEvent): void {
    const at = e.at;
    switch (e.type) {
      case "start":
        this.started = true;
        this.startedAt = at;
        this.runFrom(at);
        this.block = finite(e.block) ?? 1;
        this.carried = length(e.carried_ms);
        return;
      case "pause": {
        this.anchor = null;
        this.inner = "pause";
        const list = this.interruptions;
        if (list.length > 0 && list[list.length - 1].block > this.block) this.interruptionsSorted = false;
        const interruption: Interruption = {
          start_at: at,
          end_at: null,
          duration_seconds: 0,
          reason: typeof e.reason === "string" ? e.reason : null,
          offset_seconds: Math.round((this.carried + this.blockTime) / 1000),
          block: this.block,
        };
        list.push(interruption);
        this.openInterruption = interruption;
        return;
      }
      case "resume":
        this.closeInterruption(at);
        this.runFrom(at);
        return;
      case "label": {
        const list = this.interruptions;
        if (list.length > 0) list[list.length - 1].reason = typeof e.reason === "string" ? e.reason : null;
        return;
      }
      case "overtime":
        this.overtimeChosen = true;
        return;
      case "break":
        this.auto = null;
        this.beginBreak(at);
        return;
      case "focus":
        this.auto = null;
        this.endBreak(at);
        this.closeBlock();
        this.block += 1;
        this.runFrom(at);
        return;
      case "kept_working":
        if (this.inner === "break" && this.breakStart !== null) {
          this.blockTime += Math.max(0, at - this.breakStart);
          this.overtimeChosen = true;
          this.beginBreak(at);
        } else if (this.auto !== null) {
          this.foldBack(this.auto, at);
        }
        return;
      case "back_late": {
        const back = finite(e.back_at);
        if (this.auto !== null && back !== null) this.backLate(this.auto, back, at);
        return;
      }
      case "idle": {
        const block = finite(e.block) ?? this.block;
        this.idle.set(block, this.idle.get(block) + length(e.seconds) * 1000);
        return;
      }
      case "park":
        this.auto = null;
        this.closeInterruption(at);
        this.endBreak(at);
        this.closeBlock();
        this.anchor = null;
        this.inner = "parked";
        return;
      case "unpark":
        this.runFrom(at);
        this.block = finite(e.block) ?? this.block + 1;
        this.carried = length(e.carried_ms);
        return;
      case "stop":
        this.closeInterruption(at);
        this.endBreak(at);
        this.anchor = null;
        if (this.inner !== "parked") this.inner = "none";
        this.stopped = true;
        this.endedAt = at;
        return;
    }
  }

  /** A block that began by itself after a break goes back into the block before it, and the break starts now. */
  foldBack(rec: AutoStart, at: number): void {
    const last = this.finished.pop();
    const lastTime = this.finishedTime.pop();
    if (last !== undefined && lastTime !== undefined) {
      this.sumTime -= lastTime;
      this.sumFocus -= last.focus_ms;
      this.sumOvertime -= last.overtime_ms;
    }
    this.closeInterruption(at);
    const gap = Math.max(0, rec.blockStart - rec.breakStart);
    const lift = Math.round((rec.carried + rec.blockTime + gap) / 1000);
    const into = this.block - 1;
    let moved = 0;
    this.eachInterruptionOfBlock((i) => {
      i.offset_seconds += lift;
      i.block = into;
      moved += 1;
    });
    if (moved > 0 && this.interruptionsSorted) {
      const list = this.interruptions;
      const before = list.length - moved - 1;
      if (before >= 0 && list[before].block > into) this.interruptionsSorted = false;
    }
    const idle = this.idle.get(this.block);
    if (idle > 0) {
      this.idle.set(this.block, 0);
      this.idle.set(into, this.idle.get(into) + idle);
    }
    this.block = into;
    this.carried = rec.carried;
    this.bellTime = rec.bellTime;
    this.blockBreak = rec.blockBreak;
    this.breakTaken = rec.breakTaken;
    this.blockTime = rec.blockTime + gap + this.blockTime;
    this.overtimeChosen = true;
    this.auto = null;
    this.beginBreak(at);
  }

  /** The user came back late from a missed break: the time before `back` leaves the block and becomes break. */
  backLate(rec: AutoStart, back: number, at: number): void {
    this.auto = null;
    const ret = Math.min(Math.max(back, rec.blockStart), at);
    const late = Math.min(this.blockTime, Math.max(0, ret - rec.blockStart));
    this.blockTime -= late;
    const last = this.finished[this.finished.length - 1];
    if (last !== undefined) last.break_ms += late;
    this.breakTaken += late;
    const lateSeconds = Math.round(late / 1000);
    this.eachInterruptionOfBlock((i) => {
      i.offset_seconds = Math.max(0, i.offset_seconds - lateSeconds);
    });
    const idle = this.idle.get(this.block);
    if (idle > 0) this.idle.set(this.block, Math.max(0, idle - late));
  }

  result(mode: TimerMode, now: number): TimerState {
    if (!this.stopped) this.advance(now);

    let current: Interruption | null = null;
    const open = this.openInterruption;
    if (open !== null && !this.stopped) {
      open.duration_seconds = Math.round(Math.max(0, now - open.start_at) / 1000);
      current = open;
    }
    const inBreak = !this.stopped && this.inner === "break" && this.breakStart !== null;
    const breakElapsed = inBreak ? Math.max(0, now - (this.breakStart as number)) : 0;

    const target = this.target();
    let phase: Phase;
    if (!this.started) phase = "idle";
    else if (this.stopped) phase = "stopped";
    else if (this.inner === "parked") phase = "parked";
    else if (open !== null) phase = "paused";
    else if (this.inner === "break") phase = breakElapsed < this.breakLen ? "break" : "break_over";
    else if (this.isOpen || this.blockTime < target) phase = "focus";
    else phase = this.overtimeChosen ? "overtime" : "bell";

    const blockFocus = this.blockFocus();
    const blockOvertime = this.blockOvertime();
    const parked = this.inner === "parked";

    const blocks = this.finished;
    if (this.started && !parked) {
      blocks.push({
        index: this.block,
        focus_ms: blockFocus,
        overtime_ms: blockOvertime,
        break_ms: this.blockBreak + breakElapsed,
        idle_ms: 0,
        bell_at: this.bellTime,
      });
    }
    let idleMs = 0;
    if (this.idle.any) {
      const pool = this.idle;
      for (const record of blocks) {
        const left = pool.get(record.index);
        if (left <= 0) continue;
        const taken = Math.min(left, record.focus_ms + record.overtime_ms);
        record.idle_ms = taken;
        pool.set(record.index, left - taken);
        if (taken >= idleFloorMs) idleMs += taken;
      }
    }

    let progress = 0;
    if (this.isOpen) progress = (this.blockTime % hourMs) / hourMs;
    else if (this.workMs > 0) progress = Math.min(1, (this.carried + this.blockTime) / this.workMs);

    const auto = this.auto;
    const showAuto = auto !== null && !this.stopped && (this.inner === "run" || this.inner === "pause");

    return {
      mode,
      phase,
      workMs: this.workMs,
      activeMs: this.sumTime + this.blockTime,
      focusMs: this.sumFocus + blockFocus,
      overtimeMs: this.sumOvertime + blockOvertime,
      remainingMs: this.isOpen || !this.started ? 0 : Math.max(0, target - this.blockTime),
      progress,
      bellAt: this.bellAt,
      blocksCompleted: this.blocksCompleted,
      startedAt: this.startedAt,
      endedAt: this.endedAt,
      overtimeChosen: this.overtimeChosen,
      interruptions: this.interruptions,
      current,
      rhythm: this.rhythm,
      block: this.block,
      blockFocusMs: parked ? 0 : this.carried + blockFocus,
      blockOvertimeMs: parked ? 0 : blockOvertime,
      breakStartedAt: inBreak ? this.breakStart : null,
      breakEndsAt: inBreak ? (this.breakStart as number) + this.breakLen : null,
      breakMs: inBreak ? this.breakLen : 0,
      breakTakenMs: this.breakTaken + breakElapsed,
      missedBreakSince: showAuto ? auto.breakStart : null,
      autoStartedAt: showAuto ? auto.blockStart : null,
      blocks,
      idleMs,
    };
  }
}

/**
 * Folds a session's events at `now` into the timer state. The rhythm counts only in pomodoro
 * mode. Events of unknown types or without a finite time are skipped; the list is taken to be in
 * time order.
 */
export function SessionFold(
  events: readonly SessionEvent[],
  workMinutes: number,
  now: number,
  mode: TimerMode = "pomodoro",
  rhythm: Rhythm | null = null,
): TimerState {
  const walk = new Walk(workMinutes, mode, rhythm);
  for (let i = 0; i < events.length; i++) {
    const e = events[i];
    // An entry without a usable time cannot be placed on the clock; counting it would spoil every figure.
    if (e == null || !knownTypes.has(e.type) || !Number.isFinite(e.at)) continue;
    if (e.type !== "start") walk.advance(e.at);
    walk.apply(e);
  }
  return walk.result(mode, now);
}

export function sessionStateAt(session: Pick<Session, "events" | "work_minutes" | "mode" | "rhythm">, now: number): TimerState {
  return SessionFold(session.events ?? [], session.work_minutes, now, session.mode, session.rhythm ?? null);
}

/** When the displayed phase will next change by itself (a bell or a break's end), or null. */
export function nextPhaseChangeAt(state: TimerState, now: number): number | null {
  if (state.phase === "focus" && state.mode !== "open") return now + state.remainingMs;
  if (state.phase === "break") return state.breakEndsAt;
  return null;
}

export interface BlockGain {
  block: number;
  ms: number;
}

function workByBlock(state: TimerState): Map<number, number> {
  const sums = new Map<number, number>();
  for (const b of state.blocks) sums.set(b.index, (sums.get(b.index) ?? 0) + b.focus_ms + b.overtime_ms);
  return sums;
}

/** The focus plus overtime each block gained between two instants, in the later fold's block order. */
export function blockTimeBetween(
  events: readonly SessionEvent[],
  workMinutes: number,
  from: number,
  to: number,
  mode: TimerMode = "pomodoro",
  rhythm: Rhythm | null = null,
): BlockGain[] {
  if (!(to > from)) return [];
  const before = workByBlock(
    SessionFold(
      events.filter((e) => e.at <= from),
      workMinutes,
      from,
      mode,
      rhythm,
    ),
  );
  const later = SessionFold(
    events.filter((e) => e.at <= to),
    workMinutes,
    to,
    mode,
    rhythm,
  );
  const after = workByBlock(later);
  const gains: BlockGain[] = [];
  for (const b of later.blocks) {
    const total = after.get(b.index);
    if (total === undefined) continue;
    after.delete(b.index);
    const ms = total - (before.get(b.index) ?? 0);
    if (ms > 0) gains.push({ block: b.index, ms });
  }
  return gains;
}

/** Focus plus overtime of a session at `now`. */
export function sessionWorkMs(session: Pick<Session, "events" | "work_minutes" | "mode" | "rhythm">, now: number): number {
  return workedMs(sessionStateAt(session, now));
}

/** A task's time as the hub reports it, with the sessions that make it up. */
export interface TaskTimeRecord {
  total_seconds: number;
  sessions?: readonly Session[] | null;
}

/**
 * A task's total time: the stored seconds plus the live time of its running sessions, the given
 * running session standing in for the listed copy with the same id.
 */
export function taskTimeMs(record: TaskTimeRecord, now: number, running: Session | null = null): number {
  let ms = (finite(record.total_seconds) ?? 0) * 1000;
  for (const listed of record.sessions ?? []) {
    if (listed.status !== "running") continue;
    const session = running !== null && running.id === listed.id ? running : listed;
    ms += sessionWorkMs(session, now);
  }
  return ms;
}
