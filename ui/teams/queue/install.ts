// Hooks the queue into the timer (a switch puts the card left back first; a stop puts the queue
// card back first) and into the boards (ignore, has cards, start the head, unsaved edits).
import { boardLinks } from "../../boards/index.ts";
import { onSessionStopped, timerLinks } from "../../sessions/index.ts";
import { askToSaveChanges } from "./drafts.ts";
import { autoQueueNext, ignoreForQueue, queueSessionStopped, startQueueHead } from "./operations.ts";
import { cachedMyQueue } from "./save.ts";

let removeStopListener: (() => void) | null = null;

export function installQueue(): void {
  timerLinks.set({ autoQueueNext: (from, to) => autoQueueNext(from, to) });
  removeStopListener?.();
  removeStopListener = onSessionStopped((session) => void queueSessionStopped(session));
  boardLinks.set({
    ignoreForQueue: (ref) => ignoreForQueue(ref),
    queueHasCards: () => cachedMyQueue().length > 0,
    startQueueHead: async () => {
      await startQueueHead();
    },
    askToSaveChanges: (task, why) => askToSaveChanges(task, why) as Promise<boolean>,
  });
}
