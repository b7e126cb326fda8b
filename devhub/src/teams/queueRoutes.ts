// The user's queue (with its run) and sprint.
import type { QueueItem, QueueRun, Sprint } from "../../../ui/core/hub/records.ts";
import { parseJson } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { invalid, json } from "../core/http.ts";
import { queueChanged, sprintChanged } from "../realtime/events.ts";
import { reachCard } from "../boards/reach.ts";
import type { Router } from "../core/router.ts";
import { roleIn } from "../spaces/spaces.ts";
import { fields } from "../core/input.ts";

export const queueLimit = 500;

const idText = (v: unknown) => typeof v === "string" || typeof v === "number";

function isQueueItem(value: unknown): value is QueueItem {
  const v = value as Record<string, unknown> | null;
  return !!v && typeof v === "object" && idText(v.connection_id) && idText(v.board_id) && idText(v.task_id);
}

function readQueue(hub: Hub, userId: number): { items: QueueItem[]; run: QueueRun | null } {
  const row = hub.db.prepare("SELECT items, run FROM queues WHERE user_id = ?").get(userId) as { items: string; run: string | null } | undefined;
  return { items: parseJson<QueueItem[]>(row?.items, []), run: parseJson<QueueRun | null>(row?.run, null) };
}

const keyOf = (item: QueueItem) => `${item.connection_id}:${item.board_id}:${item.task_id}`;

function readSprint(hub: Hub, userId: number): Sprint | null {
  const row = hub.db.prepare("SELECT sprint FROM sprints WHERE user_id = ?").get(userId) as { sprint: string | null } | undefined;
  return parseJson<Sprint | null>(row?.sprint, null);
}

const listOf = (v: unknown): QueueItem[] => (Array.isArray(v) ? v.filter(isQueueItem) : []);
const runCards = (run: unknown): QueueItem[] => {
  const r = (run ?? {}) as Record<string, unknown>;
  return typeof run === "object" && run !== null ? [...listOf(r.taken), ...listOf(r.skipped)] : [];
};

/** Every card the user's queue, its run and their sprint hold now: kept ones go on being saved as they are. */
function heldCards(hub: Hub, userId: number): Set<string> {
  const { items, run } = readQueue(hub, userId);
  const sprint = readSprint(hub, userId);
  const cards = [...items, ...runCards(run), ...(sprint?.cards ?? []), ...(sprint?.held?.queue ?? []).map((h) => h.item)];
  return new Set(cards.filter(isQueueItem).map(keyOf));
}

/** A card the user adds must be one they reach now (404 before anything is kept); cards already held stay. */
function checkNewCards(hub: Hub, userId: number, cards: QueueItem[]): void {
  const held = heldCards(hub, userId);
  for (const card of cards) if (!held.has(keyOf(card))) reachCard(hub, userId, card);
}

const cardStates = new Set(["on", "waiting", "skipped", "done"]);
const wholeOrNull = (v: unknown) => v === null || v === undefined || (typeof v === "number" && Number.isInteger(v) && v > 0);

/** What is wrong with a sprint sent to be kept, or null: nothing the page could not read back is stored. */
function sprintProblem(sprint: Sprint): string | null {
  if (sprint.cards.length === 0) return "A sprint needs its cards.";
  if (sprint.cards.length > queueLimit) return `A sprint holds at most ${queueLimit} cards.`;
  if (typeof sprint.started_at !== "number" || !Number.isFinite(sprint.started_at)) return "A sprint needs the time it started.";
  if (!wholeOrNull(sprint.budget_minutes)) return "A sprint's budget is a whole number of minutes.";
  let on = 0;
  for (const card of sprint.cards as unknown[]) {
    if (!isQueueItem(card)) return "Each sprint card names its connection, board and task.";
    const c = card as unknown as Record<string, unknown>;
    if (!cardStates.has(String(c.state))) return "A sprint card is on, waiting, skipped or done.";
    if (!wholeOrNull(c.allotted_minutes)) return "A card's allotted time is a whole number of minutes.";
    if (c.state === "on") on += 1;
  }
  if (on > 1) return "Only one sprint card is on at a time.";
  const held = (sprint.held ?? { queue: [], shared: [] }) as Partial<Sprint["held"]>;
  if (!Array.isArray(held.queue) || !Array.isArray(held.shared)) return "A sprint keeps what it holds as two lists.";
  if (!held.queue.every((h) => !!h && isQueueItem(h.item) && Number.isInteger(h.index) && h.index >= 0))
    return "A held queue card needs the card and its place.";
  if (!held.shared.every((h) => !!h && [h.queue_id, h.workspace_id, h.item_id].every(Number.isInteger) && idText(h.board_id) && idText(h.task_id))) {
    return "A held shared item names its queue, space, item, board and task.";
  }
  return null;
}

/**
 * A sprint's new cards are ones the user reaches now, and what it newly holds of shared queues is of
 * spaces they are in (404 before anything is kept); what the stored sprint already held stays.
 */
function checkSprintReach(hub: Hub, userId: number, sprint: Sprint): void {
  checkNewCards(hub, userId, [...sprint.cards, ...(sprint.held?.queue ?? []).map((h) => h.item)]);
  const before = readSprint(hub, userId)?.held?.shared ?? [];
  const kept = new Set(before.map((h) => `${h.queue_id}:${h.item_id}`));
  for (const h of sprint.held?.shared ?? []) if (!kept.has(`${h.queue_id}:${h.item_id}`)) roleIn(hub, h.workspace_id, userId);
}

export function queueRoutes(router: Router): void {
  router.get("/api/me/queue", ({ hub, caller }) => {
    const { items, run } = readQueue(hub, caller.userId);
    return json({ data: items, run });
  });

  router.put("/api/me/queue", ({ hub, body, caller }) => {
    const items = fields(body).items;
    if (!Array.isArray(items) || !items.every(isQueueItem)) throw invalid({ items: "The queue must be a list of cards." });
    // A queue already above the limit may be saved as long as it does not grow.
    if (items.length > queueLimit && items.length > readQueue(hub, caller.userId).items.length) {
      throw invalid({ items: `A queue holds at most ${queueLimit} cards.` });
    }
    // The same card once only, first place kept.
    const seen = new Set<string>();
    const unique = items.filter((item) => (seen.has(keyOf(item)) ? false : (seen.add(keyOf(item)), true)));
    checkNewCards(hub, caller.userId, unique);
    hub.db
      .prepare("INSERT INTO queues (user_id, items) VALUES (?, ?) ON CONFLICT(user_id) DO UPDATE SET items = excluded.items")
      .run(caller.userId, JSON.stringify(unique));
    queueChanged(hub, caller.userId);
    return json({ data: unique, run: readQueue(hub, caller.userId).run });
  });

  router.put("/api/me/queue/run", ({ hub, body, caller }) => {
    const f = fields(body);
    const run = f.run ?? null;
    if (run !== null && (typeof run !== "object" || Array.isArray(run))) throw invalid({ run: "A run is an object or null." });
    checkNewCards(hub, caller.userId, runCards(run));
    hub.db
      .prepare("INSERT INTO queues (user_id, items, run) VALUES (?, '[]', ?) ON CONFLICT(user_id) DO UPDATE SET run = excluded.run")
      .run(caller.userId, run === null ? null : JSON.stringify(run));
    queueChanged(hub, caller.userId);
    return json({ run });
  });

  router.get("/api/me/sprint", ({ hub, caller }) => json({ sprint: readSprint(hub, caller.userId) }));

  router.put("/api/me/sprint", ({ hub, body, caller }) => {
    const sprint = fields(body).sprint ?? null;
    if (sprint !== null && (typeof sprint !== "object" || Array.isArray(sprint) || !Array.isArray((sprint as Sprint).cards))) {
      throw invalid({ sprint: "A sprint needs its cards." });
    }
    if (sprint !== null) {
      const problem = sprintProblem(sprint as Sprint);
      if (problem) throw invalid({ sprint: problem });
      checkSprintReach(hub, caller.userId, sprint as Sprint);
    }
    hub.db
      .prepare("INSERT INTO sprints (user_id, sprint) VALUES (?, ?) ON CONFLICT(user_id) DO UPDATE SET sprint = excluded.sprint")
      .run(caller.userId, sprint === null ? null : JSON.stringify(sprint));
    sprintChanged(hub, caller.userId);
    return json({ sprint });
  });
}
