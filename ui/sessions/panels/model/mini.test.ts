// The mini timer's controls over every state, and the bus messages it and the main window trust.
import { sessionStateAt } from "../../model/fold.ts";
import type { Rhythm, Session, SessionEvent } from "../../../core/hub/sessionTypes.ts";
import { session, T0 } from "../../test/recordingHub.ts";
import { miniBlockLine, miniBoardLine, miniControls, readMiniAction, readMiniState, type MiniChain } from "./mini.ts";

const min = 60_000;
const rhythm = (changeover: Rhythm["changeover"]): Rhythm => ({
  work_minutes: 25,
  short_break_minutes: 5,
  long_break_minutes: 15,
  long_break_every: 4,
  flow_break_ratio: 0,
  changeover,
});
const run = (changeover: Rhythm["changeover"], events: SessionEvent[] = []) =>
  session({ rhythm: rhythm(changeover), run_id: 1, events: [{ type: "start", at: T0 }, ...events] });
const plain = (events: SessionEvent[] = [], over: Partial<Session> = {}) => session({ events: [{ type: "start", at: T0 }, ...events], ...over });

// A run whose every break is a 15-minute long one.
const longBreaks = session({ rhythm: { ...rhythm("tap"), long_break_every: 1 }, run_id: 1, events: [{ type: "start", at: T0 }] });

const labels = (s: Session, now: number, chain: MiniChain | null = null, desktop = true) =>
  miniControls({ state: sessionStateAt(s, now), session: s, chain, desktop, now }).map((c) => c.label);

describe("the mini timer's controls", () => {
  it.each<[string, Session, number, MiniChain | null, boolean, string[]]>([
    ["paused", run("tap", [{ type: "pause", at: T0 + min }]), T0 + 2 * min, null, true, ["Resume", "End session", "Switch task"]],
    ["paused without a rhythm", plain([{ type: "pause", at: T0 + min }]), T0 + 2 * min, null, true, ["Resume", "Stop"]],
    ["paused in a browser", run("tap", [{ type: "pause", at: T0 + min }]), T0 + 2 * min, null, false, ["Resume", "End session"]],
    ["paused with a chain", run("tap", [{ type: "pause", at: T0 + min }]), T0 + 2 * min, { title: "Review", last: false }, true, ["Resume", "Next step"]],
    ["break, early: kept working offered", run("tap"), T0 + 26 * min, null, true, ["Start block 2", "I kept working", "End session"]],
    ["long break, 4 minutes in: kept working offered", longBreaks, T0 + 29 * min, null, true, ["Start block 2", "I kept working", "End session"]],
    ["long break, 6 minutes in: not offered", longBreaks, T0 + 31 * min, null, true, ["Start block 2", "End session"]],
    ["break over", run("tap"), T0 + 31 * min, null, true, ["Start block 2", "End session"]],
    ["break over, last step of a chain", run("tap"), T0 + 31 * min, { title: null, last: true }, true, ["Start block 2", "Finish job"]],
    ["run at its bell", run("manual"), T0 + 26 * min, null, true, ["Take break", "Ride the wave", "End session"]],
    [
      "run in overtime",
      run("manual", [{ type: "overtime", at: T0 + 25 * min }]),
      T0 + 27 * min,
      null,
      true,
      ["Interruption", "Take break", "Switch task", "End session"],
    ],
    ["run in focus, manual", run("manual"), T0 + 24 * min, null, true, ["Interruption", "End session", "Switch task"]],
    ["run in focus, tap, 2 minutes left", run("tap"), T0 + 23 * min, null, true, ["Interruption", "End session", "Switch task", "Ride the wave past the bell"]],
    ["run in focus, tap, 3 minutes left", run("tap"), T0 + 22 * min, null, true, ["Interruption", "End session", "Switch task"]],
    ["no rhythm at its bell", plain(), T0 + 26 * min, null, true, ["Ride the wave", "Tear off"]],
    ["no rhythm at its bell with a chain", plain(), T0 + 26 * min, { title: "Next", last: false }, true, ["Ride the wave", "Next step"]],
    ["no rhythm in focus", plain(), T0 + min, null, true, ["Interruption", "Stop"]],
    ["no rhythm in overtime", plain([{ type: "overtime", at: T0 + 25 * min }]), T0 + 26 * min, null, true, ["Interruption", "Stop & tear off"]],
    ["allotted overrun", plain([], { mode: "allotted", work_minutes: 30 }), T0 + 31 * min, null, true, ["Interruption", "Stop & tear off"]],
  ])("%s", (_name, s, now, chain, desktop, expected) => {
    expect(labels(s, now, chain, desktop)).toEqual(expected);
  });

  it("brings the main window forward only for ending the session or the job", () => {
    const shows = (s: Session, now: number, chain: MiniChain | null = null) =>
      miniControls({ state: sessionStateAt(s, now), session: s, chain, desktop: true, now })
        .filter((c) => c.showsMain)
        .map((c) => c.label);
    expect(shows(run("manual"), T0 + 26 * min)).toEqual(["End session"]);
    expect(shows(plain(), T0 + 26 * min)).toEqual(["Tear off"]);
    expect(shows(plain(), T0 + 26 * min, { title: "x", last: false })).toEqual([]);
    expect(shows(plain(), T0 + 26 * min, { title: null, last: true })).toEqual(["Finish job"]);
  });

  it("sends the event each control names", () => {
    const s = run("manual");
    const acts = miniControls({ state: sessionStateAt(s, T0 + 26 * min), session: s, chain: null, desktop: true, now: T0 + 26 * min }).map((c) => c.act);
    expect(acts).toEqual([{ do: "event", event: "break" }, { do: "event", event: "overtime" }, { do: "stop" }]);
  });
});

describe("the header", () => {
  it.each<[string, Partial<Session>, string]>([
    ["pomodoro", {}, "Client work"],
    ["open", { mode: "open" }, "Client work · Open"],
    ["allotted", { mode: "allotted", work_minutes: 90 }, "Client work · Allotted 1h 30m"],
  ])("board line of %s", (_n, over, expected) => {
    expect(miniBoardLine(session(over), (m) => (m === 90 ? "1h 30m" : `${m}m`))).toBe(expected);
  });

  it.each<[string, Session, number, string | null]>([
    ["a run in focus", run("tap"), T0 + min, "Block 1"],
    ["a run at its bell", run("manual"), T0 + 26 * min, "Block 1 done"],
    ["a run in its break", run("tap"), T0 + 26 * min, "Block 1 done · 5 minute break"],
    ["no rhythm", plain(), T0 + min, null],
  ])("block line of %s", (_n, s, now, expected) => {
    expect(miniBlockLine(sessionStateAt(s, now))).toBe(expected);
  });
});

describe("bus messages", () => {
  const good = { session: session(), brk: null, provider: "native", reasons: ["Call"], chain: null };

  it("takes a whole mini-state", () => {
    expect(readMiniState(good)).toEqual(good);
    expect(readMiniState({ ...good, session: null, brk: { until: T0, minutes: 5 }, chain: { title: null, last: true } })).not.toBeNull();
  });

  it.each<[string, unknown]>([
    ["nothing", null],
    ["a list", [good]],
    ["no provider", { ...good, provider: undefined }],
    ["reasons not strings", { ...good, reasons: [1] }],
    ["a session without events", { ...good, session: { ...session(), events: undefined } }],
    ["a break without until", { ...good, brk: { minutes: 5 } }],
    ["a chain without last", { ...good, chain: { title: "x" } }],
    ["a session missing", { brk: null, provider: "native", reasons: [], chain: null }],
  ])("ignores a mini-state with %s", (_n, payload) => {
    expect(readMiniState(payload)).toBeNull();
  });

  it.each<[unknown, unknown]>([
    [
      { do: "event", event: "pause" },
      { do: "event", event: "pause" },
    ],
    [
      { do: "label", reason: "Call" },
      { do: "label", reason: "Call" },
    ],
    [
      { do: "label", reason: null },
      { do: "label", reason: null },
    ],
    [{ do: "stop", extra: 1 }, { do: "stop" }],
    [{ do: "next_step" }, { do: "next_step" }],
    [{ do: "skip_break" }, { do: "skip_break" }],
    [{ do: "next_block" }, { do: "next_block" }],
    [{ do: "event", event: "explode" }, null],
    [{ do: "event" }, null],
    [{ do: "label" }, null],
    [{ do: "label", reason: 3 }, null],
    [{ do: "dance" }, null],
    [{}, null],
    ["stop", null],
    [null, null],
  ])("reads the action %j as %j", (payload, expected) => {
    expect(readMiniAction(payload)).toEqual(expected);
  });
});
