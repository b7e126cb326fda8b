// The Reminders links of this Mac, for every account: which list syncs with which board, and each
// link's memory of the last sync. Persisted as "vantle.reminders"; only the links are kept, `syncing`
// and `denied` start afresh in each window.
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import type { RemindersLink } from "./model/sync.ts";

export const REMINDERS_KEY = "vantle.reminders";

export type NewRemindersLink = Pick<RemindersLink, "account" | "list_id" | "list_title" | "connection_id" | "board_id">;

type RemindersState = {
  links: RemindersLink[];
  syncing: boolean;
  denied: boolean;
  link: (link: NewRemindersLink) => void;
  setOn: (account: string, listId: string, on: boolean) => void;
  patch: (account: string, listId: string, fields: Partial<RemindersLink>) => void;
  setSyncing: (syncing: boolean) => void;
  setDenied: (denied: boolean) => void;
};

const matches = (l: Pick<RemindersLink, "account" | "list_id">, account: string, listId: string) => l.account === account && l.list_id === listId;

export const remindersStore = create<RemindersState>()(
  persist(
    (set) => ({
      links: [],
      syncing: false,
      denied: false,
      link: (fresh) =>
        set((s) => {
          const made: RemindersLink = {
            ...fresh,
            on: true,
            pairs: [],
            ignored_reminders: [],
            ignored_tasks: [],
            last_synced_at: null,
            last_error: null,
            last_log: [],
          };
          const at = s.links.findIndex((l) => matches(l, fresh.account, fresh.list_id));
          return { links: at < 0 ? [...s.links, made] : s.links.map((l, i) => (i === at ? made : l)) };
        }),
      setOn: (account, listId, on) => set((s) => ({ links: s.links.map((l) => (matches(l, account, listId) ? { ...l, on, last_error: null } : l)) })),
      patch: (account, listId, fields) => set((s) => ({ links: s.links.map((l) => (matches(l, account, listId) ? { ...l, ...fields } : l)) })),
      setSyncing: (syncing) => set({ syncing }),
      setDenied: (denied) => set({ denied }),
    }),
    {
      name: REMINDERS_KEY,
      storage: createJSONStorage(() => localStorage),
      partialize: ({ links }) => ({ links }),
      merge: (persisted, current) => {
        const links = (persisted as { links?: unknown } | undefined)?.links;
        return { ...current, links: Array.isArray(links) ? (links.filter((l) => l && typeof l === "object") as RemindersLink[]) : [] };
      },
    },
  ),
);

/** This account's links that are on; none when signed out. */
export function accountLinks(links: readonly RemindersLink[], account: string | null): RemindersLink[] {
  if (!account) return [];
  return links.filter((l) => l.account === account && l.on);
}

const isText = (v: unknown) => typeof v === "string";
const isTextList = (v: unknown) => Array.isArray(v) && v.every(isText);
const fieldsRead = (f: unknown) => {
  if (!f || typeof f !== "object") return false;
  const x = f as Record<string, unknown>;
  return isText(x.title) && isText(x.notes) && (x.due === null || isText(x.due)) && typeof x.done === "boolean";
};

/**
 * Whether a stored link's memory reads as a link's memory. One that does not must not be synced:
 * with its pairs unread every item of both sides would look new and be made a second time.
 */
export function linkReads(link: RemindersLink): boolean {
  if (!isText(link.list_id) || link.list_id === "" || !isText(link.board_id) || link.board_id === "" || link.connection_id === undefined) return false;
  if (!Array.isArray(link.pairs) || !isTextList(link.ignored_reminders) || !isTextList(link.ignored_tasks)) return false;
  if (link.unconfirmed !== undefined && !Array.isArray(link.unconfirmed)) return false;
  return link.pairs.every((p) => p && typeof p === "object" && isText(p.reminder_id) && isText(p.task_id) && fieldsRead(p.r) && fieldsRead(p.t));
}

export const UNREADABLE_LINK_TEXT =
  "This list’s sync record could not be read, so it was left alone to avoid making everything twice. Switch the list off and on again to start it afresh.";
