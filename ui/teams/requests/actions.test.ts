// Sending, announcing and answering requests on fakes: a recording hub for the timer, a small
// request hub that answers what each test sets, an in-memory storage, and the real cache, toasts
// and confirmation requests.
import { HubError } from "../../core/hub/errors.ts";
import type { TaskRequest } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useToastStore } from "../../core/toast/store.ts";
import { flush, running, timerBed } from "../../sessions/test/bed.ts";
import { session } from "../../sessions/test/recordingHub.ts";
import { resetDrafts, setDraftField } from "../queue/drafts.ts";
import { nextInRequest, sendRequest, sendRequestQueue } from "./actions.ts";
import { announceRequest, onRequestEvent, SEEN_KEY } from "./hooks.ts";
import { requestDeps, type RequestHub } from "./links.ts";

const bed = timerBed();

const base: TaskRequest = {
  id: 7,
  workspace_id: 1,
  status: "open",
  kind: "next",
  note: null,
  from: { user_id: 1, name: "Ada Lovelace" },
  to: { user_id: 2, name: "Bo Brown" },
  board_id: "site",
  board_name: "Website",
  task_id: "t1",
  task_title: "Fix the footer",
  items: [],
  created_at: "2026-03-02T09:00:00.000Z",
  expected_at: null,
  answer_note: null,
};
const item = (id: number, status = "pending") => ({
  id,
  position: id,
  board_id: "site",
  board_name: "Website",
  task_id: `t${id}`,
  task_title: `Task ${id}`,
  status,
  note: null,
});

let sendAnswer: () => Promise<TaskRequest>;
let notices: { title: string; body: string }[];
let store: Map<string, string>;
let mainWindow: boolean;

const hub = {
  taskRequests: async () => [],
  sendTaskRequest: (..._args: unknown[]) => sendAnswer(),
  editQueue: async () => base,
  answerTaskRequest: async () => ({ data: base }),
  withdrawTaskRequest: async () => undefined,
  skipQueueItem: async () => base,
} as unknown as RequestHub;

const toasts = () => useToastStore.getState().toasts.map((t) => `${t.kind}: ${t.message}`);

beforeEach(() => {
  notices = [];
  store = new Map();
  mainWindow = true;
  resetDrafts();
  useAuthStore.setState({ user: { id: 2, name: "Bo Brown", email: "bo@x.io" } as never, token: "t" });
  requestDeps.set({
    hub: () => hub,
    qc: bed.qc,
    notify: (title, body) => void notices.push({ title, body }),
    isMainWindow: () => mainWindow,
    storage: () => ({ getItem: (k) => store.get(k) ?? null, setItem: (k, v) => void store.set(k, v) }),
  });
});

describe("announcing", () => {
  it("announces a request once, and not again after a restart that reads the same storage", () => {
    expect(announceRequest(base)).toBe(true);
    expect(notices).toEqual([{ title: "Ada Lovelace asks you to pick up a task", body: "“Fix the footer” on Website · when you’re next free" }]);
    expect(JSON.parse(store.get(SEEN_KEY)!)).toEqual([7]);
    expect(announceRequest(base)).toBe(false);
    // A restart: nothing in memory, the storage as it was.
    requestDeps.set({
      hub: () => hub,
      qc: bed.qc,
      notify: (t, b) => void notices.push({ title: t, body: b }),
      isMainWindow: () => true,
      storage: () => ({ getItem: (k) => store.get(k) ?? null, setItem: (k, v) => void store.set(k, v) }),
    });
    onRequestEvent(base);
    expect(notices).toHaveLength(1);
  });

  it("reads an unreadable seen list as empty and writes a good one", () => {
    store.set(SEEN_KEY, "{broken");
    expect(announceRequest(base)).toBe(true);
    expect(JSON.parse(store.get(SEEN_KEY)!)).toEqual([7]);
  });

  it("still announces when storage refuses the write", () => {
    requestDeps.set({
      storage: () => ({
        getItem: () => null,
        setItem: () => {
          throw new Error("full");
        },
      }),
    });
    expect(announceRequest(base)).toBe(true);
    expect(notices).toHaveLength(1);
  });

  it("leaves announcing and the seen list to the main window", () => {
    mainWindow = false;
    onRequestEvent(base);
    expect(notices).toEqual([]);
    expect(store.has(SEEN_KEY)).toBe(false);
  });

  it("files a live request into the inbox cache, replacing the same id, newest first", () => {
    onRequestEvent({ ...base, id: 3, created_at: "2026-03-01T09:00:00.000Z" });
    onRequestEvent(base);
    onRequestEvent({ ...base, status: "deferred" });
    const inbox = bed.qc.getQueryData<TaskRequest[]>(["requests", 1, "inbox"])!;
    expect(inbox.map((r) => [r.id, r.status])).toEqual([
      [7, "deferred"],
      [3, "open"],
    ]);
  });
});

describe("sending one task", () => {
  const input = { to_user_id: 1, board_id: "site", task_id: "t1", kind: "next" as const, note: "  " };
  const names = { to: "Ada Lovelace", title: "Fix the footer" };

  it("puts the request into the sent cache and says so", async () => {
    useAuthStore.setState({ user: { id: 1, name: "Bo", email: "b@x" } as never });
    sendAnswer = async () => ({ ...base, from: { user_id: 1, name: "Ada" }, to: { user_id: 2, name: "Bo" } });
    const outcome = await sendRequest(1, input, names);
    expect(outcome.status).toBe("sent");
    expect(toasts()).toEqual(["success: Asked Ada Lovelace to pick up “Fix the footer”."]);
    expect(bed.qc.getQueryData<TaskRequest[]>(["requests", 1, "sent"])?.map((r) => r.id)).toEqual([7]);
  });

  it("shows the open request on a 409 instead of an error", async () => {
    sendAnswer = async () => {
      throw new HubError(409, { message: "You already have a request open with Ada.", data: base });
    };
    expect(await sendRequest(1, input, names)).toEqual({ status: "existing", request: base });
    expect(toasts()).toEqual([]);
  });

  it.each([
    ["to_user_id", "who"],
    ["task_id", "task"],
    ["board_id", "task"],
  ])("places a 422 on %s under %s", async (field, place) => {
    sendAnswer = async () => {
      throw new HubError(422, { message: "Nope.", errors: { [field]: ["Choose again."] } });
    };
    expect(await sendRequest(1, input, names)).toEqual({ status: "invalid", field: place, message: "Choose again." });
    expect(toasts()).toEqual([]);
  });

  it("toasts any other failure", async () => {
    sendAnswer = async () => {
      throw new HubError(422, { message: "Keep the note to 280 characters.", errors: { note: ["Keep the note to 280 characters."] } });
    };
    expect((await sendRequest(1, input, names)).status).toBe("failed");
    expect(toasts()).toEqual(["error: Keep the note to 280 characters."]);
  });
});

describe("sending a queue", () => {
  const tasks = [1, 2, 3].map((i) => ({ board_id: "site", task_id: `t${i}`, title: `Task ${i}` }));
  const names = { short: "Bo", full: "Bo Brown" };
  const sent = (r: TaskRequest) => bed.qc.setQueryData(["requests", 1, "sent"], [r]);

  beforeEach(() => useAuthStore.setState({ user: { id: 1, name: "Ada", email: "a@x" } as never }));

  it.each([
    [
      "appends 3 to an active queue",
      { status: "active", items: [item(1, "current"), item(4)] },
      [item(1, "current"), item(4), item(5), item(6), item(7)],
      "success: Added 3 tasks to Bo’s queue.",
    ],
    [
      "says the tasks are there already",
      { status: "active", items: [item(1, "current"), item(2), item(3)] },
      [item(1, "current"), item(2), item(3)],
      "info: Bo already has those tasks in their queue.",
    ],
    ["sends a new queue", null, [item(1), item(2), item(3)], "success: Sent Bo a queue of 3 tasks."],
  ])("%s", async (_name, before, answerItems, toast) => {
    if (before) sent({ ...base, ...(before as Partial<TaskRequest>) });
    sendAnswer = async () => ({ ...base, id: before ? 7 : 8, status: before ? "active" : "open", items: answerItems as TaskRequest["items"] });
    await sendRequestQueue(1, { to_user_id: 2, tasks, kind: "next" }, names);
    expect(toasts()).toEqual([toast]);
  });

  it("names one task and the full name for a single new one", async () => {
    sendAnswer = async () => ({ ...base, id: 9, items: [item(1)] });
    await sendRequestQueue(1, { to_user_id: 2, tasks: tasks.slice(0, 1), kind: "next" }, names);
    expect(toasts()).toEqual(["success: Asked Bo Brown to pick up “Task 1”."]);
  });

  it("says the one task is there already", async () => {
    sent({ ...base, status: "open", items: [item(1), item(2)] });
    sendAnswer = async () => ({ ...base, items: [item(1), item(2)] });
    await sendRequestQueue(1, { to_user_id: 2, tasks: tasks.slice(0, 1), kind: "next" }, names);
    expect(toasts()).toEqual(["info: Bo already has that task in their queue."]);
  });
});

describe("Done, start next", () => {
  const active: TaskRequest = { ...base, status: "active", items: [item(1, "current"), item(2)] };

  it("first asks about unsaved edits of the running task, and does nothing when cancelled", async () => {
    running(session({ task_id: "t1", board_id: "site", connection_id: 1, task_title: "Task 1" }));
    setDraftField({ connection_id: "1", board_id: "site", id: "t1" }, "title", { field: "title", save: async () => true });
    const moving = nextInRequest(active);
    await flush();
    const confirm = useToastStore.getState().confirm!;
    expect(confirm).toMatchObject({ title: "Save your changes first?", confirmLabel: "Save and complete" });
    expect(confirm.other?.label).toBe("Complete without saving");
    confirm.onCancel!();
    await flush();
    expect(await moving).toBe(false);
    expect(bed.hub.of("nextInQueue")).toEqual([]);
  });

  it("moves on and says what was filed; the last one says the queue is done", async () => {
    running(session({ task_id: "t1", board_id: "site", connection_id: 1, task_title: "Task 1" }));
    bed.hub.answer("nextInQueue", () => ({
      data: { ...active, status: "done", items: [item(1, "done"), item(2, "done")] },
      session: null,
      finished: [{ ...session({ task_title: "Task 1" }), focus_seconds: 1500, overtime_seconds: 90 }],
    }));
    expect(await nextInRequest(active)).toBe(true);
    expect(toasts()).toContain("success: That’s the queue from Ada done. Filed: Task 1 · 27 min");
  });
});
