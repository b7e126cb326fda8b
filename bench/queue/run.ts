// The queue's pure work: ordering 500 new cards onto a queue of 500 with 10,000 cached tasks (aim:
// under 2 ms) with the boards' lists as cached, fetched again unchanged and fetched again changed,
// and the queue marks of a 2,000-card board (aim: under 3 ms).
// Run: npx tsx bench/queue/run.ts
import type { QueueItem, Task } from "../../ui/core/hub/records.ts";
import { cachedParents } from "../../ui/teams/queue/save.ts";
import { queueMarks } from "../../ui/teams/queue/marks.ts";
import { mergeQueue } from "../../ui/teams/queue/rules.ts";
import { verdict } from "../aims.mjs";

const boards = 10;
const perBoard = 1000;
const lists = new Map<string, Task[]>();
for (let b = 0; b < boards; b++) {
  const tasks: Task[] = [];
  for (let i = 0; i < perBoard; i++) {
    // Every fifth task is a subtask of the task before its run of five.
    tasks.push({
      id: `t${i}`,
      connection_id: "1",
      board_id: `b${b}`,
      column_id: "todo",
      parent_id: i % 5 === 0 ? null : `t${i - (i % 5)}`,
      title: `Task ${i}`,
    } as Task);
  }
  lists.set(`1:b${b}`, tasks);
}
const item = (b: number, i: number): QueueItem => ({
  connection_id: "1",
  board_id: `b${b}`,
  board_name: `Board ${b}`,
  task_id: `t${i}`,
  task_title: `Task ${i}`,
});
const old: QueueItem[] = [];
for (let i = 0; i < 500; i++) old.push(item(i % boards, (i * 2) % perBoard));
const next: QueueItem[] = [...old];
for (let i = 0; i < 500; i++) next.push(item(i % boards, (i * 2 + 1) % perBoard));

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

// The cache hands out the same list until it changes, so a board's parent table is made once per list.
time(`mergeQueue: 500 new cards onto 500, parents from ${boards * perBoard} cached tasks (lists unchanged since the last save)`, 2, () => {
  const parents = cachedParents((c, b) => lists.get(`${c}:${b}`));
  return mergeQueue(old, next, parents).length;
});
// A list fetched again is a new list: each board's last parent table is checked against it in the run.
time(`mergeQueue as above, every board's list just fetched, its subtasks as before (parent tables checked in the run)`, 2, () => {
  const fresh = new Map([...lists].map(([k, v]) => [k, [...v]]));
  const parents = cachedParents((c, b) => fresh.get(`${c}:${b}`));
  return mergeQueue(old, next, parents).length;
});
// The worst case: every board's last subtask has moved to another parent since its table was made,
// so the check runs to the end of each list and the table is made again.
const moved = new Map(
  [...lists].map(([k, v]) => {
    const last = v.length - 1;
    return [k, v.map((t, i) => (i === last ? { ...t, parent_id: "t0" } : t))];
  }),
);
let turn = 0;
time(`mergeQueue as above, every board's list just fetched with a subtask moved (parent tables made in the run)`, 2, () => {
  const source = turn++ % 2 === 0 ? moved : lists;
  const fresh = new Map([...source].map(([k, v]) => [k, [...v]]));
  const parents = cachedParents((c, b) => fresh.get(`${c}:${b}`));
  return mergeQueue(old, next, parents).length;
});

const boardCards = Array.from({ length: 2000 }, (_, i) => ({ connection_id: "1", board_id: "b0", task_id: `c${i}` }));
const mine = boardCards.filter((_, i) => i % 4 === 0);
const shared = [
  { key: "q1", name: "Support", colour: "#f00", cards: boardCards.filter((_, i) => i % 7 === 0) },
  { key: "q2", name: "Ops", colour: "#0f0", cards: boardCards.filter((_, i) => i % 11 === 0) },
];
time("queue marks of a 2,000-card board (500 in my queue, two shared queues)", 3, () => queueMarks(boardCards, mine, boardCards[3], shared, "mine").size);
