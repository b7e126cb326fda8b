// What queues, sprints, shared queues and follows install in every window that runs the timer, the
// quick entry panel included (it starts and stops timers itself): the queue's timer hooks (a card
// switched or stopped away from goes back first), the quick box's queue rows, how a queue card
// starts, and the sprint's, shared queues' and follows' own (their timerWindows.ts files).
import { cachedActiveSession } from "../sessions/index.ts";
import { cardStartInput, registerQuickCommands, startCard, typedTimer } from "../sessions/start/index.ts";
import { installQueue } from "./queue/install.ts";
import { queueLinks } from "./queue/links.ts";
import { runQueueCommand, workQueueFor } from "./queue/operations.ts";
import { queueCommands, queueRunCommands } from "./queue/rules.ts";
import { cachedMyQueue } from "./queue/save.ts";
import { typedMinutes } from "./typedMinutes.ts";
import "./sprint/timerWindows.ts";
import "./shared/timerWindows.ts";
import "./follow/timerWindows.ts";

installQueue();

registerQuickCommands("queue", ({ text, running }) =>
  queueCommands(text, cachedMyQueue(), running !== null, queueLinks().following()).map((c) => ({
    id: c.id,
    label: c.label,
    run: () => runQueueCommand(c.id),
  })),
);

registerQuickCommands("queueRun", ({ text }) => {
  const { rest, minutes } = typedMinutes(text);
  return queueRunCommands(rest, minutes, cachedMyQueue()).map((c) => ({
    id: c.id,
    label: c.label,
    run: () => workQueueFor(c.minutes ?? 25, (card) => cardStartInput(card, null, { typed: typedTimer("pomodoro", c.minutes ?? null) }).input),
  }));
});

// A queue card starts the way the start UI starts any card: into the running run when it can switch.
queueLinks.set({
  startCard: (card, task) => startCard(card, task ? { mode: task.mode ?? null, allotted_minutes: task.allotted_minutes } : null, cachedActiveSession()),
});
