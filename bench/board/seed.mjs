// The board benches' fixture: a native board "Big board" of five columns and `cards` cards (every fifth a
// subtask of the card before it, labels, assignees and due dates on some), seeded for one user through
// the stand-in hub's test control.

const columns = [
  { id: "todo", name: "To do", kind: "todo", color: null },
  { id: "ready", name: "Ready", kind: "todo", color: null },
  { id: "doing", name: "Doing", kind: "doing", color: null },
  { id: "review", name: "Review", kind: "doing", color: null },
  { id: "done", name: "Done", kind: "done", color: null },
];

/** Seeds the board for the user `userId` (named `userName`, who is assigned every fourth card). */
export async function seedBigBoard(hubUrl, userId, userName, cards = 2000) {
  const tasks = [];
  let parent = null;
  for (let i = 0; i < cards; i++) {
    const column = columns[i % columns.length].id;
    const sub = i % 5 === 4 && parent;
    tasks.push({
      id: `t${i + 1}`,
      title: `Card ${i + 1}: ${["Call", "Write", "Check", "Send", "Plan"][i % 5]} the ${["quote", "brief", "invoice", "samples", "plan"][i % 5]}`,
      column_id: sub ? parent.column : column,
      parent_id: sub ? parent.id : null,
      labels: i % 3 === 0 ? ["ops"] : i % 3 === 1 ? ["client", "urgent"] : [],
      assignees: i % 4 === 0 ? [{ id: userId, name: userName }] : [],
      due_at: i % 2 === 0 ? new Date(Date.UTC(2026, 2, 1 + (i % 28))).toISOString() : null,
    });
    if (!sub) parent = { id: `t${i + 1}`, column };
  }
  const seeded = await fetch(`${hubUrl}/__test/boards`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ user_id: userId, provider: "native", boards: [{ id: "big", name: "Big board", columns, tasks }] }),
  });
  if (!seeded.ok) throw new Error(`seeding the board: ${seeded.status} ${await seeded.text()}`);
}
