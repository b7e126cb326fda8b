// @vitest-environment jsdom
import type { ShortcutContext } from "../core/shortcuts/index.ts";
import { shortcutLinks } from "../core/shortcuts/index.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { useSessionsStore } from "./store.ts";
import { setBreak } from "./chain.ts";
import { onInterruptKey, onMiniTimerKey, onStopKey, onSwitchKey, onTaskTrayKey, onToggleKey } from "./shortcuts.ts";
import { flush, running, timerBed, toasts } from "./test/bed.ts";
import { session, T0 } from "./test/recordingHub.ts";

const bed = timerBed();
const minute = 60_000;

type Place = "nothing open" | "task detail" | "another dialog";
function context(place: Place = "nothing open", target: EventTarget = document.body): ShortcutContext & { claimed: () => boolean } {
  let claimed = false;
  return {
    event: { target } as KeyboardEvent,
    dialogOpen: place !== "nothing open",
    otherDialogOpen: place === "another dialog",
    claim: () => {
      claimed = true;
    },
    claimed: () => claimed,
  };
}

describe("timer keys", () => {
  it.each([
    ["toggle in focus pauses", onToggleKey, 5, [], "nothing open", ["sendEvent:pause"]],
    ["toggle while paused resumes", onToggleKey, 5, [{ type: "pause", at: T0 + 2 * minute, reason: null }], "nothing open", ["sendEvent:resume"]],
    ["toggle at the bell goes into overtime", onToggleKey, 26, [], "nothing open", ["sendEvent:overtime"]],
    ["toggle over the task detail still acts", onToggleKey, 5, [], "task detail", ["sendEvent:pause"]],
    ["toggle over another dialog does nothing", onToggleKey, 5, [], "another dialog", []],
    ["interruption in focus pauses", onInterruptKey, 5, [], "nothing open", ["sendEvent:pause"]],
    ["interruption while paused does nothing", onInterruptKey, 5, [{ type: "pause", at: T0 + 2 * minute, reason: null }], "nothing open", []],
    ["stop stops", onStopKey, 5, [], "nothing open", ["sendEvent:stop"]],
    ["stop over another dialog does nothing", onStopKey, 5, [], "another dialog", []],
  ] as const)("%s", async (_, handler, minutes, extra, place, sent) => {
    running(session({ events: [{ type: "start", at: T0 }, ...extra] }));
    vi.setSystemTime(T0 + minutes * minute);
    const c = context(place);
    handler(c);
    await flush();
    expect(bed.hub.log().filter((op) => op.startsWith("sendEvent"))).toEqual(sent);
    expect(c.claimed()).toBe(sent.length > 0);
  });

  it("blurs a focused button so Space presses nothing else", async () => {
    document.body.innerHTML = "<button>Go</button>";
    const button = document.querySelector("button")!;
    button.focus();
    running(session());
    vi.setSystemTime(T0 + minute);
    onToggleKey(context("nothing open", button));
    await flush();
    expect([document.activeElement === button, bed.hub.log()]).toEqual([false, ["sendEvent:pause"]]);
  });

  it("without a timer runs the Focus screen's start, or nothing while a receipt shows", () => {
    const starts: string[] = [];
    shortcutLinks.set({ startAction: () => starts.push("start") });
    useUiStore.setState({ route: "ledger" });
    onToggleKey(context());
    expect([useUiStore.getState().route, starts]).toEqual(["focus", ["start"]]);
    useUiStore.setState({ route: "ledger" });
    useSessionsStore.setState({ receipt: { session: session(), pending: false } });
    onToggleKey(context());
    expect([useUiStore.getState().route, starts]).toEqual(["ledger", ["start"]]);
  });

  it("without a timer starts the task a standalone break names", async () => {
    setBreak({ until: T0 + 5 * minute, minutes: 5, connection_id: "1", board_id: "b1", task_id: "t9", task_title: "Call back" });
    onToggleKey(context());
    await flush();
    expect(bed.hub.log()[0]).toBe("startSession");
  });

  it("stops from the tray by closing it and staying on the screen", async () => {
    running(session());
    vi.setSystemTime(T0 + minute);
    useUiStore.setState({ route: "board", openTask: { connection_id: 1, board_id: "b1", task_id: "t1", title: "Write the report" } });
    onStopKey(context());
    await flush();
    expect([useUiStore.getState().openTask, useUiStore.getState().route]).toEqual([null, "board"]);
  });

  it("opens and closes the running task's tray, and says why with no timer", () => {
    onTaskTrayKey(context());
    expect(toasts()).toEqual([{ kind: "info", message: "No timer is running, so there is no task to open." }]);
    running(session());
    onTaskTrayKey(context());
    expect(useUiStore.getState().openTask).toEqual({ connection_id: 1, board_id: "b1", task_id: "t1", title: "Write the report" });
    onTaskTrayKey(context());
    expect(useUiStore.getState().openTask).toBeNull();
    useUiStore.setState({ openTask: { connection_id: 1, board_id: "b1", task_id: "other", title: "Other" } });
    onTaskTrayKey(context());
    expect(useUiStore.getState().openTask?.task_id).toBe("t1");
  });

  it("switches task only with a timer", () => {
    onSwitchKey(context());
    expect([toasts(), useSessionsStore.getState().switching]).toEqual([[{ kind: "info", message: "No timer is running." }], false]);
    running(session());
    useUiStore.setState({ route: "board" });
    onSwitchKey(context());
    expect([useUiStore.getState().route, useSessionsStore.getState().switching]).toEqual(["focus", true]);
  });

  it("leaves the mini timer's key to the page outside the desktop app, which has no mini timer", () => {
    const c = context();
    onMiniTimerKey(c);
    expect([c.claimed(), toasts()]).toEqual([false, []]);
  });
});
