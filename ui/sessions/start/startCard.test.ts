// Starting a card with the start options: its own timer applies unless the user picked a mode, and a
// card no list here holds is asked of the hub first.
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { HubError } from "../../core/hub/errors.ts";
import type { Task } from "../../core/hub/records.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { flush, timerBed } from "../test/bed.ts";
import { session } from "../test/recordingHub.ts";
import { currentStartOptions } from "./options.ts";
import { startCard } from "./startCard.ts";

const bed = timerBed();
const ref = { connection_id: "1", board_id: "b1", board_name: "Client work", task_id: "t7", task_title: "Install the boiler" };
const card = (over: Partial<Task>) => ({ id: "t7", connection_id: "1", board_id: "b1", title: "Install the boiler", column_id: "todo", ...over }) as Task;

/** Starts the card and answers what the hub was asked to start. */
async function started(prefs: Parameters<typeof startCard>[1] = null): Promise<Record<string, unknown>> {
  bed.hub.answer("startSession", () => session({ id: 9, task_id: "t7" }));
  expect(await startCard(ref, prefs, null)).toBe(true);
  return bed.hub.of("startSession")[0]!.args[0] as Record<string, unknown>;
}

describe("starting a card", () => {
  it("leaves the timer to a card its board's cached list shows with an allotment", async () => {
    bed.qc.setQueryData(queryKeys.tasks("1", "b1"), [card({ allotted_minutes: 45 })]);
    const input = await started();
    expect(input).not.toHaveProperty("mode");
    expect(input).not.toHaveProperty("work_minutes");
    expect(bed.hub.of("task")).toHaveLength(0);
  });

  it("finds a card in the doing list too", async () => {
    bed.qc.setQueryData(queryKeys.doing, [card({ mode: "open" })]);
    expect(await started()).not.toHaveProperty("mode");
  });

  it.each<[string, () => unknown, Record<string, unknown>]>([
    ["its own timer when the hub's copy has one", () => card({ allotted_minutes: 45 }), {}],
    ["the start options when the hub's copy has none", () => card({}), { mode: "options" }],
    ["the start options when the task cannot be read", () => Promise.reject(new HubError(404, { message: "Gone." })), { mode: "options" }],
  ])("asks the hub about a card no list here holds, and starts %s", async (_name, answer, expected) => {
    bed.hub.answer("task", answer as never);
    const starting = started();
    await flush();
    expect(bed.hub.of("task")[0]!.args).toEqual(["1", "b1", "t7"]);
    const input = await starting;
    expect(input.mode).toBe(expected.mode === "options" ? currentStartOptions().mode : undefined);
  });

  it("starts the mode the user picked without asking about the card", async () => {
    useUiStore.setState({ startMode: "open" });
    bed.qc.setQueryData(queryKeys.tasks("1", "b1"), [card({ allotted_minutes: 45 })]);
    expect(await started()).toMatchObject({ mode: "open" });
    expect(bed.hub.of("task")).toHaveLength(0);
  });

  it("takes the timer it is given without looking", async () => {
    expect(await started({ mode: null, allotted_minutes: 30 })).not.toHaveProperty("mode");
    expect(bed.hub.of("task")).toHaveLength(0);
  });
});
