// One start rule over every start path: whichever control starts a task, what the hub is asked to
// start carries the session-only pomodoro lengths and `private` as the user chose them, travel goes
// as travel, and a card with a timer of its own keeps it unless the user picked one.
import { boardActions } from "../../boards/actions.ts";
import { startTask } from "../../boards/start.ts";
import { board as boardOf, task as taskOf } from "../../boards/test/fixtures.ts";
import { focusCalendarDeps, startEventTask } from "../../apple/focus.ts";
import type { AppleEvent } from "../../apple/bridge.ts";
import { startNextInColumn } from "../../teams/upnext/column.ts";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Task, User, Workspace } from "../../core/hub/records.ts";
import type { StartInput } from "../../core/hub/sessionTypes.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { cardLinks } from "../focus/cardLinks.ts";
import { startPick } from "../focus/picks.ts";
import { running, timerBed } from "../test/bed.ts";
import { runSession, session } from "../test/recordingHub.ts";
import { withoutTravel } from "./model/choice.ts";
import { cardStartInput, currentStartOptions, pickedFor, useCardChoice, useStartLengths, withStartOptions } from "./options.ts";
import { startCard } from "./startCard.ts";

const bed = timerBed();
const team = { id: 7, name: "Studio", role: "member", blocks: null } as unknown as Workspace;
const board = boardOf({ name: "Client work" });
const plain = taskOf("t1", { title: "Write the report" });
const own = taskOf("t2", { title: "Install the boiler", allotted_minutes: 30 });
const ref = (t: Task) => ({ connection_id: t.connection_id, board_id: t.board_id, board_name: board.name, task_id: t.id, task_title: t.title });
/** A task of the board just completed, with the cards after it in its column. */
const finished = { connection_id: "1", board_id: "b1", board_name: board.name, task_id: "t0", title: "Measure up", from_shared: false, next: [] };

/** Block 40, short break 3, long break 20 every 2 blocks, this session only; private in a team space. */
function chooseLengthsAndPrivate(travel = false): void {
  queryClient.setQueryData(queryKeys.me, { id: 1, name: "Ada", settings: { blocks: true, default_mode: "pomodoro" } } as unknown as User);
  queryClient.setQueryData(queryKeys.workspaces, [team]);
  useUiStore.setState({ spaceId: team.id, startMode: null, startPrivate: true, startTravel: travel });
  useStartLengths.setState({ lengths: { work_minutes: 40, short_break_minutes: 3, long_break_minutes: 20, long_break_every: 2 } });
}

/** What the hub was asked to start (a start answered at once), or what a path hands the timer. */
async function asked(start: () => Promise<unknown>): Promise<StartInput> {
  bed.hub.answer("startSession", (input: StartInput) => session({ id: 9, task_id: input.task_id }));
  await start();
  const calls = bed.hub.of("startSession");
  expect(calls).toHaveLength(1);
  const { at: _at, ...input } = calls[0]!.args[0] as StartInput & { at: number };
  return input;
}

type Path = [string, (t: Task) => Promise<StartInput>];

// Every path that starts a card of a board, as its control calls it.
const cardPaths: Path[] = [
  ["a card's Start timer on its board", (t) => asked(() => boardActions(() => board).start(t))],
  [
    "a pick on the Focus screen",
    (t) =>
      asked(() =>
        startPick({
          key: t.id,
          title: t.title,
          hint: "",
          connection_id: t.connection_id,
          board_id: t.board_id,
          board_name: board.name,
          task_id: t.id,
          task: t,
          board,
        }),
      ),
  ],
  ["a queue's card", (t) => asked(() => startCard(ref(t), { mode: t.mode ?? null, allotted_minutes: t.allotted_minutes }, null))],
  [
    "the board's add-and-start with nothing typed beside the title",
    (t) => asked(() => startTask(board, t, { typed: { timer_mode: null, timer_minutes: null, allotted_minutes: null, until: false } })),
  ],
  ["the quick box's task row", async (t) => cardStartInput(ref(t), t, { picked: pickedFor(ref(t), t) }).input],
  [
    "the finished-task chooser's next card in its column, no rhythm running",
    (t) => {
      // (Nothing left running by the time it asks: the start alone is looked at.)
      bed.hub.answer("activeSession", () => null);
      return asked(() => startNextInColumn(finished, { id: t.id, title: t.title }, false));
    },
  ],
];

// Paths that start the task with the start options as they stand, whatever the card carries.
const optionPaths: Path[] = [["the next block after a break, the start prompts and the mini timer", async (t) => withStartOptions(ref(t))]];

const lengthsAndPrivate = { mode: "pomodoro", work_minutes: 40, short_break_minutes: 3, long_break_minutes: 20, long_break_every: 2, private: true };

describe("one start rule", () => {
  beforeEach(() => {
    queryClient.setQueryData(queryKeys.tasks("1", "b1"), [plain, own]);
    bed.qc.setQueryData(queryKeys.tasks("1", "b1"), [plain, own]);
  });
  afterEach(() => {
    queryClient.clear();
    useStartLengths.setState({ lengths: {} });
    useCardChoice.setState({ card: null, touchedFor: null });
  });

  it.each([...cardPaths, ...optionPaths])("%s sends the session's lengths and private", async (_name, start) => {
    chooseLengthsAndPrivate();
    expect(await start(plain)).toEqual({ ...ref(plain), ...lengthsAndPrivate });
  });

  it.each(cardPaths)("%s keeps a card's own allotment and still sends private", async (_name, start) => {
    chooseLengthsAndPrivate();
    expect(await start(own)).toEqual({ ...ref(own), private: true });
  });

  // The Focus screen's picks and a queue's cards count a set start mode as picked; a board's own Start
  // and the quick box count only the chooser touched for that card.
  it.each(cardPaths.filter(([name]) => /^(a pick on the Focus screen|a queue's card|the finished-task chooser)/.test(name)))(
    "%s gives way to a start mode the user picked",
    async (_name, start) => {
      chooseLengthsAndPrivate();
      useUiStore.setState({ startMode: "allotted", allotment: 120 });
      expect(await start(own)).toEqual({ ...ref(own), mode: "allotted", work_minutes: 120, private: true });
    },
  );

  it("lets the quick box's task row take the chooser once it was touched for that card", () => {
    chooseLengthsAndPrivate();
    useUiStore.setState({ startMode: "allotted", allotment: 120 });
    const quickBox = () => cardStartInput(ref(own), own, { picked: pickedFor(ref(own), own) }).input;
    expect(quickBox()).toEqual({ ...ref(own), private: true });
    useCardChoice.setState({ card: { key: "1:b1:t2", mode: null, allotted_minutes: 30 } });
    useCardChoice.getState().touch();
    expect(quickBox()).toEqual({ ...ref(own), mode: "allotted", work_minutes: 120, private: true });
  });

  it.each([...cardPaths, ...optionPaths])("%s starts travel, private, on any card", async (_name, start) => {
    chooseLengthsAndPrivate(true);
    expect(await start(own)).toEqual({ ...ref(own), mode: "open", kind: "travel", private: true });
  });

  it("starts a card with the timer picked for it, travel and private kept", async () => {
    chooseLengthsAndPrivate();
    const picked = { ...currentStartOptions(), kind: "travel" as const };
    expect(await asked(() => boardActions(() => board).start(own, { choice: picked, picked: true }))).toEqual({
      ...ref(own),
      mode: "open",
      kind: "travel",
      private: true,
    });
    bed.hub.calls.length = 0;
    const pomodoro = { ...currentStartOptions(), lengths: { work_minutes: 50, short_break_minutes: 10 } };
    expect(await asked(() => boardActions(() => board).start(own, { choice: pomodoro, picked: true }))).toEqual({
      ...ref(own),
      mode: "pomodoro",
      work_minutes: 50,
      short_break_minutes: 10,
      private: true,
    });
  });

  it("carries a run with a rhythm on to the chooser's next card in its column: the same block, private as chosen", async () => {
    chooseLengthsAndPrivate();
    running(runSession({ id: 3, task_id: "t0", task_title: "Measure up" }));
    bed.hub.answer("switchTask", (_id, input: StartInput) => runSession({ id: 4, task_id: input.task_id }));
    for (const t of [plain, own]) expect(await startNextInColumn(finished, { id: t.id, title: t.title }, true)).toBe(true);
    const bodies = bed.hub.of("switchTask").map((c) => c.args[1] as StartInput);
    expect(bodies.map((b) => [b.task_id, b.mode, b.work_minutes, b.private])).toEqual([
      ["t1", undefined, undefined, true],
      ["t2", undefined, undefined, true],
    ]);
  });

  it("starts the work on arrival with the start options, never as travel again, the card's own timer kept", async () => {
    chooseLengthsAndPrivate(true);
    const arrive = (t: Task) => cardLinks().startInputFor!(board, t, { choice: withoutTravel(currentStartOptions()) });
    expect(arrive(plain)).toEqual({ ...ref(plain), ...lengthsAndPrivate });
    expect(arrive(own)).toEqual({ ...ref(own), private: true });
  });

  it("starts a calendar event's task to the event's end, else with the start options, private either way", async () => {
    chooseLengthsAndPrivate();
    const starts: StartInput[] = [];
    const hour = 3_600_000;
    const now = Date.now();
    focusCalendarDeps.set({
      createTask: async (_c, _b, body) => ({ id: `e${starts.length}`, title: String(body.title) }) as Task,
      startTimer: async (input) => (starts.push(input), true),
      now: () => now,
    });
    const event = (id: string, all_day: boolean): AppleEvent =>
      ({
        id,
        calendar_id: "c",
        calendar_title: "Work",
        colour: "#3366FF",
        title: "Review",
        notes: null,
        location: null,
        url: null,
        start_at: now - hour,
        end_at: now + hour,
        all_day,
      }) as AppleEvent;
    await startEventTask(event("timed", false), { connection_id: "1", id: "b1", name: "Client work" }, "UTC");
    await startEventTask(event("all day", true), { connection_id: "1", id: "b1", name: "Client work" }, "UTC");
    expect(starts[0]).toMatchObject({ mode: "allotted", work_minutes: 60, private: true });
    expect(starts[1]).toMatchObject(lengthsAndPrivate);
  });
});
