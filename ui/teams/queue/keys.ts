// The "next in your queue" key.
import type { ShortcutContext } from "../../core/shortcuts/index.ts";
import { shortcutTexts } from "../../core/shortcuts/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/index.ts";
import { queueDeps, queueLinks } from "./links.ts";
import { moveOnInQueue } from "./operations.ts";
import { cachedMyQueue } from "./save.ts";
import { nextQueueTab } from "../upnext/rules.ts";

type Ids = { connection_id: unknown; board_id: unknown; task_id: unknown };
const same = (a: Ids | null, b: Ids | null) =>
  !!a && !!b && String(a.connection_id) === String(b.connection_id) && a.board_id === b.board_id && a.task_id === b.task_id;

export function onQueueNextKey({ claim }: ShortcutContext): void {
  claim();
  if (queueLinks().takeSharedNext()) return;
  const running = queueDeps().running();
  const current = useUiStore.getState().queueTask;
  const onQueueTask = !!running && same(current, running as Ids);
  if (cachedMyQueue().length === 0 && (!queueLinks().sprintRunning() || onQueueTask)) {
    showToast("info", shortcutTexts.queueEmpty);
    return;
  }
  void moveOnInQueue();
}

type Tab = "sprint" | "mine" | "shared";

/**
 * The "open the queue" key: the queue window open (else the sprint window with cards) moves on to the
 * next tab, the preferred one first (the sprint's card or a shared item running); after the last the
 * window closes.
 */
export function onOpenQueueKey({ claim, otherDialogOpen }: ShortcutContext): void {
  const ui = useUiStore.getState();
  const links = queueLinks();
  const sprintCards = links.sprintCards();
  const current: Tab | null = ui.queueWindow ?? (links.sprintWindowOpen() && sprintCards > 0 ? "sprint" : null);
  if (current === null && otherDialogOpen) return;
  claim();
  const running = queueDeps().running() as Ids | null;
  const shared = ui.sharedWork;
  const sharedRunning = !!shared && !!running && same(shared.item as Ids, running);
  const available: Tab[] = [];
  if (sprintCards > 0) available.push("sprint");
  if (cachedMyQueue().length > 0 || links.following()) available.push("mine");
  if (shared && (shared.workspace_id === ui.spaceId || sharedRunning)) available.push("shared");
  const sprintOn = links.sprintCardOn();
  const preferred: Tab | null = sprintOn && same(sprintOn, running) ? "sprint" : sharedRunning ? "shared" : null;
  const next = nextQueueTab(current, available, preferred);
  if (next === "none") {
    showToast("info", shortcutTexts.noQueue);
    return;
  }
  if (current === "sprint" && next !== "sprint") links.showSprintWindow(false);
  if (next === "sprint") {
    ui.setQueueWindow(null);
    links.showSprintWindow(true);
    return;
  }
  ui.setQueueWindow(next);
}
