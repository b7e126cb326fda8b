import { HubError } from "../core/hub/errors.ts";
import type { Board, Job, JobStep } from "../core/hub/records.ts";
import { timerDeps } from "../sessions/links.ts";
import { recordingHub as timerHub, type RecordingHub as TimerHub } from "../sessions/test/recordingHub.ts";
import { chainsNext, finishJobStep, jobStepAfter, nextJobStep } from "./jobs.ts";
import { boardBed, dialog, flush, runningOn } from "./test/bed.ts";
import { board, task } from "./test/fixtures.ts";

const bed = boardBed();

const jobSummary = (over: Partial<NonNullable<Board["job"]>> = {}) =>
  ({ chained: true, quote: null, prices_hidden: false, extras_need_ok: false, completed_at: null, bill_travel: false, yours: true, ...over }) as Board["job"];

function step(task_id: string, over: Partial<JobStep> = {}): JobStep {
  return {
    task_id,
    title: `Step ${task_id}`,
    done: false,
    running: false,
    extra: false,
    unpriced: false,
    billing: null,
    allotted_minutes: null,
    actual_seconds: 0,
    usual_seconds: null,
    value: null,
    area: null,
    ...over,
  };
}

const job = (next_task_id: string | null, steps: JobStep[]) => ({ next_task_id, steps }) as Job;

describe("chaining job steps", () => {
  it.each<[string, boolean, Board["job"], "travel" | undefined]>([
    ["a chained job's work session", true, jobSummary(), undefined],
    ["a chained job's travel session", false, jobSummary(), "travel"],
    ["an unchained job", false, jobSummary({ chained: false }), undefined],
    ["a board that is no job", false, null, undefined],
  ])("%s chains on: %s", (_name, chains, summary, kind) => {
    expect(chainsNext(board({ job: summary }), { kind })).toBe(chains);
  });
});

describe("finishing a job step", () => {
  const jobBoard = board({ job: jobSummary() });
  let timer: TimerHub;

  beforeEach(() => {
    timer = timerHub();
    timerDeps.set({ hub: () => timer });
    runningOn(task("s1"));
    timer.answer("nextStep", () => ({ data: null, finished: [] }));
  });

  it.each<[string, () => unknown, Record<string, string>]>([
    [
      "the last step",
      () => job(null, [step("s1")]),
      {
        title: "Finish the job?",
        body: "This is the last step: its timer stops, the step is marked done and the job summary opens.",
        confirmLabel: "Finish the job",
      },
    ],
    [
      "a step with a named next step",
      () => job("s2", [step("s1"), step("s2", { title: "Fit the sink" })]),
      {
        title: "End this step and start the next?",
        body: "This step is marked done and its time is kept; “Fit the sink” starts straight away.",
        confirmLabel: "Next step",
      },
    ],
    [
      "a step whose next step is not listed",
      () => job("s9", [step("s1")]),
      {
        title: "End this step and start the next?",
        body: "This step is marked done and its time is kept, and the next step starts straight away.",
        confirmLabel: "Next step",
      },
    ],
    [
      "the last step, which the hub still names as the job's next",
      () => job("s1", [step("s1")]),
      {
        title: "Finish the job?",
        body: "This is the last step: its timer stops, the step is marked done and the job summary opens.",
        confirmLabel: "Finish the job",
      },
    ],
    [
      "a step the hub still names as next, with another after it",
      () => job("s1", [step("s1"), step("s2", { title: "Tile the floor" })]),
      {
        title: "End this step and start the next?",
        body: "This step is marked done and its time is kept; “Tile the floor” starts straight away.",
        confirmLabel: "Next step",
      },
    ],
    [
      "a job that cannot be read, taken as the last step",
      () => Promise.reject(new HubError(500, { message: "No job." })),
      { title: "Finish the job?", confirmLabel: "Finish the job" },
    ],
  ])("asks about %s and moves on only when confirmed", async (_name, answer, question) => {
    bed.hub.answer("job", answer);
    const declined = finishJobStep(jobBoard);
    await flush();
    expect(dialog()).toMatchObject(question);
    dialog()!.onCancel!();
    expect(await declined).toBe(false);
    expect(timer.of("nextStep")).toHaveLength(0);

    const confirmed = finishJobStep(jobBoard);
    await flush();
    await dialog()!.onConfirm();
    expect(await confirmed).toBe(true);
    expect(timer.of("nextStep")).toHaveLength(1);
    expect(timer.of("nextStep")[0]!.args[1]).toMatchObject({ complete: true });
  });

  it("reads the job again only once it is 5 s old", async () => {
    bed.hub.answer("job", () => job("s2", [step("s1"), step("s2")]));
    const ask = async () => {
      const asking = finishJobStep(jobBoard);
      await flush();
      dialog()!.onCancel!();
      await asking;
    };
    await ask();
    await vi.advanceTimersByTimeAsync(4_000);
    await ask();
    expect(bed.hub.of("job")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1_001);
    await ask();
    expect(bed.hub.of("job")).toHaveLength(2);
    expect(bed.hub.of("job")[0]!.args).toEqual(["1", "b1"]);
  });
});

describe("the step after the running one", () => {
  it.each<[string, Job, string | null, boolean]>([
    ["the hub's named next step", job("s2", [step("s1"), step("s2"), step("s3")]), "s2", false],
    ["nothing, and the last step, when the hub names none", job(null, [step("s1"), step("s2")]), null, true],
    ["the next open step when the hub still names the running one", job("s1", [step("s1"), step("s2")]), "s2", false],
    ["nothing, and the last step, when the running one is all that is open", job("s1", [step("s1"), step("s2", { done: true })]), null, true],
    [
      "past unneeded extra work to the next step",
      job("s1", [step("s1"), step("x", { extra: true, billing: { kind: "fixed", declined_at: 1 } }), step("s3")]),
      "s3",
      false,
    ],
    ["no title but not the last step when the named step is not listed", job("s9", [step("s1")]), null, false],
  ])("is %s", (_name, j, next, last) => {
    const after = jobStepAfter(j, "s1");
    expect([after.next?.task_id ?? null, after.last]).toEqual([next, last]);
  });
});

describe("the next job step", () => {
  const declined = { kind: "fixed" as const, declined_at: 1 };
  const approved = { kind: "fixed" as const, approved_at: 1 };

  it.each<[string, Job, string | null]>([
    ["the hub's next step, even when another open step comes first", job("s3", [step("s1"), step("s2"), step("s3")]), "s3"],
    ["the first open step when the hub names none", job(null, [step("s1", { done: true }), step("s2"), step("s3")]), "s2"],
    ["the first open step when the hub names one that is gone", job("s9", [step("s1", { done: true }), step("s2")]), "s2"],
    ["past extra work the customer turned down", job(null, [step("x", { extra: true, billing: declined }), step("s2")]), "s2"],
    ["past untouched extra work nobody approved", job(null, [step("x", { extra: true, billing: { kind: "hourly" } }), step("s2")]), "s2"],
    ["to untouched extra work that was approved", job(null, [step("x", { extra: true, billing: approved }), step("s2")]), "x"],
    ["to extra work someone has started", job(null, [step("x", { extra: true, actual_seconds: 60 }), step("s2")]), "x"],
    ["to a turned-down step that is not extra work", job(null, [step("x", { billing: declined }), step("s2")]), "x"],
    ["nothing when every step is done or unneeded", job(null, [step("s1", { done: true }), step("x", { extra: true, billing: declined })]), null],
  ])("is %s", (_name, j, expected) => {
    expect(nextJobStep(j)?.task_id ?? null).toBe(expected);
  });
});
