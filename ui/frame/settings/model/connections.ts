// The rules of the connections screen: board counts and nouns, the 422 mapping of a token connect,
// a board's timer lengths, and what a board row says and offers.
import { rhythmFields, type RhythmKey } from "../../../core/cache/rhythm.ts";
import type { Board, Connection, ProviderField, Workspace } from "../../../core/hub/records.ts";
import { boardSharingRules } from "../../../core/spaces/model.ts";
import { connectionTexts as C } from "../connectionTexts.ts";

export type BoardCounts = { shown: number; total: number };

/** The boards of a connection shown and in all; null while the boards list is not loaded. */
export function shownBoardCounts(all: readonly Board[] | undefined, connectionId: string | number): BoardCounts | null {
  if (!all) return null;
  const mine = all.filter((b) => String(b.connection_id) === String(connectionId));
  return { shown: mine.filter((b) => !b.hidden).length, total: mine.length };
}

export const boardNoun = (provider: string): string => (provider === "clickup" ? "list" : "board");

/** The right-hand count of a connection row: "<n> <noun>s" or "<shown> of <n> <noun>s shown". */
export function countText(counts: BoardCounts, provider: string): string {
  const noun = boardNoun(provider);
  return counts.shown === counts.total ? C.boardCount(counts.total, noun) : C.shownOf(counts.shown, counts.total, noun);
}

/** What a connection row shows on its right: a count for a task connection with boards, "Billing" for billing only. */
export function connectionRowRight(connection: Pick<Connection, "kinds" | "provider">, counts: BoardCounts | null): string | null {
  if (connection.kinds.includes("tasks")) return counts && counts.total > 0 ? countText(counts, connection.provider) : null;
  return connection.kinds.includes("billing") ? C.billing : null;
}

export type ConnectErrors = { fields: Record<string, string>; form: string | null };

/**
 * A 422 of a token connect onto the provider's fields: keys "credentials.<field>" or the field key,
 * first message each; the form line is the first "credentials" message, else the first "name"
 * message, else (when no field got one) the error's own message.
 */
export function connectErrors(errors: Record<string, unknown> | undefined, message: string, fields: readonly Pick<ProviderField, "key">[]): ConnectErrors {
  const first = (key: string): string | undefined => {
    const list = errors?.[key];
    return Array.isArray(list) && typeof list[0] === "string" ? list[0] : typeof list === "string" ? list : undefined;
  };
  const out: Record<string, string> = {};
  for (const { key } of fields) {
    const m = first(`credentials.${key}`) ?? first(key);
    if (m !== undefined) out[key] = m;
  }
  const form = first("credentials") ?? first("name") ?? (Object.keys(out).length === 0 ? message : null);
  return { fields: out, form };
}

export type LengthInputs = Record<RhythmKey, string>;
export type LockedLengths = Partial<Record<RhythmKey, number>>;

/** The lengths a workspace's locked rhythm sets for a board shared into it. */
export function lockedLengths(board: Pick<Board, "shared">, workspaces: readonly Workspace[]): { space: string; lengths: LockedLengths } | null {
  const share = board.shared;
  if (!share) return null;
  const space = workspaces.find((w) => w.id === share.workspace_id);
  if (!space?.rhythm?.locked) return null;
  const lengths: LockedLengths = {};
  for (const { key } of rhythmFields) {
    const v = space.rhythm[key];
    if (typeof v === "number") lengths[key] = v;
  }
  return { space: space.name, lengths };
}

/** The four lengths to save, or the error of each field that can't be saved. */
export function lengthsToSave(
  inputs: LengthInputs,
  stored: Partial<Record<RhythmKey, number | null>> | null,
  locked: LockedLengths,
): { ok: true; rhythm: Record<RhythmKey, number | null> } | { ok: false; errors: Partial<Record<RhythmKey, string>> } {
  const rhythm = {} as Record<RhythmKey, number | null>;
  const errors: Partial<Record<RhythmKey, string>> = {};
  for (const { key, min, max, unit } of rhythmFields) {
    if (key in locked) {
      rhythm[key] = stored?.[key] ?? null;
      continue;
    }
    const text = inputs[key].trim();
    if (text === "") {
      rhythm[key] = null;
      continue;
    }
    const n = Number(text);
    if (/^\d+$/.test(text) && n >= min && n <= max) rhythm[key] = n;
    else errors[key] = C.lengthError(min, max, unit);
  }
  return Object.keys(errors).length > 0 ? { ok: false, errors } : { ok: true, rhythm };
}

export type RowContext = {
  ownName: string;
  /** The workspaces where the user may make boards. */
  makers: readonly Workspace[];
  workspaces: readonly Workspace[];
  /** The space the share item aims at: the one the board is shared into by the user, else the current workspace. */
  target: Workspace | null;
  manageable: boolean;
  formatRate: (rate: number) => string;
};

export type RowFlags = {
  sharedWithMe: boolean;
  spaceOwned: boolean;
  providerInSpace: boolean;
  nativeOut: boolean;
  providerOut: boolean;
};

export function rowFlags(board: Board, ctx: Pick<RowContext, "makers" | "manageable">): RowFlags {
  const share = board.shared;
  const native = board.provider === "native";
  const sharedWithMe = !!share && !share.mine;
  const spaceOwned = share?.space_owned === true;
  const providerInSpace = spaceOwned && !native;
  // Whether the user may take a provider board out is the hub's id check (`mine`), not a name compare.
  const providerOut = providerInSpace && (ctx.makers.some((w) => w.id === share!.workspace_id) || share!.mine);
  return { sharedWithMe, spaceOwned, providerInSpace, nativeOut: spaceOwned && native && ctx.manageable, providerOut };
}

/** The line under a board's name. */
export function billingLine(board: Board, ctx: Pick<RowContext, "makers" | "manageable" | "formatRate">): string {
  const f = rowFlags(board, ctx);
  const share = board.shared;
  const link = board.link;
  const billsTo = link && !board.time_only ? C.billsToSuffix(link.client_name) : "";
  let line: string;
  if (f.providerInSpace) line = C.inSpace(share!.workspace_name, share!.owner_name) + billsTo;
  else if (f.spaceOwned) line = C.belongsTo(share!.workspace_name, share!.owner_name) + (f.nativeOut ? billsTo : "");
  else if (f.sharedWithMe) line = C.sharedBy(share!.owner_name, share!.workspace_name);
  else if (board.time_only) line = C.timeOnlyLine;
  else if (link) {
    line =
      C.billsTo(link.client_name) +
      (link.hourly_rate !== null && link.hourly_rate !== undefined ? C.perHour(ctx.formatRate(link.hourly_rate)) : "") +
      " · " +
      (link.invoice_mode === "append" ? C.appends : C.newInvoice);
  } else line = C.notLinked;
  if (share?.mine && !f.spaceOwned) line += C.sharedWith(share.workspace_name);
  return line;
}

export type MenuItem =
  | { kind: "timeOnly"; checked: boolean }
  | { kind: "lengths"; own: boolean }
  | { kind: "separator" }
  | { kind: "share"; space: Workspace; shared: boolean; disabled: boolean; tip: string }
  | { kind: "moveTo"; space: Workspace }
  | { kind: "takeOutNative"; space: string }
  | { kind: "addTo"; space: Workspace }
  | { kind: "takeOutProvider"; space: string };

/** The items of a board row's "More" menu, in order. */
export function rowMenu(board: Board, ctx: RowContext, ownLengths: boolean): MenuItem[] {
  const f = rowFlags(board, ctx);
  const native = board.provider === "native";
  const share = board.shared;
  const sharing: MenuItem[] = [];
  if (native && !f.sharedWithMe && ctx.target) {
    const T = ctx.target;
    const isShared = !!share && share.workspace_id === T.id;
    const disabled = !share && T.can_make_boards === false;
    const hint = boardSharingRules[T.board_makers]?.hint;
    const tip = disabled ? (hint ? C.askOwner(hint, T.name) : C.cantAdd) : isShared ? C.sharedTip(T.name) : C.shareTip(T.name);
    sharing.push({ kind: "share", space: T, shared: isShared, disabled, tip });
  }
  if (native && !f.sharedWithMe) for (const w of ctx.makers) sharing.push({ kind: "moveTo", space: w });
  if (f.nativeOut) sharing.push({ kind: "takeOutNative", space: share!.workspace_name });
  if (!native && !share) for (const w of ctx.makers) sharing.push({ kind: "addTo", space: w });
  if (f.providerOut) sharing.push({ kind: "takeOutProvider", space: share!.workspace_name });
  return [
    { kind: "timeOnly", checked: board.time_only === true },
    { kind: "lengths", own: ownLengths },
    ...(sharing.length > 0 ? [{ kind: "separator" } as const, ...sharing] : []),
  ];
}

/** Whether a row offers "Billing" / "Edit billing". */
export const offersBilling = (board: Board, manageable: boolean): boolean => manageable && (board.creatable !== false || !!board.link);
