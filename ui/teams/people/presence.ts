// Presence: who is working on what right now, its clock, and the members glowing on task cards.
// One fold of each row's session, shared by the space screens and the team windows.

import { useEffect, useState } from "react";
import { create } from "zustand";
import { nextPhaseChangeAt, sessionStateAt } from "../../sessions/model/index.ts";
import type { PresenceRow } from "../../core/hub/records.ts";
import { onAccountReset } from "../../core/stores/accountReset.ts";
import { usePresence } from "../../core/spaces/hooks.ts";
import { memberColor, nameInitials } from "../../core/spaces/model.ts";

export type Activity = "on" | "paused" | "break" | "idle";

export function memberActivity(row: Pick<PresenceRow, "session" | "break_until">, now: number): Activity {
  if (row.session) {
    const phase = sessionStateAt(row.session as Parameters<typeof sessionStateAt>[0], now).phase;
    if (phase === "break" || phase === "break_over") return "break";
    if (phase === "paused") return "paused";
    if (phase === "stopped" || phase === "idle" || phase === "parked") return "idle";
    return "on";
  }
  return row.break_until !== null && row.break_until > now ? "break" : "idle";
}

export type Glow = "on" | "paused" | "break";
export type GlowMember = { user_id: number; name: string; initials: string; colour: string; glow: Glow };
export type GlowMap = Record<string, GlowMember[]>;

export const presenceWake = { afterMs: 50, minMs: 250, maxMs: 60_000 } as const;

/** How long until the presence clock should tick again: the earliest phase change + 50 ms. */
export function nextPresenceWake(rows: PresenceRow[], now: number): number {
  let earliest = Infinity;
  for (const row of rows) {
    let at: number | null = null;
    if (row.session) at = nextPhaseChangeAt(sessionStateAt(row.session as Parameters<typeof sessionStateAt>[0], now), now);
    else if (row.break_until !== null && row.break_until > now) at = row.break_until;
    if (at !== null && at < earliest) earliest = at;
  }
  const wait = earliest === Infinity ? presenceWake.maxMs : earliest + presenceWake.afterMs - now;
  return Math.min(presenceWake.maxMs, Math.max(presenceWake.minMs, wait));
}

/** The current time, re-read when the next phase change of any row is due. */
export function usePresenceClock(rows: PresenceRow[] | undefined): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setTimeout(() => setNow(Date.now()), nextPresenceWake(rows ?? [], Date.now()));
    return () => clearTimeout(timer);
  }, [rows, now]);
  return now;
}

const sameMembers = (a: GlowMember[], b: GlowMember[]) =>
  a.length === b.length && a.every((m, i) => m.user_id === b[i].user_id && m.glow === b[i].glow && m.colour === b[i].colour && m.name === b[i].name);

/** Members by task card; a card's old list is kept when nothing about it changed. */
export function buildGlows(rows: PresenceRow[], now: number, previous: GlowMap = {}): GlowMap {
  const next: GlowMap = {};
  for (const row of [...rows].sort((a, b) => a.user_id - b.user_id)) {
    const activity = memberActivity(row, now);
    const session = row.session;
    if (activity === "idle" || !session?.board_id || !session.task_id) continue;
    const key = `${session.board_id}:${session.task_id}`;
    (next[key] ??= []).push({
      user_id: row.user_id,
      name: row.name,
      initials: nameInitials(row.name),
      colour: memberColor(row),
      glow: activity,
    });
  }
  for (const [key, list] of Object.entries(next)) {
    const old = previous[key];
    if (old && sameMembers(old, list)) next[key] = old;
  }
  return next;
}

export const usePresenceGlowStore = create<{ byTask: GlowMap }>()(() => ({ byTask: {} }));
onAccountReset(() => usePresenceGlowStore.setState({ byTask: {} }));

export function usePresenceGlows(workspaceId: number | null): void {
  const { data } = usePresence(workspaceId);
  const now = usePresenceClock(data);
  useEffect(() => {
    const previous = usePresenceGlowStore.getState().byTask;
    usePresenceGlowStore.setState({ byTask: workspaceId === null || !data ? {} : buildGlows(data, now, previous) });
  }, [data, now, workspaceId]);
  useEffect(() => () => usePresenceGlowStore.setState({ byTask: {} }), []);
}
