// Linking a Reminders list to a board (a new one the first time), unlinking it, asking for lost
// access again, and which of this account's boards are linked and which are stuck.
import { useStore } from "zustand";
import { boardCreation, queryClient, queryKeys } from "../../core/cache/index.ts";
import { errorText, getHub } from "../../core/hub/index.ts";
import { linkSet } from "../../core/links/index.ts";
import type { Board, Connection } from "../../core/hub/records.ts";
import { accountKey } from "../../core/stores/account.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { showToast } from "../../core/toast/index.ts";
import { appleReminderLists, openPrivacySettings, privacySettingsHere, requestAppleAccess, type Access } from "../bridge.ts";
import { appleKeys, useAppleStatus } from "../hooks.ts";
import { cutText } from "./model/sync.ts";
import { boardKeyOfLink, cachedBoards, scheduleRemindersSync } from "./runner.ts";
import { accountLinks, linkReads, remindersStore } from "./store.ts";
import { remindersTexts as T } from "./texts.ts";

/** The longest board name the hub takes. */
export const BOARD_NAME_LIMIT = 80;

export type ReminderList = { id: string; title: string; account: string; colour?: string | null };

export type LinkingDeps = {
  connections: () => Promise<Connection[]>;
  createBoard: (connectionId: string, name: string) => Promise<Board>;
  requestAccess: typeof requestAppleAccess;
  openPrivacy: typeof openPrivacySettings;
  /** Whether this system can open the privacy settings and the Reminders app's links. */
  appleLinksHere: () => boolean;
  lists: () => Promise<ReminderList[]>;
};
export const linkingDeps = linkSet<LinkingDeps>({
  connections: () => queryClient.fetchQuery({ queryKey: queryKeys.connections, queryFn: () => getHub().connections() }),
  createBoard: (connectionId, name) => getHub().createBoard(connectionId, name),
  requestAccess: requestAppleAccess,
  openPrivacy: openPrivacySettings,
  appleLinksHere: privacySettingsHere,
  lists: () => appleReminderLists() as Promise<ReminderList[]>,
});

/** A list's title as a board name: trimmed, "Reminders" when empty, cut to what the hub takes. */
export function boardNameFor(listTitle: string): string {
  const name = listTitle.trim() || T.defaultBoardName;
  return cutText(name, BOARD_NAME_LIMIT).trimEnd();
}

const same = (board: Pick<Board, "connection_id" | "id">, key: string) => `${board.connection_id}:${board.id}` === key;

export async function switchReminderListOn(list: ReminderList, account: string): Promise<void> {
  try {
    const existing = remindersStore.getState().links.find((l) => l.account === account && l.list_id === list.id);
    const boards = cachedBoards();
    if (existing && linkReads(existing) && (!boards || boards.some((b) => same(b, boardKeyOfLink(existing))))) {
      remindersStore.getState().setOn(account, list.id, true);
      showToast("info", T.syncingAgain(list.title));
    } else {
      const native = (await linkingDeps().connections()).find((c) => c.provider === "native" && boardCreation(c) === "direct");
      if (!native) throw new Error(T.noNativeBoards);
      const board = await linkingDeps().createBoard(String(native.id), boardNameFor(list.title));
      void queryClient.invalidateQueries({ queryKey: queryKeys.boards });
      remindersStore.getState().link({
        account,
        list_id: list.id,
        list_title: list.title,
        connection_id: String(board.connection_id),
        board_id: board.id,
      });
      showToast("success", T.nowSyncs(list.title, board.name));
    }
    scheduleRemindersSync(0);
  } catch (failure) {
    showToast("error", errorText(failure));
  }
}

export function switchReminderListOff(list: Pick<ReminderList, "id" | "title">, account: string): void {
  remindersStore.getState().setOn(account, list.id, false);
  showToast("info", T.noLongerSyncs(list.title));
}

/** Asks for access again; answers whether it was granted. */
export async function reconnectAppleAccess(kind: "reminders" | "calendar"): Promise<boolean> {
  let answer: Access;
  try {
    answer = await linkingDeps().requestAccess(kind);
  } catch {
    answer = "denied";
  }
  void queryClient.invalidateQueries({ queryKey: appleKeys.status });
  if (answer !== "granted") {
    // Only macOS has the settings page to send the user to.
    const action = linkingDeps().appleLinksHere() ? { label: T.openSystemSettings, run: () => linkingDeps().openPrivacy(kind) } : undefined;
    showToast("error", T.notAllowed(kind === "reminders" ? "Reminders" : "Calendars"), action);
    return false;
  }
  if (kind === "reminders") {
    remindersStore.getState().setDenied(false);
    scheduleRemindersSync(0);
  }
  showToast("success", kind === "reminders" ? T.remindersAgain : T.calendarAgain);
  return true;
}

export type LinkedBoards = { all: string[]; stuck: string[]; lostAccess: boolean };

/** The board keys of this account's links that are on, those of them that are stuck, and lost access. */
export function linkedBoards(
  links: Parameters<typeof accountLinks>[0],
  account: string | null,
  status: { available: boolean; reminders: Access } | undefined,
): LinkedBoards {
  // Outside the app (or without its helper) no link syncs, so none is shown as linked or stuck.
  if (status?.available !== true) return { all: [], stuck: [], lostAccess: false };
  const lostAccess = status.reminders !== "granted";
  const mine = accountLinks(links, account);
  return {
    all: mine.map(boardKeyOfLink),
    stuck: mine.filter((l) => lostAccess || l.last_error).map(boardKeyOfLink),
    lostAccess,
  };
}

export function useReminderLinkedBoards(): LinkedBoards {
  const account = useAuthStore((s) => accountKey(s));
  const links = useStore(remindersStore, (s) => s.links);
  const status = useAppleStatus().data;
  return linkedBoards(links, account, status);
}

/** The Reminders app's address of a reminder. */
export const reminderLink = (reminderId: string) => `x-apple-reminderkit://REMCDReminder/${reminderId}`;
