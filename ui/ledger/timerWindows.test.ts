// Every window that runs the timer loads the ledger's panel set, whose stop listener reads the jobs
// again: a stop reads them once, not once from the listener and once more from the timer.
import { queryClient } from "../core/cache/queryClient.ts";
import { timerDeps } from "../sessions/links.ts";
import { stopTimer } from "../sessions/stop.ts";
import { flush, running, timerBed } from "../sessions/test/bed.ts";
import { session, T0, withEvent } from "../sessions/test/recordingHub.ts";

const bed = timerBed();

it("reads the jobs again once after a stop", async () => {
  // The timer's stop listeners are emptied before each test: the set is loaded as a window loads it.
  await import("./timerWindows.ts");
  timerDeps.set({ qc: queryClient });
  queryClient.setQueryData(["job", "1", "b1"], { steps: [] });
  const reads = vi.spyOn(queryClient, "invalidateQueries");
  const s = session({ mode: "open" });
  running(s);
  const at = T0 + 20 * 60_000;
  vi.setSystemTime(at);
  const stopping = stopTimer({ quiet: true });
  await flush();
  bed.hub.next("sendEvent").resolve({ ...withEvent(s, { type: "stop", at }), status: "tracked" });
  await stopping;
  const jobs = reads.mock.calls.filter(([filters]) => filters?.queryKey?.[0] === "job");
  expect(jobs).toHaveLength(1);
  expect(queryClient.getQueryState(["job", "1", "b1"])?.isInvalidated).toBe(true);
  queryClient.clear();
});
