// Who sees money: the one rule every answer that carries rates, amounts, quotes or a client asks.
// A board's money is its owner's; a board shared into a team space shows it to the space's owner
// and managers always, and to its members only while the space lets its team see prices. Whoever
// else holds time on it (someone who left the space, a board no longer shared) sees the time alone,
// and an API token (a personal key or a board token) reads no money at all, whoever made it.
import type { Session } from "../../../ui/core/hub/records.ts";
import type { Hub } from "../core/hub.ts";
import type { Caller } from "../core/router.ts";
import { settingsOf as spaceSettingsOf } from "../spaces/spaces.ts";

/** Where money lives: the user it belongs to, and the team space it is shown in (null for none). */
export type MoneyPlace = { ownerId: number | null; workspaceId: number | null };

/** Who reads an answer: a user, or a request's caller (which may be one of the user's API tokens). */
export type Viewer = number | Pick<Caller, "userId" | "api">;

/** The user a viewer reads as. */
export const viewerIdOf = (viewer: Viewer): number => (typeof viewer === "number" ? viewer : viewer.userId);

/** Whether the viewer sees the money of a place. */
export function seesPrices(hub: Hub, viewer: Viewer, place: MoneyPlace): boolean {
  if (typeof viewer !== "number" && viewer.api !== undefined) return false;
  const viewerId = viewerIdOf(viewer);
  if (place.ownerId === viewerId) return true;
  if (place.workspaceId === null) return place.ownerId === null;
  const member = hub.db.prepare("SELECT role FROM workspace_members WHERE workspace_id = ? AND user_id = ?").get(place.workspaceId, viewerId) as
    { role: string } | undefined;
  if (member?.role === "owner" || member?.role === "manager") return true;
  return member?.role === "member" && spaceSettingsOf(hub, place.workspaceId).team_sees_prices === true;
}

/** A board's money: its connection's owner, shown in the space it is shared into. */
export function boardPlace(hub: Hub, connectionId: number | string, boardId: string): MoneyPlace {
  const owner = hub.db.prepare("SELECT user_id FROM connections WHERE id = ?").get(Number(connectionId)) as { user_id: number } | undefined;
  const share = hub.db.prepare("SELECT workspace_id FROM board_shares WHERE connection_id = ? AND board_id = ?").get(Number(connectionId), boardId) as
    { workspace_id: number } | undefined;
  return { ownerId: owner?.user_id ?? null, workspaceId: share?.workspace_id ?? null };
}

/** Whether the viewer sees the money of a board. */
export function seesBoardPrices(hub: Hub, viewer: Viewer, connectionId: number | string, boardId: string): boolean {
  return seesPrices(hub, viewer, boardPlace(hub, connectionId, boardId));
}

/** A card's billing without its money: its kind and the customer's answer stay, its rate and amount go. */
export const billingWithoutPrices = <B extends object>(billing: B): B & { rate: null; amount: null } => ({ ...billing, rate: null, amount: null });

/**
 * A card's billing as a viewer may see it: whole where the board's money is theirs to see, else
 * without its money (`null` reads for nobody in particular, such as a webhook's receiver).
 */
export function cardBillingFor<B extends object>(hub: Hub, viewer: Viewer | null, board: { connection_id: number | string; id: string }, billing: B): B {
  return viewer !== null && seesBoardPrices(hub, viewer, board.connection_id, board.id) ? billing : billingWithoutPrices(billing);
}

/** A session's time without its money: no rate, amount or client, marked `prices_hidden`. */
const timeOnly = (s: Session): Session => ({ ...s, hourly_rate: null, amount: null, billing: null, prices_hidden: true });

/**
 * Sessions as their viewer may see them: those on a board whose money is kept from the viewer come
 * without it (each board's rule read once). A session on no board is its user's own.
 */
export function sessionsFor(hub: Hub, viewerId: number, sessions: readonly Session[]): Session[] {
  const seen = new Map<string, boolean>();
  return sessions.map((s) => {
    if (s.connection_id === null || s.connection_id === undefined || !s.board_id) return s;
    const key = `${s.connection_id}:${s.board_id}`;
    if (!seen.has(key)) seen.set(key, seesBoardPrices(hub, viewerId, s.connection_id, s.board_id));
    return seen.get(key) ? s : timeOnly(s);
  });
}

/** One session (or none) as its viewer may see it. */
export const sessionFor = <S extends Session | null>(hub: Hub, viewerId: number, session: S): S =>
  (session === null ? session : sessionsFor(hub, viewerId, [session])[0]) as S;

const isSession = (v: unknown): v is Session =>
  typeof v === "object" && v !== null && !Array.isArray(v) && Array.isArray((v as Session).events) && typeof (v as Session).status === "string";

/**
 * An answer's body with the sessions it carries (as `data`, `held`, `session` or `finished`, one or a
 * list) as the viewer may see them; anything else in it stays as it is.
 */
export function bodyFor(hub: Hub, viewerId: number, body: unknown): unknown {
  if (typeof body !== "object" || body === null || Array.isArray(body)) return body;
  const out: Record<string, unknown> = { ...(body as Record<string, unknown>) };
  for (const key of ["data", "held", "session", "finished"]) {
    const value = out[key];
    if (isSession(value)) out[key] = sessionFor(hub, viewerId, value);
    else if (Array.isArray(value) && value.length > 0 && value.every(isSession)) out[key] = sessionsFor(hub, viewerId, value);
  }
  return out;
}
