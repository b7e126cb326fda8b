import { describe, expect, it } from "vitest";
import { SessionFold, blockTimeBetween, idleFloorMs, nextPhaseChangeAt, sessionStateAt, sessionWorkMs, taskTimeMs } from "./fold.ts";
import type { Changeover, Rhythm, Session, SessionEvent, TimerMode } from "../../core/hub/sessionTypes.ts";

const t = Date.UTC(2026, 0, 12, 9, 0, 0);
const M = 60_000;
const at = (min: number) => t + min * M;

function ev(type: string, min: number, extra: Partial<SessionEvent> = {}): SessionEvent {
  return { type, at: at(min), ...extra };
}

function rhythm(changeover: Changeover, over: Partial<Rhythm> = {}): Rhythm {
  return {
    work_minutes: 25,
    short_break_minutes: 5,
    long_break_minutes: 15,
    long_break_every: 4,
    flow_break_ratio: 5,
    changeover,
    ...over,
  };
}

const fold = (events: SessionEvent[], nowMin: number, mode: TimerMode = "pomodoro", r: Rhythm | null = null, work = 25) =>
  SessionFold(events, work, at(nowMin), mode, r);

const start = ev("start", 0);

describe("phases", () => {
  it.each([
    ["idle", [], 10, null],
    ["focus", [start], 10, null],
    ["paused", [start, ev("pause", 5)], 10, null],
    ["bell", [start], 30, null],
    ["overtime", [start, ev("overtime", 26)], 30, null],
    ["break", [start], 27, rhythm("tap")],
    ["break_over", [start], 31, rhythm("tap")],
    ["parked", [start, ev("park", 10)], 20, rhythm("tap")],
    ["stopped", [start, ev("stop", 10)], 20, null],
  ] as const)("folds to %s", (phase, events, now, r) => {
    expect(fold([...events], now, "pomodoro", r).phase).toBe(phase);
  });

  it("gives every figure 0 before a start", () => {
    const s = fold([ev("pause", 1), ev("idle", 2, { seconds: 600 })], 10);
    expect(s).toMatchObject({
      phase: "idle",
      blocks: [],
      activeMs: 0,
      focusMs: 0,
      overtimeMs: 0,
      remainingMs: 0,
      progress: 0,
      blocksCompleted: 0,
      breakTakenMs: 0,
      idleMs: 0,
      bellAt: null,
      startedAt: null,
    });
  });
});

describe("pomodoro without a rhythm", () => {
  it("rings at the end of the block and waits at the bell however long no event comes", () => {
    const atBell = fold([start], 25);
    expect(atBell).toMatchObject({ phase: "bell", bellAt: at(25), focusMs: 25 * M, overtimeMs: 0, blocksCompleted: 1 });
    const later = fold([start], 60);
    expect(later).toMatchObject({ phase: "bell", focusMs: 25 * M, overtimeMs: 0, activeMs: 60 * M, remainingMs: 0 });
  });

  it("counts everything from the bell on as overtime once overtime is chosen", () => {
    const s = fold([start, ev("overtime", 60)], 61);
    expect(s).toMatchObject({ phase: "overtime", focusMs: 25 * M, overtimeMs: 36 * M, overtimeChosen: true });
    expect(s.blocks[0]).toMatchObject({ index: 1, focus_ms: 25 * M, overtime_ms: 36 * M, bell_at: at(25) });
  });

  it("counts down to the bell with progress over the block", () => {
    const s = fold([start], 10);
    expect(s).toMatchObject({ phase: "focus", remainingMs: 15 * M, progress: 0.4, workMs: 25 * M, bellAt: null });
  });
});

describe("open and allotted modes", () => {
  it("open: never rings, keeps focus and laps its progress each hour", () => {
    const three = fold([start], 180, "open", rhythm("auto"));
    expect(three).toMatchObject({
      phase: "focus",
      remainingMs: 0,
      bellAt: null,
      progress: 0,
      activeMs: 180 * M,
      focusMs: 180 * M,
      rhythm: null,
      workMs: 3_600_000,
    });
    expect(fold([start], 210, "open").progress).toBe(0.5);
    expect(nextPhaseChangeAt(three, at(180))).toBeNull();
  });

  it("allotted: rings once at the allotment and counts the rest as overrun", () => {
    const s = fold([start], 45, "allotted", null, 30);
    expect(s).toMatchObject({ phase: "overtime", bellAt: at(30), focusMs: 30 * M, overtimeMs: 15 * M, overtimeChosen: true });
  });

  it("ignores a rhythm outside pomodoro mode", () => {
    expect(fold([start], 27, "allotted", rhythm("auto"), 25).phase).toBe("overtime");
  });
});

describe("changeover", () => {
  it.each([
    ["manual", "bell", "bell", 1],
    ["tap", "break", "break_over", 1],
    ["smart", "break", "break_over", 1],
    ["auto", "break", "focus", 2],
  ] as const)("%s: %s after the bell, %s once the break is used up", (changeover, at27, at31, blockAt31) => {
    const r = rhythm(changeover);
    expect(fold([start], 27, "pomodoro", r).phase).toBe(at27);
    const later = fold([start], 31, "pomodoro", r);
    expect(later.phase).toBe(at31);
    expect(later.block).toBe(blockAt31);
  });

  it("tap: the break begins at the bell and the next block starts with 'focus'", () => {
    const r = rhythm("tap");
    expect(fold([start], 27, "pomodoro", r)).toMatchObject({ breakStartedAt: at(25), breakEndsAt: at(30), breakMs: 5 * M });
    const s = fold([start, ev("focus", 32)], 32, "pomodoro", r);
    expect(s).toMatchObject({ phase: "focus", block: 2, breakTakenMs: 7 * M, breakStartedAt: null, breakEndsAt: null, breakMs: 0 });
    expect(s.blocks.map((b) => [b.index, b.break_ms])).toEqual([
      [1, 7 * M],
      [2, 0],
    ]);
  });

  it("auto: the next block starts by itself and remembers the missed break until its bell", () => {
    const r = rhythm("auto");
    expect(fold([start], 31, "pomodoro", r)).toMatchObject({ block: 2, autoStartedAt: at(30), missedBreakSince: at(25) });
    expect(fold([start], 56, "pomodoro", r)).toMatchObject({ block: 2, phase: "break", autoStartedAt: null, missedBreakSince: null });
  });
});

describe("break lengths", () => {
  it.each([
    ["after block 1 a short break", 4, 27, 5],
    ["after block 4 the long break", 4, 120, 15],
    ["after block 5 a short break again", 4, 157, 5],
    ["after block 8 the long break", 4, 250, 15],
    ["never a long break with long_break_every 0", 0, 117, 5],
  ])("%s", (_name, every, now, minutes) => {
    const s = fold([start], now, "pomodoro", rhythm("auto", { long_break_every: every }));
    expect(s.phase).toBe("break");
    expect(s.breakMs).toBe(minutes * M);
  });

  it.each([
    ["riding the wave 35 min earns 60 / 5 = 12 min", 5, 5, 12],
    ["a ratio of 0 earns nothing extra", 0, 5, 5],
    ["the normal break wins when it is longer", 5, 20, 20],
  ])("%s", (_name, ratio, short, minutes) => {
    const r = rhythm("tap", { flow_break_ratio: ratio, short_break_minutes: short });
    const s = fold([start, ev("overtime", 10), ev("break", 60)], 61, "pomodoro", r);
    expect(s.overtimeMs).toBe(35 * M);
    expect(s.breakMs).toBe(minutes * M);
    expect(s.breakEndsAt).toBe(at(60 + minutes));
  });
});

describe("carried time across a switch", () => {
  const events = [ev("start", 0, { block: 2, carried_ms: 10 * M })];

  it("rings when the block would have rung without the switch", () => {
    expect(fold(events, 0)).toMatchObject({ progress: 0.4, remainingMs: 15 * M, block: 2 });
    expect(fold(events, 20)).toMatchObject({ phase: "bell", bellAt: at(15), focusMs: 15 * M, blockFocusMs: 25 * M });
  });

  it("treats a negative carried time as none", () => {
    expect(fold([ev("start", 0, { carried_ms: -5 * M })], 10).remainingMs).toBe(15 * M);
  });
});

describe("interruptions", () => {
  it("records each pause with its reason, offset and length, the open one counted to now", () => {
    const s = fold([start, ev("pause", 5, { reason: "Call" }), ev("resume", 7), ev("pause", 12)], 15);
    expect(s.phase).toBe("paused");
    expect(s.interruptions).toEqual([
      { start_at: at(5), end_at: at(7), duration_seconds: 120, reason: "Call", offset_seconds: 300, block: 1 },
      { start_at: at(12), end_at: null, duration_seconds: 180, reason: null, offset_seconds: 600, block: 1 },
    ]);
    expect(s.current).toEqual(s.interruptions[1]);
    expect(s.focusMs).toBe(10 * M);
    expect(nextPhaseChangeAt(s, at(15))).toBeNull();
  });

  it("includes carried time in the offset", () => {
    const s = fold([ev("start", 0, { carried_ms: 10 * M }), ev("pause", 2)], 3);
    expect(s.interruptions[0].offset_seconds).toBe(720);
  });

  it("closes the open interruption on stop", () => {
    const s = fold([start, ev("pause", 5), ev("stop", 9)], 30);
    expect(s.current).toBeNull();
    expect(s.interruptions[0]).toMatchObject({ end_at: at(9), duration_seconds: 240 });
  });

  it.each([
    ["changes nothing without an interruption", [start, ev("label", 3, { reason: "Slack" })], []],
    [
      "renames the latest interruption again",
      [start, ev("pause", 1, { reason: "Call" }), ev("label", 2, { reason: "Slack" }), ev("label", 3, { reason: "Client" })],
      ["Client"],
    ],
    ["renames a closed interruption", [start, ev("pause", 1), ev("resume", 2), ev("label", 3, { reason: "Coffee" })], ["Coffee"]],
  ])("label %s", (_name, events, reasons) => {
    expect(fold(events, 5).interruptions.map((i) => i.reason)).toEqual(reasons);
  });
});

describe("idle per block", () => {
  it.each([
    ["4 minutes stays on the block but under the floor", 240, 4 * M, 0],
    ["6 minutes counts on both", 360, 6 * M, 6 * M],
    ["more than the block's time is capped at its focus", 40 * 60, 20 * M, 20 * M],
  ])("%s", (_name, seconds, blockIdle, idleMs) => {
    const s = fold([start, ev("idle", 20, { seconds })], 20);
    expect(s.blocks[0].idle_ms).toBe(blockIdle);
    expect(s.idleMs).toBe(idleMs);
    expect(s.focusMs).toBe(20 * M);
  });

  it("books idle on the named block and shares one pool between records of the same number", () => {
    const r = rhythm("tap");
    const events = [start, ev("park", 4), ev("unpark", 10, { block: 1 }), ev("idle", 12, { block: 1, seconds: 5 * 60 }), ev("idle", 12, { seconds: -30 })];
    const s = fold(events, 12, "pomodoro", r);
    expect(s.blocks.map((b) => [b.index, b.focus_ms, b.idle_ms])).toEqual([
      [1, 4 * M, 4 * M],
      [1, 2 * M, 1 * M],
    ]);
    expect(s.idleMs).toBe(0);
    expect(idleFloorMs).toBe(5 * M);
  });

  it.each([
    ["far ahead", 1_000_000],
    ["negative", -2],
    ["not whole", 1.5],
  ])("keeps idle of a block numbered %s apart from the others", (_name, block) => {
    const events = [ev("start", 0, { block }), ev("idle", 20, { block, seconds: 6 * 60 }), ev("idle", 20, { block: 3, seconds: 60 })];
    const s = fold(events, 20);
    expect(s.blocks).toEqual([{ index: block, focus_ms: 20 * M, overtime_ms: 0, break_ms: 0, idle_ms: 6 * M, bell_at: null }]);
    expect(s.idleMs).toBe(6 * M);
  });

  it("moves idle between a far-off block and the one before it when a block is folded back", () => {
    const r = rhythm("auto");
    const events = [ev("start", 0, { block: 500 }), ev("idle", 35, { seconds: 120 }), ev("kept_working", 40)];
    const s = fold(events, 40, "pomodoro", r);
    expect(s.block).toBe(500);
    expect(s.blocks.map((b) => [b.index, b.idle_ms])).toEqual([[500, 2 * M]]);
  });

  it("keeps away time at the bell visible as idle once it turns into overtime", () => {
    // The time after a bell is counted only when the user rides the wave; an idle report for
    // that stretch is capped until then, and covers it afterwards so the receipt can remove it.
    const events = [start, ev("idle", 65, { seconds: 40 * 60 })];
    expect(fold(events, 65).blocks[0].idle_ms).toBe(25 * M);
    const rode = fold([...events, ev("overtime", 65)], 65);
    expect(rode.overtimeMs).toBe(40 * M);
    expect(rode.idleMs).toBe(40 * M);
  });
});

describe("parking and stopping", () => {
  const r = rhythm("tap");

  it("a parked session counts no time and carries on with its next block when unparked", () => {
    const parked = fold([start, ev("park", 10)], 40, "pomodoro", r);
    expect(parked).toMatchObject({ phase: "parked", focusMs: 10 * M, activeMs: 10 * M, blockFocusMs: 0, blockOvertimeMs: 0 });
    expect(parked.blocks).toHaveLength(1);
    const back = fold([start, ev("park", 10), ev("unpark", 40)], 50, "pomodoro", r);
    expect(back).toMatchObject({ phase: "focus", block: 2, focusMs: 20 * M, remainingMs: 15 * M });
  });

  it("a stop after a park adds no block of its own", () => {
    const s = fold([start, ev("park", 10), ev("stop", 20)], 90, "pomodoro", r);
    expect(s).toMatchObject({ phase: "stopped", endedAt: at(20), focusMs: 10 * M, activeMs: 10 * M });
    expect(s.blocks).toEqual([{ index: 1, focus_ms: 10 * M, overtime_ms: 0, break_ms: 0, idle_ms: 0, bell_at: null }]);
  });

  it("a stop during a break ends the break and keeps the block", () => {
    const s = fold([start, ev("stop", 28)], 90, "pomodoro", r);
    expect(s).toMatchObject({ phase: "stopped", breakTakenMs: 3 * M, breakStartedAt: null, breakMs: 0 });
    expect(s.blocks).toEqual([{ index: 1, focus_ms: 25 * M, overtime_ms: 0, break_ms: 3 * M, idle_ms: 0, bell_at: at(25) }]);
  });

  it("a stopped session does not change with now", () => {
    const events = [start, ev("pause", 3), ev("stop", 12)];
    expect(fold(events, 13, "pomodoro", r)).toEqual(fold(events, 600, "pomodoro", r));
  });
});

describe("each event type", () => {
  const r = rhythm("tap");

  it.each<[string, SessionEvent[], number, Rhythm | null, Record<string, unknown>]>([
    ["start", [ev("start", 0, { block: 3 })], 1, null, { phase: "focus", block: 3, startedAt: at(0) }],
    ["pause", [start, ev("pause", 5)], 9, null, { phase: "paused", focusMs: 5 * M }],
    ["resume", [start, ev("pause", 5), ev("resume", 9)], 10, null, { phase: "focus", focusMs: 6 * M }],
    ["overtime", [start, ev("overtime", 5)], 30, r, { phase: "overtime", overtimeMs: 5 * M, breakStartedAt: null }],
    ["break", [start, ev("overtime", 5), ev("break", 30)], 31, r, { phase: "break", breakStartedAt: at(30) }],
    ["focus", [start, ev("focus", 29)], 30, r, { phase: "focus", block: 2, breakTakenMs: 4 * M }],
    ["idle", [start, ev("idle", 10, { seconds: 420 })], 10, null, { idleMs: 7 * M }],
    ["park", [start, ev("park", 5)], 9, r, { phase: "parked", block: 1 }],
    ["unpark", [start, ev("park", 5), ev("unpark", 9, { carried_ms: 5 * M })], 10, r, { block: 2, blockFocusMs: 6 * M }],
    ["stop", [start, ev("stop", 5)], 9, null, { phase: "stopped", endedAt: at(5), focusMs: 5 * M }],
  ])("%s", (_type, events, now, rr, expected) => {
    expect(fold(events, now, "pomodoro", rr)).toMatchObject(expected);
  });

  it("skips events of unknown types", () => {
    const plain = [start, ev("pause", 5), ev("resume", 8)];
    const noisy = [start, ev("snooze", 2), ev("pause", 5), ev("resume", 8), { type: "teleport", at: at(9), block: 9 }];
    expect(fold(noisy, 40, "pomodoro", r)).toEqual(fold(plain, 40, "pomodoro", r));
  });

  it("skips events without a usable time instead of spoiling every figure", () => {
    const plain = [start, ev("pause", 5), ev("resume", 8)];
    const broken = [start, { type: "pause", at: Number.NaN }, ev("pause", 5), { type: "idle", at: null as unknown as number, seconds: 60 }, ev("resume", 8)];
    const s = fold(broken, 40, "pomodoro", r);
    expect(s).toEqual(fold(plain, 40, "pomodoro", r));
    expect(Number.isFinite(s.activeMs)).toBe(true);
  });
});

describe("kept working", () => {
  it("turns a running break into overtime and begins the break again, earned anew", () => {
    const r = rhythm("tap");
    const s = fold([start, ev("kept_working", 37)], 38, "pomodoro", r);
    expect(s).toMatchObject({
      phase: "break",
      overtimeMs: 12 * M,
      overtimeChosen: true,
      breakStartedAt: at(37),
      breakMs: 7 * M, // round(37 / 5)
      breakTakenMs: 1 * M,
    });
  });

  it("folds a block that began by itself back into the block before it", () => {
    const r = rhythm("auto");
    const events = [start, ev("pause", 32), ev("resume", 33), ev("idle", 34, { seconds: 60 }), ev("kept_working", 40)];
    const s = fold(events, 41, "pomodoro", r);
    expect(s).toMatchObject({
      phase: "break",
      block: 1,
      focusMs: 25 * M,
      overtimeMs: 14 * M, // the missed 5-minute break and 9 minutes of block 2
      activeMs: 39 * M,
      breakStartedAt: at(40),
      breakMs: 8 * M, // round(39 / 5)
      breakTakenMs: 1 * M,
      missedBreakSince: null,
      autoStartedAt: null,
    });
    expect(s.interruptions).toEqual([{ start_at: at(32), end_at: at(33), duration_seconds: 60, reason: null, offset_seconds: 120 + 30 * 60, block: 1 }]);
    expect(s.blocks).toEqual([{ index: 1, focus_ms: 25 * M, overtime_ms: 14 * M, break_ms: 1 * M, idle_ms: 60_000, bell_at: at(25) }]);
  });

  it("does nothing in a block that was started by hand", () => {
    const r = rhythm("tap");
    const events = [start, ev("focus", 30)];
    expect(fold([...events, ev("kept_working", 35)], 40, "pomodoro", r)).toEqual(fold(events, 40, "pomodoro", r));
  });
});

describe("back late", () => {
  const r = rhythm("auto");

  it.each([
    ["moves the time before the return into the missed break", 35, 5 * M, 10 * M],
    ["moves nothing when the return is before the block began", 20, 10 * M, 5 * M],
    ["clamps a return after the event to the event's own time", 50, 0, 15 * M],
  ])("%s", (_name, backMin, blockFocus, breakTaken) => {
    const s = fold([start, ev("back_late", 40, { back_at: at(backMin) })], 40, "pomodoro", r);
    expect(s).toMatchObject({ block: 2, blockFocusMs: blockFocus, breakTakenMs: breakTaken, autoStartedAt: null, missedBreakSince: null });
    expect(s.blocks[0].break_ms).toBe(breakTaken);
    expect(s.remainingMs).toBe(25 * M - blockFocus);
  });

  it("lowers the offsets and the idle of the block by the late part", () => {
    const events = [start, ev("pause", 38), ev("resume", 39), ev("idle", 40, { seconds: 420 }), ev("back_late", 40, { back_at: at(36) })];
    const s = fold(events, 40, "pomodoro", r);
    expect(s.interruptions[0].offset_seconds).toBe(2 * 60);
    expect(s.blocks[1]).toMatchObject({ index: 2, focus_ms: 3 * M, idle_ms: 1 * M });
  });

  it("needs a time to go back to", () => {
    const s = fold([start, ev("back_late", 40)], 40, "pomodoro", r);
    expect(s.autoStartedAt).toBe(at(30));
  });
});

describe("a fold always finishes", () => {
  const zero = rhythm("auto", { work_minutes: 0, short_break_minutes: 0, long_break_minutes: 0 });

  it("stops a pass of zero-length blocks and breaks instead of looping", () => {
    const s = fold([start], 60, "pomodoro", zero, 0);
    expect(s).toMatchObject({ phase: "break_over", block: 2, activeMs: 0, focusMs: 0, breakStartedAt: at(0), breakTakenMs: 60 * M });
    expect(s.blocks.map((b) => b.index)).toEqual([1, 2]);
  });

  it("lets the user turn the stalled break back into work", () => {
    const s = fold([start, ev("kept_working", 60)], 61, "pomodoro", zero, 0);
    expect(s).toMatchObject({ phase: "break", overtimeMs: 60 * M, breakStartedAt: at(60), breakMs: 12 * M });
  });

  it("goes on folding the events that follow", () => {
    const events = [start, ev("focus", 5), ev("idle", 6, { seconds: 60 }), ev("kept_working", 7), ev("stop", 9)];
    expect(fold(events, 60, "pomodoro", zero, 0).phase).toBe("stopped");
  });

  it("a start carrying the whole block begins its break at once", () => {
    const s = fold([ev("start", 0, { carried_ms: 30 * M })], 1, "pomodoro", rhythm("tap"));
    expect(s).toMatchObject({ phase: "break", breakStartedAt: at(0), bellAt: null, progress: 1 });
  });

  it("zero-length blocks with real breaks step through the day one break at a time", () => {
    const s = fold([start], 60, "pomodoro", rhythm("auto", { short_break_minutes: 10, long_break_every: 0 }), 0);
    expect(s.block).toBe(7);
    expect(s.breakTakenMs).toBe(60 * M);
  });
});

describe("derived readings", () => {
  it("nextPhaseChangeAt: the bell in focus, the break's end in a break, else nothing", () => {
    const r = rhythm("tap");
    expect(nextPhaseChangeAt(fold([start], 10), at(10))).toBe(at(25));
    expect(nextPhaseChangeAt(fold([start], 27, "pomodoro", r), at(27))).toBe(at(30));
    expect(nextPhaseChangeAt(fold([start], 31, "pomodoro", r), at(31))).toBeNull();
    expect(nextPhaseChangeAt(fold([start], 30), at(30))).toBeNull();
  });

  describe("blockTimeBetween", () => {
    const r = rhythm("tap");

    it.each<[string, SessionEvent[], number, number, { block: number; ms: number }[]]>([
      ["a stretch of one block", [start], 5, 15, [{ block: 1, ms: 10 * M }]],
      ["nothing when to is not after from", [start], 15, 15, []],
      [
        "the break is not counted",
        [start, ev("focus", 35)],
        20,
        40,
        [
          { block: 1, ms: 5 * M },
          { block: 2, ms: 5 * M },
        ],
      ],
      ["a pause is not counted", [start, ev("pause", 5), ev("resume", 15)], 0, 20, [{ block: 1, ms: 10 * M }]],
      ["only events up to each end count", [start, ev("stop", 30)], 10, 20, [{ block: 1, ms: 10 * M }]],
    ])("%s", (_name, events, from, to, gains) => {
      expect(blockTimeBetween(events, 25, at(from), at(to), "pomodoro", r)).toEqual(gains);
    });

    it("lists a block that began by itself after an automatic break", () => {
      const gains = blockTimeBetween([start], 25, at(24) + 10_000, at(39), "pomodoro", rhythm("auto"));
      expect(gains).toEqual([
        { block: 1, ms: 50_000 },
        { block: 2, ms: 9 * M },
      ]);
    });
  });

  const session = (id: number, status: Session["status"], events: SessionEvent[]): Session => ({
    id,
    connection_id: 1,
    board_id: "b",
    board_name: "Board",
    task_id: "t",
    task_title: "Task",
    description: null,
    mode: "pomodoro",
    work_minutes: 25,
    rhythm: null,
    run_id: null,
    events,
    status,
    private: false,
    started_at: at(0),
    ended_at: null,
  });

  it("sessionStateAt and sessionWorkMs read the session's own settings", () => {
    const s = { ...session(1, "running", [start, ev("overtime", 30)]), mode: "pomodoro" as const };
    expect(sessionStateAt(s, at(40)).phase).toBe("overtime");
    expect(sessionWorkMs(s, at(40))).toBe(40 * M);
  });

  it("taskTimeMs adds running sessions to the stored total, preferring the given running copy", () => {
    const listed = session(7, "running", [start]);
    const fresher = session(7, "running", [start, ev("pause", 5)]);
    const record = { total_seconds: 600, sessions: [listed, session(8, "tracked", [start, ev("stop", 10)])] };
    expect(taskTimeMs(record, at(20))).toBe(10 * M + 20 * M);
    expect(taskTimeMs(record, at(20), fresher)).toBe(10 * M + 5 * M);
    expect(taskTimeMs({ total_seconds: 90 }, at(20), fresher)).toBe(90_000);
  });
});
