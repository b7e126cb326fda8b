// What the page lets a user change on each provider's boards (the hub refuses the rest), as one
// table read by every screen and by the tests.
import type { Board, Task } from "../../core/hub/records.ts";

export type Provider = "native" | "trello" | "clickup" | "github" | "missive";

export const providers: readonly Provider[] = ["native", "trello", "clickup", "github", "missive"];

export const providerNames: Record<Provider, string> = {
  trello: "Trello",
  clickup: "ClickUp",
  github: "GitHub",
  missive: "Missive",
  native: "Vantle",
};

export function providerName(provider: string): string {
  return providerNames[provider as Provider] ?? provider;
}

/** A capability that holds always, never, or when the board says so. */
type Gate = boolean | "statuses" | "assignable" | "dates";

interface ProviderRow {
  editTitle: boolean;
  labels: { maxLength: number; max: number } | null;
  colourLabels: Gate;
  assignees: Gate;
  allottedTime: boolean;
  description: boolean;
  statusesEditor: Gate;
  startKeepsTime: Gate;
  boardAdmin: boolean;
  conversation: boolean;
  appLink: string | null;
}

export const capabilityTable: Record<Provider, ProviderRow> = {
  native: {
    editTitle: true,
    labels: { maxLength: 24, max: 10 },
    colourLabels: "statuses",
    assignees: "assignable",
    allottedTime: true,
    description: true,
    statusesEditor: "statuses",
    startKeepsTime: "dates",
    boardAdmin: true,
    conversation: false,
    appLink: null,
  },
  trello: {
    editTitle: false,
    labels: null,
    colourLabels: false,
    assignees: false,
    allottedTime: false,
    description: false,
    statusesEditor: false,
    startKeepsTime: false,
    boardAdmin: false,
    conversation: false,
    appLink: null,
  },
  clickup: {
    editTitle: false,
    labels: null,
    colourLabels: false,
    assignees: false,
    allottedTime: false,
    description: true,
    statusesEditor: false,
    startKeepsTime: "dates",
    boardAdmin: false,
    conversation: false,
    appLink: "clickup://",
  },
  github: {
    editTitle: false,
    labels: { maxLength: 50, max: 100 },
    colourLabels: false,
    assignees: false,
    allottedTime: false,
    description: true,
    statusesEditor: false,
    startKeepsTime: "dates",
    boardAdmin: false,
    conversation: false,
    appLink: null,
  },
  missive: {
    editTitle: false,
    labels: null,
    colourLabels: false,
    assignees: false,
    allottedTime: false,
    description: true,
    statusesEditor: false,
    startKeepsTime: "dates",
    boardAdmin: false,
    conversation: true,
    appLink: "missive://",
  },
};

const noRow: ProviderRow = {
  editTitle: false,
  labels: null,
  colourLabels: false,
  assignees: false,
  allottedTime: false,
  description: false,
  statusesEditor: false,
  startKeepsTime: false,
  boardAdmin: false,
  conversation: false,
  appLink: null,
};

export type BoardDates = { start: boolean; due: boolean; time: boolean };

/** The date fields a board stores; without word from the hub a native board keeps due dates only. */
export function boardDates(board: Pick<Board, "provider" | "dates">): BoardDates {
  return board.dates ?? { start: false, due: board.provider === "native", time: false };
}

/** Whether the board keeps this date, and its time of day when there is one (Trello never keeps a start time). */
export function boardStoresDate(board: Pick<Board, "provider" | "dates">, which: "start" | "due", withTime: boolean): boolean {
  const dates = boardDates(board);
  if (!dates[which]) return false;
  if (!withTime) return true;
  return dates.time && !(which === "start" && board.provider === "trello");
}

export function canEditStatuses(board: Pick<Board, "provider" | "statuses_editable">): boolean {
  return board.provider === "native" && board.statuses_editable === true;
}

export interface BoardCapabilities {
  editTitle: boolean;
  /** Label limits when labels can be edited. */
  labels: { maxLength: number; max: number } | null;
  colourLabels: boolean;
  assignees: boolean;
  allottedTime: boolean;
  description: boolean;
  statusesEditor: boolean;
  startKeepsTime: boolean;
  /** Make a job or preset of it, delete it. */
  boardAdmin: boolean;
  conversation: boolean;
  appLink: string | null;
  comments: boolean;
  commentPlaceholder: string;
}

type CapabilityBoard = Pick<Board, "provider" | "statuses_editable" | "assignable" | "dates" | "comments">;

export function capabilitiesOf(board: CapabilityBoard): BoardCapabilities {
  const row = capabilityTable[board.provider as Provider] ?? noRow;
  const gate = (g: Gate): boolean => {
    if (g === "statuses") return canEditStatuses(board);
    if (g === "assignable") return board.assignable === true;
    if (g === "dates") return boardDates(board).time;
    return g;
  };
  return {
    editTitle: row.editTitle,
    labels: row.labels,
    colourLabels: gate(row.colourLabels),
    assignees: gate(row.assignees),
    allottedTime: row.allottedTime,
    description: row.description,
    statusesEditor: gate(row.statusesEditor),
    startKeepsTime: gate(row.startKeepsTime),
    boardAdmin: row.boardAdmin,
    conversation: row.conversation,
    appLink: row.appLink,
    comments: board.comments === true,
    commentPlaceholder: board.provider === "clickup" ? "Write a comment in ClickUp…" : "Write a comment…",
  };
}

/** A Missive conversation others can see: closing it closes it for everyone. */
export function isSharedMissiveInbox(board: Pick<Board, "provider" | "id">, task: Pick<Task, "labels">): boolean {
  if (board.provider !== "missive") return false;
  const sharedBoard = board.id === "inbox" || board.id.startsWith("teaminbox:") || board.id.startsWith("label:");
  return sharedBoard && (task.labels ?? []).some((label) => label.toLowerCase() === "shared");
}

/** Completing a Trello card on a board without a done column archives it. */
export function completionArchives(board: Pick<Board, "provider" | "columns">): boolean {
  return board.provider === "trello" && !board.columns.some((c) => c.kind === "done");
}
