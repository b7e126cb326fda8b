// Followed columns' pure work on one fetched list: a task board of 2,000 tasks against a 2,000-entry
// `seen` and a 500-card queue, and an inbox page of the same size (aim: under 5 ms each).
// Run: npx tsx bench/follow/run.ts
import type { QueueItem } from "../../ui/core/hub/records.ts";
import { inboxLook, processInbox, processTaskBoard, type QueueFollow } from "../../ui/teams/follow/rules.ts";
import { verdict } from "../aims.mjs";

const at = (i: number) => new Date(Date.UTC(2026, 2, 1) + i * 60_000).toISOString();
const board = {
  connection_id: "1",
  id: "b1",
  name: "Website",
  creatable: true,
  parents_as_headings: false,
  columns: [
    { id: "todo", name: "To do", kind: "todo" as const, color: null },
    { id: "done", name: "Done", kind: "done" as const, color: null },
  ],
};
// 2,000 tasks: every tenth changed since it was seen, twenty new, every fifth a subtask.
const tasks = Array.from({ length: 2000 }, (_, i) => ({
  id: `t${i}`,
  column_id: "todo",
  parent_id: i % 5 === 0 ? null : `t${i - (i % 5)}`,
  title: `Task ${i}`,
  updated_at: at(i % 10 === 0 ? i + 5 : i),
  unread: i % 3 === 0,
}));
const seen: Record<string, string | null> = {};
for (let i = 20; i < 2020; i++) seen[`t${i}`] = at(i);
const queue: QueueItem[] = Array.from({ length: 500 }, (_, i) => ({
  connection_id: "1",
  board_id: i % 2 === 0 ? "b1" : "b2",
  board_name: "Website",
  task_id: `t${i * 4}`,
  task_title: `Task ${i * 4}`,
}));
const follow: QueueFollow = { connection_id: "1", board_id: "b1", column_id: "todo", column_name: "To do", seen, out: ["t7", "t9"] };
const inbox = { ...board, creatable: false };
const inboxFollow: QueueFollow = { ...follow, inbox: true };

function time(label: string, aimMs: number, run: () => number): void {
  let sink = 0;
  for (let i = 0; i < 20; i++) sink += run();
  const rounds = 7;
  const per: number[] = [];
  for (let r = 0; r < rounds; r++) {
    let n = 0;
    const began = performance.now();
    let elapsed: number;
    do {
      sink += run();
      n += 1;
      elapsed = performance.now() - began;
    } while (elapsed < 200 || n < 2);
    per.push(elapsed / n);
  }
  per.sort((a, b) => a - b);
  const median = per[rounds >> 1];
  const ms = (v: number) => (v >= 1 ? `${v.toFixed(3)} ms` : `${(v * 1000).toFixed(1)} µs`);
  console.log(label);
  console.log(`  best ${ms(per[0])}, median ${ms(median)}; aim under ${aimMs} ms: ${verdict(median < aimMs)} (${sink > 0 ? "ok" : "empty"})`);
}

time("follow processing, task board: 2,000 tasks against a 2,000-entry seen and a 500-card queue", 5, () => {
  const out = processTaskBoard({ follow, board, fetched: tasks, queue, running: "1:b1:t4", sprint: new Set(["1:b1:t8"]) });
  return out.queue.length + Object.keys(out.follow.seen ?? {}).length;
});

time("follow processing, inbox: the same list diffed, placed and re-ordered (answers known)", 5, () => {
  const look = inboxLook(inboxFollow, inbox, tasks, queue, null);
  const answered = new Set(look.toCheck.filter((_, i) => i % 2 === 0));
  const out = processInbox({
    follow: inboxFollow,
    board: inbox,
    fetched: tasks,
    queue,
    look,
    answered,
    oldestFirst: true,
    pinned: null,
    now: Date.UTC(2026, 2, 3),
  });
  return out.queue.length + 1;
});

// An inbox answers pages of at most 100 conversations: the usual look.
const page = tasks.slice(0, 100);
const pageSeen: Record<string, string | null> = {};
for (let i = 5; i < 105; i++) pageSeen[`t${i}`] = at(i);
const pageFollow: QueueFollow = { ...inboxFollow, seen: pageSeen };
time("follow processing, inbox: a page of 100 conversations against its 100 seen and a 500-card queue", 5, () => {
  const look = inboxLook(pageFollow, inbox, page, queue, null);
  const out = processInbox({
    follow: pageFollow,
    board: inbox,
    fetched: page,
    queue,
    look,
    answered: new Set(),
    oldestFirst: true,
    pinned: null,
    now: Date.UTC(2026, 2, 3),
  });
  return out.queue.length + 1;
});
