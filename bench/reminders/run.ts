// Plans a Reminders sync over a large list and board, and fingerprints a board's tasks, printing
// the median time of each. Run: npx tsx bench/reminders/run.ts
import type { Task } from "../../ui/core/hub/records.ts";
import { planRemindersSync, tasksFingerprint, type SyncFields, type SyncItem, type SyncPair } from "../../ui/apple/reminders/model/sync.ts";
import { verdict } from "../aims.mjs";

const fields = (i: number, side: string): SyncFields => ({
  title: `Item ${i}${i % 10 === 0 ? ` ${side}` : ""}`,
  notes: i % 3 === 0 ? `line one\r\nline two ${i}` : "",
  due: i % 4 === 0 ? "2026-03-10" : i % 4 === 1 ? "2026-03-10T09:30:00.000Z" : null,
  done: i % 17 === 0,
  urgent: i % 5 === 0,
});

const N = 5000;
const reminders: SyncItem[] = [];
const tasks: SyncItem[] = [];
const pairs: SyncPair[] = [];
for (let i = 0; i < N; i++) {
  reminders.push({ id: `r${i}`, fields: fields(i, "r") });
  tasks.push({ id: `t${i}`, fields: fields(i, "t") });
  pairs.push({ reminder_id: `r${i}`, task_id: `t${i}`, r: fields(i, "old"), t: fields(i, "old") });
}
const boardTasks: Task[] = Array.from(
  { length: 2000 },
  (_, i) =>
    ({
      id: `t${i}`,
      connection_id: "c",
      board_id: "b",
      column_id: i % 3 === 0 ? "done" : "todo",
      parent_id: null,
      title: `Task ${i} with a title of ordinary length`,
      description: i % 2 ? "Some notes\nover two lines" : null,
      labels: i % 5 === 0 ? ["urgent", "client"] : [],
      assignees: [],
      start_at: null,
      due_at: i % 4 === 0 ? "2026-03-10" : null,
      due_has_time: false,
      allotted_minutes: null,
    }) as Task,
);

function median(run: () => unknown, times: number): number {
  const samples: number[] = [];
  for (let i = 0; i < times; i++) {
    const t = performance.now();
    run();
    samples.push(performance.now() - t);
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(samples.length / 2)]!;
}

const link = { pairs, ignored_reminders: [], ignored_tasks: [] };
const actions = planRemindersSync(reminders, tasks, link).actions.length;
const plan = median(() => planRemindersSync(reminders, tasks, link), 21);
console.log(
  `reminders plan: ${reminders.length} reminders, ${tasks.length} tasks, ${pairs.length} pairs, ${actions} actions: median ${plan.toFixed(1)} ms (aim 50 ms: ${verdict(plan < 50)})`,
);
const fingerprint = median(() => tasksFingerprint(boardTasks), 51);
console.log(`reminders fingerprint: ${boardTasks.length} tasks: median ${fingerprint.toFixed(2)} ms (aim 5 ms: ${verdict(fingerprint < 5)})`);
