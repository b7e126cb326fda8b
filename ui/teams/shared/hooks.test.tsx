// @vitest-environment jsdom
// The main window's watch on the queue being worked: a receipt of the work item asks to put it
// back or keep it (not while a take runs), and the work queue gone from a fresh list clears the work;
// the queue being worked where the user meets it, also an auto queue that moved the clock on.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen } from "@testing-library/react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { SharedQueue, Workspace } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { useSessionsStore } from "../../sessions/store.ts";
import { resetToasts, useToastStore } from "../../core/toast/store.ts";
import { activeSessionKey } from "../../sessions/keys.ts";
import { timerDeps } from "../../sessions/links.ts";
import { session } from "../../sessions/test/recordingHub.ts";
import { useSharedWorkReceipt } from "./hooks.ts";
import { SharedQueueWindowHost, SharedWorkPanel } from "./SharedWork.tsx";
import { resetSharedMemory, sharedDeps, sharedMemory, type SharedHub } from "./links.ts";
import { resetAll } from "../../core/links/index.ts";

let qc: QueryClient;
let putBacks: [number, number][];
const queue: SharedQueue = {
  id: 9,
  workspace_id: 3,
  name: "Support",
  open: true,
  member_ids: [],
  team_id: null,
  created_by: 1,
  can_take: true,
  auto: false,
  items: [
    {
      id: 41,
      connection_id: "7",
      board_id: "b",
      board_name: "Inbox",
      task_id: "t1",
      task_title: "Refund for Jo",
      provider: "native",
      taken_by: { id: 5, name: "Ada" },
      added_at: "2026-03-01T10:00:00Z",
    },
  ],
};

function Watch() {
  useSharedWorkReceipt();
  return null;
}

beforeEach(() => {
  qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  putBacks = [];
  const hub = {
    putBackSharedItem: async (q: number, i: number) => {
      putBacks.push([q, i]);
      return queue;
    },
  } as unknown as SharedHub;
  sharedDeps.set({ hub: () => hub, qc, userId: () => 5 });
  resetSharedMemory();
  resetToasts();
  useUiStore.setState({
    ...uiDefaults(),
    sharedWork: {
      workspace_id: 3,
      queue_id: 9,
      queue_name: "Support",
      item: { id: 41, connection_id: "7", board_id: "b", task_id: "t1", task_title: "Refund for Jo" },
    },
  });
  qc.setQueryData(queryKeys.sharedQueues(3), [queue]);
});
afterEach(() => {
  cleanup();
  resetAll();
});

const mount = () =>
  render(
    <QueryClientProvider client={qc}>
      <Watch />
    </QueryClientProvider>,
  );
const receiptOf = (taskId: string, id = 1) =>
  act(() => useSessionsStore.getState().setReceipt({ session: { id, task_id: taskId, board_id: "b" } as never, pending: false }));

describe("the work item's receipt", () => {
  it("asks to put it back or keep it, and puts it back when told", async () => {
    mount();
    receiptOf("t1");
    const confirm = useToastStore.getState().confirm!;
    expect(confirm).toMatchObject({ title: "Put it back in Support, or keep it?", confirmLabel: "Put it back", other: { label: "Keep it" } });
    expect(confirm.body).toBe(
      "“Refund for Jo” is not finished. Put back, it is first in Support for whoever takes next. Kept, it stays yours until you finish it.",
    );
    await act(async () => confirm.onConfirm());
    expect(putBacks).toEqual([[9, 41]]);
    expect(useUiStore.getState().sharedWork?.item).toBeNull();
  });

  it.each([
    ["another task's receipt", () => receiptOf("t2")],
    [
      "a receipt while a take runs",
      () => {
        sharedMemory.taking = true;
        receiptOf("t1");
      },
    ],
  ])("asks nothing for %s", (_what, act1) => {
    mount();
    act1();
    expect(useToastStore.getState().confirm).toBeNull();
  });

  it("clears the work when its queue is gone from a fresh list", async () => {
    mount();
    await act(async () => {
      qc.setQueryData(queryKeys.sharedQueues(3), []);
      await new Promise((done) => setTimeout(done, 20));
    });
    expect(useUiStore.getState().sharedWork).toBeNull();
  });
});

describe("the queue being worked", () => {
  // An auto queue moved the clock on: the running task is the next item the user now holds, while
  // the work item still names the one before it.
  const auto: SharedQueue = {
    ...queue,
    auto: true,
    items: [queue.items[0], { ...queue.items[0], id: 42, task_id: "t2", task_title: "Reply to Sam" }],
  };

  beforeEach(() => {
    useAuthStore.setState({ token: null, user: { id: 5 } as never });
    timerDeps.set({ qc });
    qc.setQueryData(queryKeys.workspaces, [{ id: 3, name: "Studio", role: "member" } as Workspace]);
    qc.setQueryData(queryKeys.sharedQueues(3), [auto]);
    qc.setQueryData(activeSessionKey, session({ connection_id: "7", board_id: "b", task_id: "t2", task_title: "Reply to Sam" }));
  });
  afterEach(() => resetAll());

  it("is the auto queue holding the running task: its panel glows and says the task came from it", () => {
    render(
      <QueryClientProvider client={qc}>
        <SharedWorkPanel />
      </QueryClientProvider>,
    );
    expect(screen.getByTestId("shared-work-panel").getAttribute("title")).toBe("The task on the timer came from Support");
  });

  it("keeps its window open while the running task is its own, whatever space is shown", () => {
    useUiStore.setState({ queueWindow: "shared", spaceId: null });
    render(
      <QueryClientProvider client={qc}>
        <SharedQueueWindowHost />
      </QueryClientProvider>,
    );
    expect(screen.getByRole("dialog")).toHaveTextContent("A queue this space works down together.");
  });
});
