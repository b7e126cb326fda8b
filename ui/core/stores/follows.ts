// Followed columns: which two follows are the same, and the list of recently ended follows.

export interface QueueFollow {
  connection_id: number | string;
  board_id: string;
  board_name?: string;
  column_id: string;
  column_name?: string;
  column_ids?: string[];
  inbox?: boolean;
  seen?: Record<string, string | null>;
  out?: string[];
  present?: string[];
  [field: string]: unknown;
}

/** A follow's column ids: its `column_ids`, else its one `column_id`. */
export function followColumns(follow: Pick<QueueFollow, "column_id" | "column_ids">): string[] {
  return follow.column_ids && follow.column_ids.length > 0 ? follow.column_ids : [follow.column_id];
}

/** Same connection, same board and the same set of column ids. */
export function sameFollow(a: QueueFollow, b: QueueFollow): boolean {
  if (String(a.connection_id) !== String(b.connection_id) || a.board_id !== b.board_id) return false;
  const left = new Set(followColumns(a));
  const right = new Set(followColumns(b));
  return left.size === right.size && [...left].every((id) => right.has(id));
}

/** The follows of the old list and the old recent list that the new list no longer holds, old first. */
export function endedFollows(oldFollows: readonly QueueFollow[], oldRecent: readonly QueueFollow[], next: readonly QueueFollow[]): QueueFollow[] {
  const out: QueueFollow[] = [];
  for (const follow of [...oldFollows, ...oldRecent]) {
    if (next.some((kept) => sameFollow(kept, follow))) continue;
    if (out.some((seen) => sameFollow(seen, follow))) continue;
    out.push(follow);
  }
  return out;
}
