// What teammates see of each other's running work in a space: each member's state, session and
// today's figures, under the space's timer visibility, each session's privacy and the reach of the
// board it is on. The live channel's presence rows are read here too.
import type { MemberRole, PresenceRow, Session, Workspace } from "../../../ui/core/hub/records.ts";
import { isKnownZone } from "../../../ui/core/model/dates.ts";
import type { Hub } from "../core/hub.ts";
import { sessionFor } from "../boards/prices.ts";
import { seesCardsOf } from "../boards/reach.ts";
import { registerLiveReaders } from "../realtime/events.ts";
import { readBreak, runningSession } from "../sessions/sessions.ts";
import { members, roleIn, settingsOf } from "../spaces/spaces.ts";
import { todayOf } from "./teams.ts";

/** The caller's running work as a teammate may see it. */
export type Visibility = Workspace["timer_visibility"];

/** Whether a viewer of some role sees the timer of a member of some role under the space's rule. */
export function seesTimer(rule: Visibility, viewer: MemberRole, other: MemberRole, self: boolean): boolean {
  if (self || rule === "everyone") return true;
  if (viewer !== "member") return true;
  if (rule === "members_see_members") return other === "member";
  return false;
}

/** A private session, or one on a board kept from the viewer, reaches teammates without what it is about. */
export function withoutTaskDetails(session: Session): Session {
  return {
    ...session,
    connection_id: null,
    board_id: null,
    board_name: null,
    task_id: null,
    task_title: null,
    description: null,
  };
}

function presenceState(session: Session | null, breakUntil: number | null, now: number, fold: (s: Session) => string): PresenceRow["state"] {
  if (!session) return breakUntil !== null && breakUntil > now ? "break" : "idle";
  const phase = fold(session);
  if (phase === "overtime") return "overtime";
  if (phase === "paused") return "paused";
  if (phase === "break" || phase === "break_over") return "break";
  if (phase === "stopped" || phase === "idle" || phase === "parked") return "idle";
  return "focus";
}

export function presence(hub: Hub, workspaceId: number, viewerId: number, fold: (s: Session, now: number) => string): PresenceRow[] {
  const viewerRole = roleIn(hub, workspaceId, viewerId);
  const rule = (settingsOf(hub, workspaceId).timer_visibility ?? "everyone") as Visibility;
  const now = hub.clock.now();
  const lastActive = hub.db.prepare("SELECT MAX(last_used_at) AS at FROM tokens WHERE user_id = ?");
  // Only each member's zone is read of their settings, once per request.
  const zoneRead = hub.db.prepare("SELECT json_extract(settings, '$.timezone') AS zone FROM users WHERE id = ?");
  // Members whose timer the viewer may not see are left out, not sent empty.
  const shown = members(hub, workspaceId).filter((m) => seesTimer(rule, viewerRole, m.role, m.user_id === viewerId));
  return shown.map((m) => {
    const zone = String((zoneRead.get(m.user_id) as { zone: unknown } | undefined)?.zone ?? "UTC");
    const running = runningSession(hub, m.user_id);
    const seen = sessionFor(hub, viewerId, running);
    const kept = seen !== null && m.user_id !== viewerId && (seen.private || !seesCardsOf(hub, viewerId, seen.connection_id, seen.board_id));
    const session = kept ? withoutTaskDetails(seen) : seen;
    const pause = readBreak(hub, m.user_id);
    const breakUntil = pause && pause.until > now ? pause.until : null;
    return {
      user_id: m.user_id,
      name: m.name,
      role: m.role,
      colour: m.colour,
      state: presenceState(session, breakUntil, now, (s) => fold(s, now)),
      session,
      break_until: breakUntil,
      break_minutes: breakUntil !== null && pause ? pause.minutes : null,
      today: todayOf(hub, m.user_id, isKnownZone(zone) ? zone : "UTC", now),
      last_active_at: (lastActive.get(m.user_id) as { at: string | null }).at ?? null,
    };
  });
}

registerLiveReaders({ presence });
