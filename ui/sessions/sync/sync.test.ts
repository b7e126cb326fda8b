// The timer sync's rules: the menu bar over every phase, and each bell and break end announced once.
import type { Break, Session, SessionEvent } from "../../core/hub/records.ts";
import { sessionStateAt } from "../model/fold.ts";
import type { Rhythm, TimerState } from "../../core/hub/sessionTypes.ts";
import { session, T0 } from "../test/recordingHub.ts";
import type { TrayStep } from "../../core/bridge/index.ts";
import { bellListKey, readBellList, trayPayload, trayTitle, type TrayPayload } from "./model/tray.ts";
import { freshMemory, syncTick, trayAheadMs, type SyncMemory, type SyncOutlets } from "./sync.ts";

const s = 1000;
const min = 60 * s;
// T0 is 09:00; runs start at 09:30, so block 2's bell rings at 10:25:00.
const at = (hh: number, mm: number, ss = 0) => T0 + ((hh - 9) * 60 + mm) * min + ss * s;
const start = at(9, 30);

const rhythmOf = (changeover: Rhythm["changeover"]): Rhythm => ({
  work_minutes: 25,
  short_break_minutes: 5,
  long_break_minutes: 15,
  long_break_every: 4,
  flow_break_ratio: 0,
  changeover,
});

const run = (changeover: Rhythm["changeover"], events: SessionEvent[] = []): Session =>
  session({ id: 42, rhythm: rhythmOf(changeover), run_id: 7, started_at: start, events: [{ type: "start", at: start }, ...events] });

/** A recording of every effect, over a storage of its own. */
function recorder(store = new Map<string, string>()) {
  const said: Array<[string, string]> = [];
  const chimes: string[] = [];
  const timing: boolean[] = [];
  const trays: TrayPayload[] = [];
  const plans: TrayStep[][] = [];
  const out: SyncOutlets = {
    storage: {
      getItem: (k) => store.get(k) ?? null,
      setItem: (k, v) => void store.set(k, v),
    },
    chime: (kind) => void chimes.push(kind),
    notify: (title, body) => void said.push([title, body]),
    setTiming: (a) => void timing.push(a),
    setTrayState: (p, next) => {
      trays.push(p);
      plans.push(next);
    },
  };
  return { out, said, chimes, timing, trays, plans, store };
}

/** Ticks one window through the given moments; answers what it announced. */
function ticks(sess: Session | null, brk: Break | null, moments: number[], rec = recorder(), memory: SyncMemory = freshMemory()) {
  for (const now of moments) syncTick(sess, brk, now, memory, rec.out);
  return rec;
}

const fold = (sess: Session, now: number): TimerState => sessionStateAt(sess, now);

describe("the menu bar over every phase", () => {
  const pomodoro = session({ started_at: T0 });
  const open = session({ mode: "open", started_at: T0 });
  const noRhythmBell = session({ started_at: T0 });
  const paused = session({
    events: [
      { type: "start", at: T0 },
      { type: "pause", at: T0 + 10 * min },
    ],
  });
  const overtime = session({
    events: [
      { type: "start", at: T0 },
      { type: "overtime", at: T0 + 25 * min },
    ],
  });
  const allotted = session({ mode: "allotted", work_minutes: 30 });
  const tap = run("tap", [{ type: "focus", at: at(10, 0) }]);
  const stopped = session({
    events: [
      { type: "start", at: T0 },
      { type: "stop", at: T0 + min },
    ],
  });

  it.each<[string, TimerState | null, number | null, number, TrayPayload]>([
    [
      "focus counts down",
      fold(pomodoro, T0 + 1 * s),
      null,
      T0 + 1 * s,
      { title: "● 24:59", toggle_label: "Pause (interruption)", toggle_enabled: true, stop_enabled: true },
    ],
    [
      "open timer counts up",
      fold(open, T0 + 65 * min),
      null,
      T0 + 65 * min,
      { title: "↑ 1:05:00", toggle_label: "Pause (interruption)", toggle_enabled: true, stop_enabled: true },
    ],
    [
      "paused counts the pause from zero",
      fold(paused, T0 + 10 * min + 3 * s),
      null,
      T0 + 10 * min + 3 * s,
      { title: "❚❚ 00:03", toggle_label: "Resume", toggle_enabled: true, stop_enabled: true },
    ],
    [
      "bell",
      fold(noRhythmBell, T0 + 26 * min),
      null,
      T0 + 26 * min,
      { title: "◎ Block done", toggle_label: "Pause (interruption)", toggle_enabled: true, stop_enabled: true },
    ],
    [
      "overtime without a rhythm",
      fold(overtime, T0 + 27 * min),
      null,
      T0 + 27 * min,
      { title: "+02:00", toggle_label: "Pause (interruption)", toggle_enabled: true, stop_enabled: true },
    ],
    [
      "allotted overrun",
      fold(allotted, T0 + 31 * min),
      null,
      T0 + 31 * min,
      { title: "+01:00", toggle_label: "Pause (interruption)", toggle_enabled: true, stop_enabled: true },
    ],
    [
      "a run's block overtime",
      fold(run("manual", [{ type: "overtime", at: at(9, 55) }]), at(9, 57)),
      null,
      at(9, 57),
      { title: "+02:00", toggle_label: "Pause (interruption)", toggle_enabled: true, stop_enabled: true },
    ],
    ["break", fold(tap, at(10, 27)), null, at(10, 27), { title: "☕ 03:00", toggle_label: "Start block 3", toggle_enabled: true, stop_enabled: true }],
    [
      "break over",
      fold(tap, at(10, 31)),
      null,
      at(10, 31),
      { title: "☕ Break over", toggle_label: "Start block 3", toggle_enabled: true, stop_enabled: true },
    ],
    [
      "stopped shows nothing",
      fold(stopped, T0 + 2 * min),
      null,
      T0 + 2 * min,
      { title: "", toggle_label: "Pause (interruption)", toggle_enabled: false, stop_enabled: false },
    ],
    [
      "a standalone break alone",
      null,
      T0 + 90 * s,
      T0,
      { title: "☕ 01:30", toggle_label: "Pause (interruption)", toggle_enabled: false, stop_enabled: false },
    ],
    ["a standalone break over", null, T0, T0 + s, { title: "☕ Break over", toggle_label: "Pause (interruption)", toggle_enabled: false, stop_enabled: false }],
    ["nothing", null, null, T0, { title: "", toggle_label: "Pause (interruption)", toggle_enabled: false, stop_enabled: false }],
  ])("%s", (_name, state, breakEnd, now, expected) => {
    expect(trayPayload(state, breakEnd, now)).toEqual(expected);
  });

  it("titles a break without an end as no time left", () => {
    const state = { ...fold(tap, at(10, 27)), breakEndsAt: null };
    expect(trayTitle(state, null, at(10, 27))).toBe("☕ 00:00");
  });

  it("with nothing running sends timing false and an empty, disabled menu", () => {
    const rec = ticks(null, null, [T0, T0 + s]);
    expect(rec.timing).toEqual([false, false]);
    expect(rec.trays[0]).toEqual({ title: "", toggle_label: "Pause (interruption)", toggle_enabled: false, stop_enabled: false });
    expect(rec.said).toEqual([]);
  });
});

describe("the menu bar handed over a minute at a time", () => {
  const pomodoro = session({ started_at: T0 });
  /** What the host shows `t` after the hand-over: the state, or the last of its next ones due. */
  const hostShows = (first: TrayPayload, next: TrayStep[], t: number) => {
    const due = next.filter((step) => step.after <= t).at(-1);
    if (!due) return first;
    const { after: _after, ...payload } = due;
    return payload;
  };

  it("hands over each tick's title for the minute, through a bell", () => {
    const now = T0 + 24 * min + 30 * s + 300;
    const rec = ticks(pomodoro, null, [now]);
    expect(rec.trays).toEqual([{ title: "● 00:30", toggle_label: "Pause (interruption)", toggle_enabled: true, stop_enabled: true }]);
    const next = rec.plans[0];
    expect(next.slice(0, 2).map((step) => [step.after, step.title])).toEqual([
      [705, "● 00:29"],
      [1705, "● 00:28"],
    ]);
    // The bell at 25:00 shows at the tick after it, and the title stays until the minute is out.
    expect(next.at(-1)).toEqual({ after: 29 * s + 705, title: "◎ Block done", toggle_label: "Pause (interruption)", toggle_enabled: true, stop_enabled: true });
    // Between two of the sync's ticks the host shows what the page would have sent at the first.
    const tickTimes = [0, ...Array.from({ length: 59 }, (_, k) => 705 + k * s)];
    for (const [k, t] of tickTimes.entries()) {
      const sent = trayPayload(fold(pomodoro, now + t), null, now + t);
      expect(hostShows(rec.trays[0], next, t)).toEqual(sent);
      expect(hostShows(rec.trays[0], next, (tickTimes[k + 1] ?? trayAheadMs) - 1)).toEqual(sent);
    }
  });

  it("sends nothing while the host's minute holds, then the next minute from where it stands", () => {
    const now = T0 + 5 * min + 300;
    const moments = Array.from({ length: 52 }, (_, i) => (i === 0 ? now : T0 + 5 * min + i * s + 5));
    const rec = ticks(pomodoro, null, moments);
    expect(rec.trays).toHaveLength(2);
    const refilled = moments.find((t) => t + 10 * s > now + trayAheadMs)!;
    expect(refilled).toBe(T0 + 5 * min + 51 * s + 5);
    expect(rec.trays[1]).toEqual(hostShows(rec.trays[0], rec.plans[0], refilled - now));
    expect(rec.plans[1][0].after).toBe(1000);
  });

  it.each<[string, (memory: SyncMemory, rec: ReturnType<typeof recorder>) => void]>([
    [
      "the session changes (a pause)",
      (memory, rec) => {
        const paused = session({
          started_at: T0,
          events: [
            { type: "start", at: T0 },
            { type: "pause", at: T0 + 5 * min + 2 * s },
          ],
        });
        syncTick(paused, null, T0 + 5 * min + 2 * s + 5, memory, rec.out);
      },
    ],
    [
      "the clock jumped past what was handed over (a sleep)",
      (memory, rec) => {
        syncTick(pomodoro, null, T0 + 15 * min, memory, rec.out);
      },
    ],
    [
      "the title is not what was handed over (a session object equal but new)",
      (memory, rec) => {
        syncTick({ ...pomodoro }, null, T0 + 5 * min + 2 * s + 5, memory, rec.out);
      },
    ],
    [
      "a standalone break begins",
      (memory, rec) => {
        syncTick(null, { until: T0 + 20 * min, minutes: 15, task_title: null }, T0 + 5 * min + 2 * s + 5, memory, rec.out);
      },
    ],
    [
      "the last send failed",
      (memory, rec) => {
        memory.tray = null;
        syncTick(pomodoro, null, T0 + 5 * min + 2 * s + 5, memory, rec.out);
      },
    ],
  ])("hands over again at once when %s", (_name, change) => {
    const memory = freshMemory();
    const rec = ticks(pomodoro, null, [T0 + 5 * min + 300, T0 + 5 * min + s + 5], recorder(), memory);
    expect(rec.trays).toHaveLength(1);
    change(memory, rec);
    expect(rec.trays).toHaveLength(2);
  });

  it("a state that does not change hands over nothing to come", () => {
    // A pomodoro without a rhythm sitting at its bell.
    const rec = ticks(pomodoro, null, [T0 + 26 * min + 500]);
    expect(rec.trays[0].title).toBe("◎ Block done");
    expect(rec.plans).toEqual([[]]);
  });
});

describe("bells of a run", () => {
  it("a bell seen 3 s late rings once with the break's length, and never again after a restart", () => {
    const tap = run("tap", [{ type: "focus", at: at(10, 0) }]);
    const store = new Map<string, string>();
    const first = ticks(tap, null, [at(10, 24, 59), at(10, 25, 3), at(10, 25, 4)], recorder(store));
    // Block 1's bell at 09:55 was long past when first seen: recorded without a sound.
    expect(first.chimes).toEqual(["bell"]);
    expect(first.said).toEqual([["Block 2 complete", "Time for a 5 minute break."]]);
    expect(readBellList(store.get(bellListKey) ?? null)).toEqual([`42:${at(9, 55)}`, `42:${at(10, 25)}`]);
    // The app reopened at 10:40: a new window, the same storage.
    const reopened = ticks(tap, null, [at(10, 40)], recorder(store));
    expect(reopened.chimes).toEqual([]);
    expect(reopened.said).toEqual([]);
  });

  // Each case: the run, the bells announced before, the moments looked at, what rang and what was said.
  it.each<[string, Session, number[], number[], string[], Array<[string, string]>]>([
    ["first seen 20 s late in a break: silent", run("tap", [{ type: "focus", at: at(10, 0) }]), [at(9, 55)], [at(10, 25, 20), at(10, 25, 21)], [], []],
    [
      "still in bell: announced however late",
      run("manual"),
      [],
      [at(9, 57)],
      ["bell"],
      [["Block 1 complete", "“Write the report”: take your break or ride the wave."]],
    ],
    [
      "riding the wave past the bell",
      run("manual", [{ type: "overtime", at: at(9, 54) }]),
      [],
      [at(9, 55, 2)],
      ["bell"],
      [["Block 1 complete", "Riding the wave on “Write the report”. Take your break when you’re ready."]],
    ],
    [
      "a break ended by the user's own focus: no break's-over",
      run("tap", [{ type: "focus", at: at(9, 58) }]),
      [at(9, 55)],
      [at(9, 57), at(9, 58, 1), at(10, 0, 1)],
      [],
      [],
    ],
    [
      "tap: the break ends waiting for a tap",
      run("tap"),
      [at(9, 55)],
      [at(9, 59, 59), at(10, 0, 1)],
      ["break"],
      [["Break’s over", "Block 2 on “Write the report” is waiting for your tap."]],
    ],
    [
      "auto: the next block began by itself",
      run("auto"),
      [at(9, 55), at(10, 25)],
      [at(10, 29, 59), at(10, 30, 1)],
      ["break"],
      [["Break’s over", "Block 3 on “Write the report” has started."]],
    ],
    ["a break end found 15 s late: silent", run("auto"), [at(9, 55), at(10, 25)], [at(10, 29, 59), at(10, 30, 15)], [], []],
  ])("%s", (_name, sess, announced, moments, chimes, said) => {
    const store = new Map([[bellListKey, JSON.stringify(announced.map((bell) => `42:${bell}`))]]);
    const rec = ticks(sess, null, moments, recorder(store));
    expect(rec.chimes).toEqual(chimes);
    expect(rec.said).toEqual(said);
  });

  it("a break of another session is not announced", () => {
    const tap = run("tap");
    const memory = freshMemory();
    const store = new Map([[bellListKey, JSON.stringify([`42:${at(9, 55)}`])]]);
    ticks(tap, null, [at(9, 59)], recorder(store), memory);
    const other = { ...run("tap"), id: 43 };
    const rec = ticks(other, null, [at(10, 0, 1)], recorder(new Map([[bellListKey, JSON.stringify([`43:${at(9, 55)}`])]])), memory);
    expect(rec.said).toEqual([]);
    expect(memory.watched).toBeNull();
  });
});

describe("bells without a rhythm", () => {
  it("a pomodoro without a rhythm announces its bell once per id", () => {
    const sess = session({ id: 9, started_at: T0 });
    const store = new Map<string, string>();
    const rec = ticks(sess, null, [T0 + 25 * min + s, T0 + 26 * min], recorder(store));
    expect(rec.chimes).toEqual(["bell"]);
    expect(rec.said).toEqual([["Block complete", "“Write the report” — ride the wave or tear off the receipt."]]);
    expect(readBellList(store.get(bellListKey) ?? null)).toEqual(["9"]);
    // Another window sharing the storage says nothing.
    expect(ticks(sess, null, [T0 + 26 * min], recorder(store)).said).toEqual([]);
  });

  it("an allotment reached notifies once, with no chime", () => {
    const sess = session({ id: 5, mode: "allotted", work_minutes: 30, task_title: "A title much longer than forty-eight characters, cut short" });
    const rec = ticks(sess, null, [T0 + 29 * min, T0 + 30 * min + s, T0 + 31 * min]);
    expect(rec.chimes).toEqual([]);
    expect(rec.said).toEqual([
      ["Allotment reached", "“A title much longer than forty-eight character…” has used its 30 minute allotment — time from here is overrun."],
    ]);
  });
});

describe("the bell list", () => {
  it("keeps the last 20 and appends the new one", () => {
    const old = Array.from({ length: 25 }, (_, i) => `old-${i}`);
    const store = new Map([[bellListKey, JSON.stringify(old)]]);
    ticks(session({ id: 9 }), null, [T0 + 25 * min + s], recorder(store));
    const list = readBellList(store.get(bellListKey) ?? null);
    expect(list).toHaveLength(21);
    expect(list[0]).toBe("old-5");
    expect(list[20]).toBe("9");
  });

  it.each([
    ["not JSON", "{oops"],
    ["an object", '{"9":true}'],
    ["a list with a number", '["1", 9]'],
    ["null", "null"],
  ])("%s counts as empty", (_name, raw) => {
    expect(readBellList(raw)).toEqual([]);
    const store = new Map([[bellListKey, raw]]);
    const rec = ticks(session({ id: 9 }), null, [T0 + 25 * min + s], recorder(store));
    expect(rec.said).toHaveLength(1);
    expect(store.get(bellListKey)).toBe('["9"]');
  });
});

describe("the bell list on every tick", () => {
  /** A storage that counts its reads. */
  const counting = (store = new Map<string, string>()) => {
    const rec = recorder(store);
    let reads = 0;
    const getItem = rec.out.storage.getItem;
    rec.out.storage = { ...rec.out.storage, getItem: (k) => ((reads += 1), getItem(k)) };
    return { rec, reads: () => reads };
  };
  const everySecond = (from: number, seconds: number) => Array.from({ length: seconds }, (_, i) => from + i * s);

  it.each([
    ["a rhythm's block bell and the break after it", run("tap"), at(9, 55), 2],
    ["a pomodoro without a rhythm waiting at its bell", session({ id: 9, started_at: T0 }), T0 + 25 * min, 1],
    ["an allotted timer running past its allotment", session({ id: 5, mode: "allotted", work_minutes: 30, started_at: T0 }), T0 + 30 * min, 1],
  ])("%s reads the stored list once a bell, not once a tick", (_name, sess, bell, notices) => {
    const { rec, reads } = counting();
    const memory = freshMemory();
    for (const now of everySecond(bell + s, 10 * 60)) syncTick(sess, null, now, memory, rec.out);
    // Ten minutes of ticks: the bell (and for the rhythm, the break's end) is said once, and the
    // stored list is read for the bell alone.
    expect(rec.said).toHaveLength(notices);
    expect(reads()).toBe(1);
  });

  it("still hears of a bell another window recorded, and says nothing of it", () => {
    const sess = session({ id: 9, started_at: T0 });
    const { rec, reads } = counting(new Map([[bellListKey, JSON.stringify(["9"])]]));
    ticks(sess, null, everySecond(T0 + 25 * min + s, 30), rec);
    expect(rec.said).toEqual([]);
    expect(reads()).toBe(1);
  });
});

describe("the standalone break's end", () => {
  const brk = (until: number, task: string | null = "Write the report"): Break => ({ until, minutes: 5, task_title: task });

  it("announces an end just passed, once", () => {
    const rec = ticks(null, brk(T0 - 3 * s), [T0, T0 + s]);
    expect(rec.chimes).toEqual(["break"]);
    expect(rec.said).toEqual([["Break over", "Ready for the next block on “Write the report”?"]]);
    expect(rec.timing).toEqual([true, true]);
  });

  it("says back to it when the break names no task", () => {
    expect(ticks(null, brk(T0 - s, null), [T0]).said).toEqual([["Break over", "Back to it?"]]);
  });

  it("remembers a stale end without announcing it", () => {
    const memory = freshMemory();
    const rec = ticks(null, brk(T0 - 15 * s), [T0], recorder(), memory);
    expect(rec.said).toEqual([]);
    expect(memory.announcedBreakEnd).toBe(T0 - 15 * s);
  });

  it("answers an end still ahead, for a timer", () => {
    const memory = freshMemory();
    expect(syncTick(null, brk(T0 + min), T0, memory, recorder().out)).toBe(T0 + min);
    expect(syncTick(session(), brk(T0 + min), T0, memory, recorder().out)).toBeNull();
  });
});
