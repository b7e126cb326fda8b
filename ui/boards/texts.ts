// The boards' own sentences, exactly as the user sees them.
import { quoted } from "../sessions/model/index.ts";

export { quoted };

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export const boardTexts = {
  closeForEveryoneTitle: "Close it for everyone?",
  closeForEveryoneBody: (title: string) => `Other people can see ${quoted(title)} in Missive. Closing it closes it for them too; a new reply reopens it.`,
  closeForEveryone: "Close for everyone",
  fieldNotSaved: (name: string) => `${name} could not be saved.`,
  couldNotMove: (title: string) => `Couldn’t move ${quoted(title)}`,
  completeSubtasksTitle: (n: number) => (n === 1 ? "Complete its subtask too?" : `Complete its ${n} subtasks too?`),
  completeSubtasksBody: (title: string, n: number) =>
    n === 1
      ? `${quoted(title)} is done, and one of its subtasks isn’t yet. Left, they stay where they are.`
      : `${quoted(title)} is done, and ${n} of its subtasks aren’t yet. Left, they stay where they are.`,
  completeSubtasks: (n: number) => plural(n, "Complete it", "Complete them"),
  leaveSubtasks: (n: number) => plural(n, "Leave it", "Leave them"),
  movedWithSubtasks: (title: string, n: number) => (n === 1 ? `Moved ${quoted(title)} with its subtask.` : `Moved ${quoted(title)} with its ${n} subtasks.`),
  undo: "Undo",
  underWay: (parent: string) => `${quoted(parent)} is under way too.`,
  allSubtasksDone: (parent: string) => `Everything under ${quoted(parent)} is done, so it is too.`,
  reopened: (parent: string, subtask: string, column: string) => `${quoted(parent)} is open again: ${subtask} is back in ${column}.`,
  playColumn: "play",
  completed: (title: string) => `Completed ${quoted(title)}.`,
  completeTimedOut: (title: string) => `Couldn’t complete ${quoted(title)}: Vantle didn’t answer. It’s still open.`,
  stillOnIt: (column: string) => `Moved to ${column}. The timer is still on it.`,
  nextInQueue: "Next in queue",
  finishJobTitle: (last: boolean) => (last ? "Finish the job?" : "End this step and start the next?"),
  finishJobBody: (last: boolean, next: string | null) =>
    last
      ? "This is the last step: its timer stops, the step is marked done and the job summary opens."
      : next
        ? `This step is marked done and its time is kept; ${quoted(next)} starts straight away.`
        : "This step is marked done and its time is kept, and the next step starts straight away.",
  finishJob: (last: boolean) => (last ? "Finish the job" : "Next step"),
  noFailedWrite: "The hub has no failed change for this task any more. Refresh the board.",
  requeued: (n: number) => (n === 1 ? `Re-queued ${n} change.` : `Re-queued ${n} changes.`),
  retry: "Retry",
} as const;
