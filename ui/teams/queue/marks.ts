// Queue marks on board cards: the user's queue (and the queue task while it runs) and the shared
// queues a card sits in. The queue being worked glows, then "mine", then the others as dots.
import { useEffect } from "react";
import { create } from "zustand";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useActiveSession } from "../../sessions/index.ts";
import { queueKey, sameQueueCard, type QueueItem } from "./rules.ts";
import { useMyQueue } from "./save.ts";
import { queueTexts } from "./texts.ts";

export type QueueMarkInfo = { key: string; name: string; colour: string };
export type CardMarks = { marks: QueueMarkInfo[]; glow: string | null };
type CardIds = { connection_id: string | number; board_id: string; task_id: string };

export const mineMark: QueueMarkInfo = { key: "mine", name: queueTexts.markName, colour: "var(--vt-focus)" };

/** Shared queues as the marks read them (filled by the shared queues when they register). */
export type SharedMarkSource = { key: string; name: string; colour: string; cards: readonly CardIds[] };

/**
 * The marks of a board's cards, by card key. `working` names the queue being worked ("mine", a
 * shared queue's key, or null); its mark glows and comes first, then "mine", then the others.
 */
export function queueMarks(
  cards: readonly CardIds[],
  mine: readonly CardIds[],
  runningQueueTask: CardIds | null,
  shared: readonly SharedMarkSource[],
  working: string | null,
): Map<string, CardMarks> {
  const byKey = new Map<string, QueueMarkInfo[]>();
  const add = (card: CardIds, mark: QueueMarkInfo) => {
    const key = queueKey(card);
    const list = byKey.get(key);
    if (list) {
      if (!list.some((m) => m.key === mark.key)) list.push(mark);
    } else byKey.set(key, [mark]);
  };
  for (const card of mine) add(card, mineMark);
  if (runningQueueTask) add(runningQueueTask, mineMark);
  for (const q of shared) for (const card of q.cards) add(card, { key: q.key, name: q.name, colour: q.colour });
  const out = new Map<string, CardMarks>();
  const rank = (m: QueueMarkInfo) => (m.key === working ? 0 : m.key === "mine" ? 1 : 2);
  for (const card of cards) {
    const key = queueKey(card);
    const list = byKey.get(key);
    if (!list) continue;
    const marks = list.length > 1 ? [...list].sort((a, b) => rank(a) - rank(b)) : list;
    out.set(key, { marks, glow: marks.some((m) => m.key === working) ? working : null });
  }
  return out;
}

/** The board's cards with their queue marks, while the UI store's `queueColours` is on. */
export function useQueueMarks(cards: readonly CardIds[]): Map<string, CardMarks> {
  const on = useUiStore((s) => s.queueColours);
  const queueWindow = useUiStore((s) => s.queueWindow);
  const queueTask = useUiStore((s) => s.queueTask);
  const running = useActiveSession().data ?? null;
  const queue = useMyQueue().data ?? [];
  if (!on) return new Map();
  const runsQueueTask =
    !!queueTask &&
    !!running &&
    running.task_id !== null &&
    running.board_id !== null &&
    running.connection_id !== null &&
    sameQueueCard(queueTask, { connection_id: running.connection_id, board_id: running.board_id, task_id: running.task_id });
  const working = queueWindow === "mine" || runsQueueTask ? "mine" : null;
  return queueMarks(cards, queue, runsQueueTask ? queueTask : null, [], working);
}

/**
 * The marks of every card in a queue, worked out once for the board page (`useQueueMarksFeed`) and
 * read by each card (`useCardQueueMarks`), which redraws only when its own marks change.
 */
const marksSignature = (m: CardMarks) => `${m.glow ?? ""}:${m.marks.map((x) => `${x.key}/${x.colour}`).join(",")}`;
const useMarksStore = create<{ marks: Map<string, CardMarks> }>()(() => ({ marks: new Map() }));

/** Mounted once on the board page: keeps the marks of the queued cards current. */
export function useQueueMarksFeed(): void {
  const queue = useMyQueue().data;
  const queueTask = useUiStore((s) => s.queueTask);
  const cards = [...(queue ?? []), ...(queueTask ? [queueTask] : [])];
  const marks = useQueueMarks(cards);
  const signature = [...marks].map(([key, m]) => `${key}=${marksSignature(m)}`).join("|");
  useEffect(() => {
    // A card whose marks read the same keeps its record, so only the cards that changed redraw.
    const old = useMarksStore.getState().marks;
    const next = new Map<string, CardMarks>();
    for (const [key, m] of marks) {
      const was = old.get(key);
      next.set(key, was && marksSignature(was) === marksSignature(m) ? was : m);
    }
    useMarksStore.setState({ marks: next });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [signature]);
  useEffect(() => () => useMarksStore.setState({ marks: new Map() }), []);
}

/** One card's marks, from the board page's feed. */
export function useCardQueueMarks(card: CardIds): CardMarks | undefined {
  const key = queueKey(card);
  return useMarksStore((s) => s.marks.get(key));
}

/** True when the queue task is what runs (and it is not the shared work item). */
export function useRunningQueuedTask(): boolean {
  const queueTask = useUiStore((s) => s.queueTask);
  const shared = useUiStore((s) => s.sharedWork?.item ?? null);
  const running = useActiveSession().data ?? null;
  if (!queueTask || !running || running.task_id === null || running.board_id === null || running.connection_id === null) return false;
  const card = { connection_id: running.connection_id, board_id: running.board_id, task_id: running.task_id };
  if (!sameQueueCard(queueTask, card)) return false;
  return !(shared && sameQueueCard(shared, card));
}

export type { QueueItem };
