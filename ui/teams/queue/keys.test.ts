import type { ShortcutContext } from "../../frame/shortcuts/index.ts";
import { setQueueLinks } from "./links.ts";
import { onQueueNextKey } from "./keys.ts";
import { cacheQueue, card, flush, queueBed, sessionOn, toasts } from "./test/bed.ts";

const bed = queueBed();
const context = () => ({ event: {} as KeyboardEvent, dialogOpen: false, otherDialogOpen: false, claim: () => undefined }) satisfies ShortcutContext;

describe("the next-in-queue key", () => {
  it("says the queue is empty when there is nothing to take and no sprint runs", async () => {
    bed.timer.running = sessionOn({ task_id: "a" });
    onQueueNextKey(context());
    await flush();
    expect([toasts(), bed.timer.starts]).toEqual([[{ kind: "info", message: "Your queue is empty." }], []]);
  });

  it("takes the queue's first card when nothing runs", async () => {
    cacheQueue(bed, [card("n"), card("m")]);
    onQueueNextKey(context());
    await flush();
    expect([toasts(), bed.timer.starts.map((s) => s.input.task_id)]).toEqual([[], ["n"]]);
  });

  it("moves a running sprint on even with an empty queue", async () => {
    const advanced: unknown[] = [];
    setQueueLinks({ sprintRunning: () => true, advanceSprint: async (o) => void advanced.push(o) });
    bed.timer.running = sessionOn({ task_id: "a" });
    onQueueNextKey(context());
    await flush();
    expect([toasts(), advanced]).toEqual([[], [{ skip: true }]]);
  });
});
