// The BUSY Bar's badge reads the sprint and the shared queue the running task belongs to.
import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { queueBadge } from "./index.ts";
import { queryKeys } from "../core/cache/queryKeys.ts";
import type { SharedQueue, SprintCard } from "../core/hub/records.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { session } from "../sessions/test/recordingHub.ts";
import { activeSharedQueueRecord, installBarLinks } from "./teamLinks.ts";
import { sharedDeps } from "../teams/shared/index.ts";
import { useSprintStore } from "../teams/sprint/index.ts";
import { resetAll } from "../core/links/index.ts";

const running = session({ connection_id: "1", board_id: "b1", task_id: "t1" });
const card = (task: string, state: SprintCard["state"]): SprintCard => ({
  connection_id: "1",
  board_id: "b1",
  board_name: "Client work",
  task_id: task,
  task_title: task,
  allotted_minutes: null,
  state,
});
let qc: QueryClient;

beforeEach(() => {
  qc = new QueryClient();
  sharedDeps.set({ qc, running: () => running, userId: () => 1, now: () => Date.UTC(2026, 2, 3) });
  installBarLinks();
});
afterEach(() => {
  resetAll();
  useSprintStore.getState().set({ cards: [] });
  useUiStore.setState({ sharedWork: null });
});

describe("the bar's links to the sprint and shared queues", () => {
  it("a sprint card on for the running task counts its waiting cards", () => {
    useSprintStore.getState().set({ cards: [card("t0", "done"), card("t1", "on"), card("t2", "waiting"), card("t3", "waiting")] });
    expect(queueBadge(running)).toEqual({ count: 3, colour: "#F0B34FFF" });
  });

  it("the shared queue being worked is read from the cache, with its open items", () => {
    const queue = {
      id: 7,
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
          id: 1,
          connection_id: "1",
          board_id: "b1",
          board_name: "",
          task_id: "t1",
          task_title: "",
          provider: "native",
          taken_by: { id: 1, name: "Ada" },
          added_at: "",
        },
        { id: 2, connection_id: "1", board_id: "b1", board_name: "", task_id: "t2", task_title: "", provider: "native", taken_by: null, added_at: "" },
      ],
    } as SharedQueue;
    useUiStore.setState({
      sharedWork: { workspace_id: 3, queue_id: 7, queue_name: "Support", item: { id: 1, connection_id: "1", board_id: "b1", task_id: "t1" } },
    });
    expect(activeSharedQueueRecord()).toBeNull();
    qc.setQueryData(queryKeys.sharedQueues(3), [queue]);
    expect(activeSharedQueueRecord()).toBe(queue);
    expect(queueBadge(running, Date.UTC(2026, 2, 3), qc)).toMatchObject({ count: 2 });
  });
});
