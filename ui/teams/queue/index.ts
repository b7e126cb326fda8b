// The user's queue: its rules, the one writer `saveQueue`, working it (start, move on, skip, put
// back, end the run), adding and removing by hand, the quick box's commands and the queue window.
export * from "./rules.ts";
export { queueTexts } from "./texts.ts";
export { useQueueRunStore } from "./store.ts";
export { cachedMyQueue, fetchMyQueue, myQueueKey, saveQueue, useMyQueue, writeRun } from "./save.ts";
export {
  addTaskToQueue,
  autoQueueNext,
  cardIsDone,
  cardOfSession,
  clearQueue,
  dropDoneFromQueue,
  ignoreForQueue,
  moveCardToFront,
  moveOnInQueue,
  queueColumn,
  queueFromTask,
  queueSessionStopped,
  queueWholeBoard,
  removeFromQueue,
  removeTaskFromQueue,
  runQueueCommand,
  skipQueueCard,
  startCardNow,
  startQueueHead,
  syncQueueRun,
  unskipQueueCard,
  workQueueFor,
} from "./operations.ts";
export { askToSaveChanges, setDraftField, type DraftField } from "./drafts.ts";
export { queueDeps, queueLinks, queueMemory, queueSlots, resetQueueMemory, type NewInQueue, type QueueSlotProps } from "./links.ts";
export { installQueue } from "./install.ts";
export { MyQueueWindow } from "./MyQueueWindow.tsx";
export {
  mineMark,
  queueMarks,
  useCardQueueMarks,
  useQueueMarks,
  useQueueMarksFeed,
  useRunningQueuedTask,
  type CardMarks,
  type QueueMarkInfo,
  type SharedMarkSource,
} from "./marks.ts";
export { NewInQueuesNote, newInQueues } from "./NewInQueuesNote.tsx";
