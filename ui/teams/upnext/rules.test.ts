// What comes next, as tables: the queue tab order, the chooser's lead, the held block, closing and
// the break policy, and the up-next offer against the running session.
import type { Session } from "../../core/hub/records.ts";
import { breakPolicy, closingHolds, heldBlockState, leadChoice, nextQueueTab, putBackNote, type QueueTab } from "./rules.ts";
import { upNextStep, type UpNextOffer } from "./upNext.ts";

const T0 = Date.UTC(2026, 2, 2, 9, 0);
const minute = 60_000;
const rhythm = {
  work_minutes: 25,
  short_break_minutes: 5,
  long_break_minutes: 15,
  long_break_every: 4,
  flow_break_ratio: 5,
  changeover: "tap",
} as Session["rhythm"];

describe("nextQueueTab", () => {
  it.each<[QueueTab | null, QueueTab[], QueueTab | null, QueueTab | "none" | null]>([
    [null, [], null, "none"],
    [null, ["mine"], null, "mine"],
    ["mine", ["mine"], null, null],
    [null, ["shared", "mine", "sprint"], null, "sprint"],
    ["sprint", ["shared", "mine", "sprint"], null, "mine"],
    ["mine", ["shared", "mine", "sprint"], null, "shared"],
    ["shared", ["shared", "mine", "sprint"], null, null],
    [null, ["mine", "shared"], "shared", "shared"],
    ["shared", ["mine", "shared"], "shared", "mine"],
    ["sprint", ["mine", "shared"], null, "mine"],
    [null, ["mine"], "sprint", "mine"],
  ])("from %s among %j (preferring %s): %s", (current, available, preferred, expected) => {
    expect(nextQueueTab(current, available, preferred)).toBe(expected);
  });
});

describe("the chooser's lead", () => {
  it.each([
    [{ sprint: true, shared: true, sharedLeads: true, mine: true, column: true }, "backToSprint"],
    [{ sprint: false, shared: true, sharedLeads: true, mine: true, column: true }, "shared"],
    [{ sprint: false, shared: true, sharedLeads: false, mine: true, column: true }, "mine"],
    [{ sprint: false, shared: true, sharedLeads: false, mine: false, column: true }, "shared"],
    [{ sprint: false, shared: false, sharedLeads: false, mine: false, column: true }, "column"],
    [{ sprint: false, shared: false, sharedLeads: false, mine: false, column: false }, "pick"],
  ])("%j leads with %s", (candidates, lead) => {
    expect(leadChoice(candidates)).toBe(lead);
  });
});

describe("heldBlockState", () => {
  const held = (events: Session["events"]) => ({ events, work_minutes: 25, mode: "pomodoro" as const, rhythm });
  it.each([
    [
      "held mid-block: the same block with its focus so far",
      [
        { type: "start", at: T0, block: 1 },
        { type: "park", at: T0 + 10 * minute, reason: "hold" },
      ],
      { block: 1, focusMs: 10 * minute, fresh: false },
    ],
    [
      "held while paused: the same block",
      [
        { type: "start", at: T0, block: 1 },
        { type: "pause", at: T0 + 5 * minute },
        { type: "park", at: T0 + 8 * minute, reason: "hold" },
      ],
      { block: 1, focusMs: 5 * minute, fresh: false },
    ],
    [
      "held in a break: a fresh next block",
      [
        { type: "start", at: T0, block: 1 },
        { type: "break", at: T0 + 25 * minute, block: 1 },
        { type: "park", at: T0 + 27 * minute, reason: "hold" },
      ],
      { block: 2, focusMs: 0, fresh: true },
    ],
    [
      "no park: folded at its last event",
      [
        { type: "start", at: T0, block: 2 },
        { type: "pause", at: T0 + 3 * minute },
      ],
      { block: 2, focusMs: 3 * minute, fresh: false },
    ],
  ])("%s", (_name, events, expected) => {
    expect(heldBlockState(held(events as Session["events"]))).toEqual(expected);
  });
});

describe("small rules", () => {
  it.each([
    [true, "hold"],
    [false, "stop"],
  ])("closing with a rhythm %s: %s", (rhythmOn, expected) => expect(closingHolds(rhythmOn)).toBe(expected));
  it.each([
    [true, "moveNow"],
    [false, "askWhen"],
  ])("break policy, task done %s: %s", (done, expected) => expect(breakPolicy(done)).toBe(expected));
  it("says whether the block is held or the timer stopped", () => {
    expect(putBackNote(true)).toBe("Its time so far is kept, and you pick what comes next. Until you do, the block is held and no time counts.");
    expect(putBackNote(false)).toBe("Its time so far is kept, and you pick what comes next. Until you do, the timer is stopped.");
  });
});

describe("the up-next offer", () => {
  const offer: UpNextOffer = { kind: "queue", title: "Next", from: { connection_id: "1", board_id: "b1", task_id: "a" } };
  const on = (task: string, events: Session["events"]) =>
    ({ id: 1, connection_id: "1", board_id: "b1", task_id: task, mode: "pomodoro", rhythm, work_minutes: 25, events }) as Session;
  const inBreak = [
    { type: "start", at: T0, block: 1 },
    { type: "break", at: T0 + 25 * minute, block: 1 },
  ] as Session["events"];
  it.each([
    ["no offer", null, on("a", inBreak), null],
    ["nothing runs", offer, null, "drop"],
    ["another task runs (switched)", offer, on("b", inBreak), "drop"],
    ["still in its break", offer, on("a", inBreak), "wait"],
    ["the break is over and focus is back", offer, on("a", [...inBreak, { type: "focus", at: T0 + 30 * minute }] as Session["events"]), "take"],
  ])("%s: %s", (_name, o, running, step) => {
    expect(upNextStep(o as UpNextOffer | null, running as Session | null, T0 + 28 * minute + (step === "take" ? 3 * minute : 0))).toBe(step);
  });
});
