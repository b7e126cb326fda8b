// The "next in your queue" key.
import type { ShortcutContext } from "../../frame/shortcuts/index.ts";
import { shortcutTexts } from "../../frame/shortcuts/index.ts";
import { useUiStore } from "../../frame/stores/uiStore.ts";
import { showToast } from "../../frame/toast/index.ts";
import { queueDeps, queueLinks } from "./links.ts";
import { moveOnInQueue } from "./operations.ts";
import { cachedMyQueue } from "./save.ts";

type Ids = { connection_id: unknown; board_id: unknown; task_id: unknown };
const same = (a: Ids | null, b: Ids | null) =>
  !!a && !!b && String(a.connection_id) === String(b.connection_id) && a.board_id === b.board_id && a.task_id === b.task_id;

export function onQueueNextKey({ claim }: ShortcutContext): void {
  claim();
  const running = queueDeps().running();
  const current = useUiStore.getState().queueTask as Ids | null;
  const onQueueTask = !!running && same(current, running as Ids);
  if (cachedMyQueue().length === 0 && (!queueLinks().sprintRunning() || onQueueTask)) {
    showToast("info", shortcutTexts.queueEmpty);
    return;
  }
  void moveOnInQueue();
}
