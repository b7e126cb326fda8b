// @vitest-environment jsdom
// Up next against the real timer controller (on a recording hub): the focus guard sends no "focus"
// event when the queue's card starts, and does when that start fails; the chooser's Escape holds
// a rhythm and stops an open timer.
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { QueryClientProvider } from "@tanstack/react-query";
import { useBoardsStore } from "../../boards/index.ts";
import { useTeamsStore } from "../store.ts";
import { sendSessionEvent, timerLinks } from "../../sessions/index.ts";
import { flush, running, timerBed } from "../../sessions/test/bed.ts";
import { runSession, session, T0 } from "../../sessions/test/recordingHub.ts";
import { resetQueueMemory, queueDeps } from "../queue/links.ts";
import { myQueueKey } from "../queue/save.ts";
import { FinishedDialog } from "./FinishedDialog.tsx";
import { takeUpNext } from "./upNext.ts";

const bed = timerBed();
const minute = 60_000;
const card = { connection_id: "1", board_id: "b1", board_name: "Client work", task_id: "t2", task_title: "Next one" };

// In its break: 25 minutes of focus rang, the break began at T0 + 25 min.
const inBreak = () =>
  runSession({
    events: [
      { type: "start", at: T0, block: 1 },
      { type: "break", at: T0 + 25 * minute, block: 1 },
    ],
  });

beforeEach(() => {
  resetQueueMemory();
  queueDeps.set({
    qc: bed.qc,
    hub: () => ({ queueWithRun: async () => ({ queue: [], run: null }), setQueue: async (items) => items, setQueueRun: async (run) => run }),
  });
  bed.qc.setQueryData(myQueueKey, [card]);
  timerLinks.set({ focusGuard: takeUpNext });
});

describe("the focus guard", () => {
  it("starts the queue's card instead of sending focus when an offer stands", async () => {
    vi.setSystemTime(T0 + 27 * minute);
    running(inBreak());
    useTeamsStore.setState({ upNext: { kind: "queue", title: "Next one", from: { connection_id: 1, board_id: "b1", task_id: "t1" } } });
    bed.hub.answer("switchTask", (_id, input) => runSession({ id: 2, task_id: input.task_id, task_title: input.task_title }));
    await sendSessionEvent("focus");
    await flush();
    expect(bed.hub.log()).toEqual(["switchTask"]);
    expect(useTeamsStore.getState().upNext).toBeNull();
  });

  it("sends focus after all when the start fails", async () => {
    vi.setSystemTime(T0 + 27 * minute);
    running(inBreak());
    useTeamsStore.setState({ upNext: { kind: "queue", title: "Next one", from: { connection_id: 1, board_id: "b1", task_id: "t1" } } });
    bed.hub.answer("switchTask", () => Promise.reject(new Error("down")));
    bed.hub.answer("sendEvent", (_id, type, options) => ({ ...inBreak(), events: [...inBreak().events, { type, at: options.at }] }));
    await sendSessionEvent("focus");
    await flush();
    expect(bed.hub.log()).toEqual(["switchTask", "sendEvent:focus"]);
  });

  it("sends focus when no offer stands", async () => {
    vi.setSystemTime(T0 + 27 * minute);
    running(inBreak());
    bed.hub.answer("sendEvent", (_id, type, options) => ({ ...inBreak(), events: [...inBreak().events, { type, at: options.at }] }));
    await sendSessionEvent("focus");
    expect(bed.hub.log()).toEqual(["sendEvent:focus"]);
  });
});

describe("the finished-task chooser", () => {
  const finished = { connection_id: "1", board_id: "b1", board_name: "Client work", task_id: "t1", title: "Write the report", from_shared: false, next: [] };

  function show() {
    useBoardsStore.setState({ finished });
    render(
      <QueryClientProvider client={bed.qc}>
        <FinishedDialog />
      </QueryClientProvider>,
    );
  }

  it.each([
    ["a rhythm is held", () => runSession({ events: [{ type: "start", at: T0, block: 1 }] }), "holdRun"],
    ["an open timer is stopped", () => session({ mode: "open", events: [{ type: "start", at: T0 }] }), "sendEvent:stop"],
  ])("Escape: %s", async (_name, make, expected) => {
    vi.useRealTimers();
    const s = make();
    running(s);
    bed.hub.answer("holdRun", () => ({ ...s, status: "parked" }));
    bed.hub.answer("sendEvent", () => ({ ...s, status: "tracked" }));
    show();
    expect(await screen.findByText("“Write the report” is done")).toBeInTheDocument();
    expect(screen.getByTestId("done-burst")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Next one" })).toBeInTheDocument();
    await userEvent.keyboard("{Escape}");
    await act(async () => {
      await new Promise((go) => setTimeout(go, 20));
    });
    expect(bed.hub.log()).toEqual([expected]);
    expect(useBoardsStore.getState().finished).toBeNull();
  });
});
