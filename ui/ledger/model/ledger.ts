// The Ledger's rules without React: client groups, who may be billed, when skeletons show, the
// selection that is sent, and where a moved session goes in a cached list.
import type { QueryKey } from "@tanstack/react-query";
import type { Session } from "../../core/hub/records.ts";
import { zoneClock } from "../../core/model/dates.ts";
import { needsIdleDecision } from "./billing.ts";

export type SideStatus = "unbilled" | "tracked";

/** The side a session moves to when converted: money from time, time from money. */
export const otherSide = (side: SideStatus): SideStatus => (side === "unbilled" ? "tracked" : "unbilled");

export interface ClientGroup {
  key: string;
  title: string;
  linked: boolean;
  /** Sessions on boards whose prices are kept from the user: their times only. */
  hidden: boolean;
  sessions: Session[];
}

export const notLinkedTitle = "Not linked";
export const pricesHiddenTitle = "Prices kept by the space’s owner";

/**
 * The unbilled sessions by the client they bill to: linked groups first, then by title. Sessions on
 * boards whose prices are kept from the user make one group of their own, never "Not linked".
 */
export function clientGroups(sessions: readonly Session[], locale?: string): ClientGroup[] {
  const groups = new Map<string, ClientGroup>();
  for (const s of sessions) {
    const billing = s.billing;
    const hidden = s.prices_hidden === true;
    const key = hidden ? "hidden" : billing ? `${billing.connection_id ?? ""}:${billing.client_id ?? ""}` : "none";
    let group = groups.get(key);
    if (!group) {
      const title = hidden ? pricesHiddenTitle : billing ? billing.client_name || notLinkedTitle : notLinkedTitle;
      group = { key, title, linked: !hidden && !!billing, hidden, sessions: [] };
      groups.set(key, group);
    }
    group.sessions.push(s);
  }
  const collator = new Intl.Collator(locale);
  return [...groups.values()].sort((a, b) => (a.linked === b.linked ? collator.compare(a.title, b.title) : a.linked ? -1 : 1));
}

/** A session the user may pick for billing: it has a client, minutes to bill, and no idle decision waits. */
export function isSelectable(session: Pick<Session, "billing" | "billable_minutes" | "status" | "idle_seconds" | "idle_decision">): boolean {
  return !!session.billing && (session.billable_minutes ?? 0) > 0 && !needsIdleDecision(session);
}

/** What the left of a row shows: a check box, the idle hint, or why it can't be billed. */
export type RowMark = "select" | "idle" | "under_minute" | "not_linked" | "prices_hidden";

export function rowMark(session: Session): RowMark {
  if (session.prices_hidden) return "prices_hidden";
  if (isSelectable(session)) return "select";
  if (!!session.billing && (session.billable_minutes ?? 0) > 0) return "idle";
  return session.billing ? "under_minute" : "not_linked";
}

/**
 * Whether the unbilled list shows skeleton rows: while it loads, and while it is empty without an
 * error before its first fetch settled or while a move into it is under way (so a conversion in
 * progress never flashes the empty state).
 */
export function unbilledSkeleton(input: { loading: boolean; empty: boolean; error: boolean; settled: boolean; writeKeys: readonly string[] }): boolean {
  if (input.loading) return true;
  if (!input.empty || input.error) return false;
  return !input.settled || input.writeKeys.some((k) => k.startsWith("move:unbilled:"));
}

/**
 * The ids a billing run sends: the selected ones still listed and selectable, in selection order.
 * Ids that left the list or now wait for an idle decision are dropped from the selection too.
 */
export function sendableSelection(selection: readonly number[], listed: readonly Session[]): number[] {
  const byId = new Map(listed.map((s) => [s.id, s]));
  return selection.filter((id) => {
    const s = byId.get(id);
    return !!s && isSelectable(s);
  });
}

/** The write key of a move: its side and the ids sorted as numbers. */
export function moveKey(to: SideStatus, ids: readonly number[]): string {
  return `move:${to}:${[...ids].sort((a, b) => a - b).join(",")}`;
}

/**
 * Puts sessions into a list by their start, after removing older copies of the same ids. A list
 * runs oldest first only when its first entry started before its last; otherwise (newest first,
 * as the hub answers, and every list of one entry or none) newest first.
 */
export function insertByStart(list: readonly Session[], sessions: readonly Session[]): Session[] {
  const ids = new Set(sessions.map((s) => s.id));
  const out = list.filter((s) => !ids.has(s.id));
  const oldestFirst = out.length > 1 && out[0]!.started_at < out[out.length - 1]!.started_at;
  for (const s of sessions) {
    const at = oldestFirst ? out.findIndex((e) => e.started_at > s.started_at) : out.findIndex((e) => e.started_at < s.started_at);
    if (at === -1) out.push(s);
    else out.splice(at, 0, s);
  }
  return out;
}

/**
 * The sessions a cached list under ["sessions", status] takes: all of them for the status's own
 * list, only those started on that zoned date for a day list; null for any other key.
 */
export function sessionsForKey(key: QueryKey, sessions: readonly Session[]): Session[] | null {
  if (key[0] !== "sessions") return null;
  if (key.length === 2) return [...sessions];
  if (key.length === 5 && key[2] === "day" && typeof key[3] === "string" && typeof key[4] === "string") {
    const [date, zone] = [key[3], key[4]];
    return sessions.filter((s) => zonedDate(s.started_at, zone) === date);
  }
  return null;
}

/** A cached list with the sessions put in, as the key allows; anything that is not a list stays. */
export function insertIntoList(key: QueryKey, list: unknown, sessions: readonly Session[]): unknown {
  if (!Array.isArray(list)) return list;
  const taken = sessionsForKey(key, sessions);
  if (taken === null) return list;
  const ids = new Set(sessions.map((s) => s.id));
  const without = list.some((s: Session) => ids.has(s.id)) ? (list as Session[]).filter((s) => !ids.has(s.id)) : (list as Session[]);
  return taken.length === 0 ? (without === list ? list : without) : insertByStart(without, taken);
}

/** A cached list without the given ids; anything that is not a list stays. */
export function removeFromList(list: unknown, ids: ReadonlySet<number>): unknown {
  if (!Array.isArray(list) || !list.some((s: Session) => ids.has(s.id))) return list;
  return (list as Session[]).filter((s) => !ids.has(s.id));
}

const pad = (n: number) => String(n).padStart(2, "0");

/** The YYYY-MM-DD date of an instant in a zone. */
export function zonedDate(ms: number, zone: string): string {
  const { date } = zoneClock(ms, zone);
  return `${String(date.y).padStart(4, "0")}-${pad(date.m)}-${pad(date.d)}`;
}

/** The remembered converted ids whose start falls on a zoned date from `from` to `to`. */
export function undoableIds(ids: Readonly<Record<string, number>>, from: string, to: string, zone: string): number[] {
  const out: number[] = [];
  for (const [id, started] of Object.entries(ids)) {
    const date = zonedDate(started, zone);
    if (date >= from && date <= to) out.push(Number(id));
  }
  return out;
}

/** The selected sessions' ids, in selection order, limited to the listed ones. */
export function selectedSessions(selection: readonly number[], listed: readonly Session[]): Session[] {
  const byId = new Map(listed.map((s) => [s.id, s]));
  return selection.flatMap((id) => (byId.has(id) ? [byId.get(id)!] : []));
}
