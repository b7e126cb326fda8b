// The Apple Reminders card of Settings: access (connected, blocked, not connected), the lists with a
// switch each, linked lists that are gone, and how the last sync went.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useStore } from "zustand";
import { useAllBoards } from "../../core/cache/index.ts";
import { errorText } from "../../core/hub/index.ts";
import { Button, ColorDot, Switch } from "../../core/kit/index.ts";
import { sinceText } from "../../core/settings/model/timeTexts.ts";
import { useTicker } from "../../core/settings/useTicker.ts";
import { accountKey } from "../../core/stores/account.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { showToast } from "../../core/toast/index.ts";
import type { AppleStatus } from "../bridge.ts";
import { AccessFileWayOut } from "../AccessFileWayOut.tsx";
import { appleKeys, useAppleStatus } from "../hooks.ts";
import { linkingDeps, switchReminderListOff, switchReminderListOn, type ReminderList } from "./linking.ts";
import type { RemindersLink } from "./model/sync.ts";
import { scheduleRemindersSync } from "./runner.ts";
import { accountLinks, remindersStore } from "./store.ts";
import { remindersTexts as T } from "./texts.ts";
import { storeFolders } from "../model/folders.ts";
import { storeTexts } from "../texts.ts";

export const reminderListsKey = ["apple", "reminderLists"] as const;

/** What "Copy sync details" copies: each link, its pair count and its last log lines. */
export function syncDetails(links: readonly RemindersLink[]): string {
  if (links.length === 0) return T.noLinks;
  return links
    .map((l) => {
      const head = `${l.list_title}${l.on ? " (on)" : " (off)"}, ${Array.isArray(l.pairs) ? l.pairs.length : 0} pairs`;
      const log = Array.isArray(l.last_log) && l.last_log.length > 0 ? l.last_log : [T.noSyncYet];
      return [head, ...log].join("\n");
    })
    .join("\n\n");
}

function Row({
  title,
  colour,
  detail,
  error,
  checked,
  disabled,
  onChange,
}: {
  title: string;
  colour: string | null;
  detail: string;
  error: string | null;
  checked: boolean;
  disabled: boolean;
  onChange: (on: boolean) => void;
}) {
  return (
    <li className="flex items-start gap-3 rounded-[8px] px-2 py-2 hover:bg-raised">
      <ColorDot color={colour ?? "var(--vt-text-3)"} className="mt-1.5" />
      <div className="min-w-0 flex-1">
        <div className="truncate text-[13px] text-fg">{title}</div>
        <div className="truncate text-[11.5px] text-fg-3">{detail}</div>
        {error ? <div className="mt-0.5 text-[11.5px] text-danger">{error}</div> : null}
      </div>
      <span className="mt-0.5 flex items-center gap-2 text-[12px] text-fg-3">
        <span aria-hidden>{T.syncAsBoard}</span>
        <Switch checked={checked} disabled={disabled} label={T.syncListAsBoard(title)} onChange={onChange} />
      </span>
    </li>
  );
}

export function RemindersCard() {
  const qc = useQueryClient();
  const account = useAuthStore((s) => accountKey(s));
  const status = useAppleStatus();
  const links = useStore(remindersStore, (s) => s.links);
  const syncing = useStore(remindersStore, (s) => s.syncing);
  const denied = useStore(remindersStore, (s) => s.denied);
  const access = status.data?.reminders;
  const blocked = access === "denied" || (access === "granted" && denied);
  const connected = access === "granted" && !blocked;
  // Where the helper keeps the choice in a file, that file is the way back in.
  const accessFile = status.data?.access_file ?? null;
  const lists = useQuery({ queryKey: reminderListsKey, queryFn: () => linkingDeps().lists(), enabled: connected, retry: false, staleTime: 0 });
  const boards = useAllBoards(connected);
  const now = useTicker(30_000);
  const [connecting, setConnecting] = useState(false);
  const [switching, setSwitching] = useState<string | null>(null);
  if (!status.data?.available || !account) return null;

  const mine = links.filter((l) => l.account === account);
  const on = accountLinks(links, account);
  const boardName = (l: RemindersLink) => boards.data?.find((b) => String(b.connection_id) === String(l.connection_id) && b.id === l.board_id)?.name ?? null;

  const connect = async () => {
    setConnecting(true);
    try {
      const answer = await linkingDeps().requestAccess("reminders");
      qc.setQueryData<AppleStatus>(appleKeys.status, (s) => (s ? { ...s, reminders: answer } : s));
      if (answer === "granted") {
        remindersStore.getState().setDenied(false);
        scheduleRemindersSync(0);
      }
    } catch (failure) {
      showToast("error", errorText(failure));
    } finally {
      setConnecting(false);
      void qc.invalidateQueries({ queryKey: appleKeys.status });
    }
  };

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(syncDetails(links));
      showToast("success", T.copied);
    } catch {
      showToast("error", T.copyFailed);
    }
  };

  const flip = async (list: ReminderList, next: boolean) => {
    setSwitching(list.id);
    try {
      if (next) await switchReminderListOn(list, account);
      else switchReminderListOff(list, account);
    } finally {
      setSwitching(null);
    }
  };

  const newest = on.reduce<number | null>((max, l) => (l.last_synced_at !== null && (max === null || l.last_synced_at > max) ? l.last_synced_at : max), null);
  const listed = lists.data ?? [];
  const orphans = lists.isSuccess ? on.filter((l) => !listed.some((x) => x.id === l.list_id)) : [];

  return (
    <div className="flex flex-col gap-3" aria-label={T.cardTitle} role="group">
      <div className="flex flex-wrap items-center gap-2">
        <span className="text-[13.5px] font-medium text-fg">{T.cardTitle}</span>
        <span className="text-[12px] text-fg-3">{T.onThisMac}</span>
        <span className="rounded bg-raised px-1.5 text-[11px] text-fg-2">{T.tasksChip}</span>
        {connected ? <span className="ml-auto text-[12px] text-flow">{T.connected}</span> : null}
        {!connected && !blocked ? <span className="ml-auto text-[12px] text-fg-3">{T.notConnected}</span> : null}
      </div>
      {blocked && accessFile !== null ? (
        <>
          <p className="text-[12px] text-amber">{T.blockedHere}</p>
          <AccessFileWayOut
            kind="reminders"
            file={accessFile}
            onGranted={() => {
              remindersStore.getState().setDenied(false);
              scheduleRemindersSync(0);
            }}
          />
        </>
      ) : blocked ? (
        <p className="text-[12px] text-amber">
          {T.blocked}{" "}
          {linkingDeps().appleLinksHere() ? (
            <button
              type="button"
              className="underline hover:text-fg"
              onClick={() =>
                void linkingDeps()
                  .openPrivacy("reminders")
                  .catch(() => {})
              }
            >
              {T.openSystemSettings}
            </button>
          ) : null}
        </p>
      ) : null}
      <p className="text-[12px] text-fg-3">{T.explainer}</p>

      {blocked && accessFile !== null ? null : !connected ? (
        <Button size="sm" variant={blocked ? "secondary" : "primary"} className="self-start" loading={connecting} onClick={() => void connect()}>
          {blocked ? T.checkAgain : T.connect}
        </Button>
      ) : (
        <>
          {on.length > 0 ? (
            <div className="flex gap-2">
              <Button size="sm" loading={syncing} disabled={syncing} onClick={() => scheduleRemindersSync(0)}>
                {T.syncNow}
              </Button>
              <Button size="sm" variant="ghost" title={T.copyHint} onClick={() => void copy()}>
                {T.copyDetails}
              </Button>
            </div>
          ) : null}
          {lists.isPending ? (
            <p className="text-[12px] text-fg-3" aria-busy>
              {T.readingLists}
            </p>
          ) : lists.isError ? (
            <div className="flex items-center gap-2 text-[12.5px] text-danger">
              {errorText(lists.error)}
              <Button size="sm" onClick={() => void lists.refetch()}>
                {T.tryAgain}
              </Button>
            </div>
          ) : listed.length === 0 && orphans.length === 0 ? (
            <p className="text-[12px] text-fg-3 [overflow-wrap:anywhere]">
              {T.noLists}
              {storeTexts.reminders(storeFolders(accessFile)?.reminders ?? null)}
            </p>
          ) : (
            <ul className="flex flex-col">
              {listed.map((list) => {
                const link = mine.find((l) => l.list_id === list.id);
                const name = link?.on ? boardName(link) : null;
                return (
                  <Row
                    key={list.id}
                    title={list.title}
                    colour={list.colour ?? null}
                    detail={`${list.account}${name !== null ? T.boardDetail(name) : ""}`.replace(/^ \u00b7 /, "")}
                    error={link?.on ? link.last_error : null}
                    checked={link?.on === true}
                    disabled={switching !== null}
                    onChange={(next) => void flip(list, next)}
                  />
                );
              })}
              {orphans.map((link) => (
                <Row
                  key={`gone:${link.list_id}`}
                  title={link.list_title}
                  colour={null}
                  detail={T.listGone}
                  error={link.last_error}
                  checked
                  disabled={switching !== null}
                  onChange={() => switchReminderListOff({ id: link.list_id, title: link.list_title }, account)}
                />
              ))}
            </ul>
          )}
          {on.length > 0 ? (
            <p className="text-[11.5px] text-fg-3" aria-live="polite">
              {syncing ? T.syncing : newest !== null ? T.lastSynced(sinceText(newest, now)) : T.notSyncedYet}
            </p>
          ) : null}
        </>
      )}
    </div>
  );
}
