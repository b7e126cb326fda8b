// The queue benches' fixture: 500 cards on a native board of the user's own ("Board", cards "Card 1" to
// "Card 500"), all in the user's queue. The hub keeps in a queue only cards that exist in the caller's
// reach, so the board comes first.

/** Seeds the board and the queue for `user` ({id, token}); answers the queue's items to save it again with. */
export async function seedQueue(hubUrl, user) {
  const board = await fetch(`${hubUrl}/__test/boards`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({
      user_id: user.id,
      provider: "native",
      boards: [{ id: "b", name: "Board", tasks: Array.from({ length: 500 }, (_, i) => ({ id: `t${i + 1}`, title: `Card ${i + 1}` })) }],
    }),
  }).then((r) => r.json());
  const connection = board.data.connection_id;
  const items = Array.from({ length: 500 }, (_, i) => ({
    connection_id: connection,
    board_id: "b",
    board_name: "Board",
    task_id: `t${i + 1}`,
    task_title: `Card ${i + 1}`,
  }));
  await saveQueue(hubUrl, user.token, items);
  return items;
}

/** Saves `items` as the user's queue, and says so when the hub did not keep them all. */
export async function saveQueue(hubUrl, token, items) {
  const saved = await fetch(`${hubUrl}/api/me/queue`, {
    method: "PUT",
    headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${token}` },
    body: JSON.stringify({ items }),
  }).then((r) => r.json());
  if (saved.data?.length !== items.length) throw new Error(`the hub did not keep the queue of ${items.length}: ${JSON.stringify(saved).slice(0, 300)}`);
}
