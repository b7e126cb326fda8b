// The queue badge of the running task: sprint, shared queue or the user's own queue, with the count
// of items that joined while the user worked through it.
import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { queryKeys } from "../core/cache/queryKeys.ts";
import type { SharedQueue, SharedQueueItem, SprintCard } from "../core/hub/records.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { myQueueKey, queueDeps } from "../teams/queue/index.ts";
import { queueBadge } from "./badge.ts";
import { barLinks } from "./links.ts";
import { resetFreshCount } from "./model/index.ts";
import { resetAll } from "../core/links/index.ts";

const T0 = Date.UTC(2026, 2, 3, 9, 0, 0);
let qc: QueryClient;

const item = (task: string) => ({ connection_id: "c1", board_id: "b1", board_name: "Site", task_id: task, task_title: `Task ${task}` });
const running = { board_id: "b1", task_id: "t1" };
const card = (task: string, state: SprintCard["state"]): SprintCard => ({ ...item(task), allotted_minutes: null, state });
const shared = (id: number, taken = false): SharedQueueItem => ({
  id,
  connection_id: "c1",
  board_id: "b1",
  board_name: "Site",
  task_id: `s${id}`,
  task_title: `S${id}`,
  provider: "devhub",
  taken_by: taken ? { id: 2, name: "Bo" } : null,
  added_at: "2026-03-03T09:00:00Z",
});
const queue = (items: SharedQueueItem[]): SharedQueue => ({
  id: 7,
  workspace_id: 3,
  name: "Support",
  open: true,
  member_ids: [],
  team_id: null,
  created_by: 1,
  can_take: true,
  auto: false,
  items,
});

beforeEach(() => {
  qc = new QueryClient();
  queueDeps.set({ qc });
  useUiStore.setState({ sharedWork: null, queueTask: null });
  resetFreshCount(T0 + 10_000_000);
  resetFreshCount(T0 + 20_000_000);
});
afterEach(() => {
  resetAll();
});

describe("queueBadge", () => {
  it("a task of no queue has no badge", () => {
    qc.setQueryData(myQueueKey, [item("t2")]);
    expect(queueBadge(running, T0, qc)).toBeNull();
  });

  it("the user's queue: the waiting items and the running one, in violet", () => {
    useUiStore.setState({ queueTask: { connection_id: "c1", board_id: "b1", task_id: "t1" } });
    qc.setQueryData(myQueueKey, [item("t2"), item("t3"), item("t4")]);
    expect(queueBadge(running, T0, qc)).toEqual({ count: 4, colour: "#8B83F0FF", fresh: 0 });
    qc.setQueryData(myQueueKey, [item("t2"), item("t3"), item("t4"), item("t5")]);
    expect(queueBadge(running, T0 + 1000, qc)).toEqual({ count: 5, colour: "#8B83F0FF", fresh: 1 });
  });

  it("the sprint's card on: its waiting cards and the running one, in amber", () => {
    barLinks.set({
      currentSprintCard: () => card("t1", "on"),
      sprintCards: () => [card("t0", "done"), card("t1", "on"), card("t2", "waiting"), card("t3", "skipped"), card("t4", "waiting")],
    });
    useUiStore.setState({ queueTask: { connection_id: "c1", board_id: "b1", task_id: "t1" } });
    expect(queueBadge(running, T0, qc)).toEqual({ count: 3, colour: "#F0B34FFF" });
  });

  it("a shared queue: its open items in the space's colour, with those added since the stretch began", () => {
    const open = (q: SharedQueue) => q.items.filter((i) => i.taken_by === null);
    barLinks.set({ openSharedItems: open });
    useUiStore.setState({
      sharedWork: { workspace_id: 3, queue_id: 7, queue_name: "Support", item: { id: 1, connection_id: "c1", board_id: "b1", task_id: "t1" } },
    });
    qc.setQueryData(queryKeys.workspaces, [{ id: 3, colour: "#12ab9c" }]);
    qc.setQueryData(queryKeys.sharedQueues(3), [queue([shared(2), shared(3, true)])]);
    expect(queueBadge(running, T0, qc)).toEqual({ count: 2, colour: "#12AB9CFF", fresh: 0 });
    qc.setQueryData(queryKeys.sharedQueues(3), [queue([shared(2), shared(3, true), shared(4), shared(5)])]);
    expect(queueBadge(running, T0 + 5_000, qc)).toEqual({ count: 4, colour: "#12AB9CFF", fresh: 2 });
  });

  it("a shared queue not in the cache has no badge; a space without a colour gives violet", () => {
    useUiStore.setState({
      sharedWork: { workspace_id: 3, queue_id: 7, queue_name: "Support", item: { id: 1, connection_id: "c1", board_id: "b1", task_id: "t1" } },
    });
    expect(queueBadge(running, T0, qc)).toBeNull();
    qc.setQueryData(queryKeys.sharedQueues(3), [queue([])]);
    qc.setQueryData(queryKeys.workspaces, [{ id: 3, colour: null }]);
    expect(queueBadge(running, T0, qc)).toEqual({ count: 1, colour: "#8B83F0FF", fresh: 0 });
  });
});
