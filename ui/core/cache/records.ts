// How hub records are told apart and shown: provider colours and words, how a connection makes
// boards, sync write ids, numeric neighbours and parent headings.
import type { Connection } from "../hub/records";

const PROVIDER_COLOURS: Record<string, string> = {
  native: "#8B83F0",
  trello: "#3C8DF0",
  clickup: "#F0618B",
  github: "#C9D1D9",
  missive: "#2F9BFF",
  paymenter: "#2BC48A",
  stripe: "#7A73FF",
  invoiceninja: "#58A6FF",
};

export function providerColor(provider: string | null | undefined): string {
  return (provider && PROVIDER_COLOURS[provider]) || "#A09FAE";
}

export type BoardCreation = "direct" | "none" | string;

/** How boards are created in a connection: its own word for task connections, else by provider. */
export function boardCreation(connection: Pick<Connection, "kinds" | "provider" | "board_creation">): BoardCreation {
  if (!connection.kinds?.includes("tasks")) return "none";
  if (typeof connection.board_creation === "string" && connection.board_creation !== "") return connection.board_creation;
  return connection.provider === "native" ? "direct" : "none";
}

export function containerWord(provider: string | null | undefined): "list" | "board" {
  return provider === "clickup" ? "list" : "board";
}

export function syncWriteId(record: { sync_write_id?: string | null } | null | undefined): string | null {
  return record?.sync_write_id ?? null;
}

/** The place of an id among records with all-digit ids, sorted as numbers: {at (1-based), of}. */
export function numericNeighbours(records: readonly { id: string | number }[], id: string | number): { at: number; of: number } | null {
  if (records.length < 2) return null;
  const ids = records.map((r) => String(r.id));
  if (!ids.every((x) => /^\d+$/.test(x))) return null;
  const sorted = [...ids].sort((a, b) => (BigInt(a) < BigInt(b) ? -1 : BigInt(a) > BigInt(b) ? 1 : 0));
  const at = sorted.indexOf(String(id));
  return at === -1 ? null : { at: at + 1, of: sorted.length };
}

type WithParent = { parent?: { id: string | number; title: string } | null };

/** The parent title to show above the item, only when its parent differs from the previous item's. */
export function parentHeadingAt(items: readonly WithParent[], index: number): string | null {
  const parent = items[index]?.parent;
  if (!parent) return null;
  const before = index > 0 ? items[index - 1]?.parent : null;
  return before && String(before.id) === String(parent.id) ? null : parent.title;
}
