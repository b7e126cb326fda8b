// How the Reminders sync stands where the user works: a mark beside linked boards, a banner on a
// stuck board's page, the app-wide notice of lost access, and "Open in Reminders" on a paired task.
import { AnimatePresence, motion } from "framer-motion";
import { ExternalLink, X } from "lucide-react";
import { useState } from "react";
import { useStore } from "zustand";
import { openExternal } from "../../core/bridge/index.ts";
import type { Board, Task } from "../../core/hub/records.ts";
import { Button, IconButton, motionEnter, motionExit } from "../../core/kit/index.ts";
import { accountKey } from "../../core/stores/account.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { calendarSettingsStore } from "../calendarSettings.ts";
import { useAppleStatus } from "../hooks.ts";
import { linkingDeps, reconnectAppleAccess, reminderLink, useReminderLinkedBoards, type LinkedBoards } from "./linking.ts";
import { scheduleRemindersSync } from "./runner.ts";
import { accountLinks, remindersStore } from "./store.ts";
import { remindersTexts as T } from "./texts.ts";

const keyOf = (board: Pick<Board, "connection_id" | "id">) => `${board.connection_id}:${board.id}`;

export function RemindersStuckMark({ board, linked }: { board: Pick<Board, "connection_id" | "id">; linked: LinkedBoards }) {
  const key = keyOf(board);
  if (linked.stuck.includes(key)) {
    return (
      <span className="text-[11px] text-amber" title={T.stuckHint}>
        {T.notSyncing}
      </span>
    );
  }
  if (linked.all.includes(key)) return <span className="text-[11px] text-fg-3">{T.linkedMark}</span>;
  return null;
}

/** The mark as the boards list places it: it reads the linked boards itself. */
export function BoardRemindersMark({ board }: { board: Board }) {
  const linked = useReminderLinkedBoards();
  return <RemindersStuckMark board={board} linked={linked} />;
}

export function RemindersSyncProblemBanner({ board }: { board: Pick<Board, "connection_id" | "id"> }) {
  const account = useAuthStore((s) => accountKey(s));
  const links = useStore(remindersStore, (s) => s.links);
  const linked = useReminderLinkedBoards();
  const [reconnecting, setReconnecting] = useState(false);
  const link = accountLinks(links, account).find((l) => `${l.connection_id}:${l.board_id}` === keyOf(board));
  const stuck = !!link && linked.stuck.includes(keyOf(board));
  return (
    <AnimatePresence initial={false}>
      {stuck ? (
        <motion.div
          key="reminders-problem"
          role="alert"
          initial={{ height: 0, opacity: 0 }}
          animate={{ height: "auto", opacity: 1, transition: motionEnter }}
          exit={{ height: 0, opacity: 0, transition: motionExit }}
          className="overflow-hidden"
        >
          <div className="mx-4 mt-2 flex items-center gap-3 rounded-[10px] border border-line bg-[color-mix(in_srgb,var(--vt-amber)_10%,transparent)] px-3 py-2 text-[12.5px] text-fg">
            {linked.lostAccess ? (
              <>
                <span className="min-w-0 flex-1">
                  {T.bannerStopped}
                  {T.bannerLostAccess}
                </span>
                <Button
                  size="sm"
                  loading={reconnecting}
                  onClick={async () => {
                    setReconnecting(true);
                    try {
                      await reconnectAppleAccess("reminders");
                    } finally {
                      setReconnecting(false);
                    }
                  }}
                >
                  {T.reconnectReminders}
                </Button>
              </>
            ) : (
              <>
                <span className="min-w-0 flex-1">
                  {T.bannerProblem(link!.list_title)} {link!.last_error}
                </span>
                <Button size="sm" onClick={() => scheduleRemindersSync(0)}>
                  {T.syncNow}
                </Button>
              </>
            )}
          </div>
        </motion.div>
      ) : null}
    </AnimatePresence>
  );
}

// Closed until the window is opened again.
let noticeClosed = false;
export const reopenAccessNotice = () => {
  noticeClosed = false;
};

export function AppleAccessNotice() {
  const status = useAppleStatus().data;
  const linked = useReminderLinkedBoards();
  const calendarOn = useStore(calendarSettingsStore, (s) => s.enabled);
  const [closed, setClosed] = useState(noticeClosed);
  const [busy, setBusy] = useState<"reminders" | "calendar" | null>(null);
  const reminders = linked.lostAccess && linked.all.length > 0;
  const calendar = calendarOn && status?.available === true && status.calendar !== "granted";
  if (closed || (!reminders && !calendar)) return null;
  const names = [reminders ? "Reminders" : null, calendar ? "Calendar" : null].filter((n): n is string => n !== null);
  const reconnect = async (kind: "reminders" | "calendar") => {
    setBusy(kind);
    try {
      await reconnectAppleAccess(kind);
    } finally {
      setBusy(null);
    }
  };
  return (
    <div
      role="status"
      className="flex items-center gap-3 border-b border-line bg-[color-mix(in_srgb,var(--vt-amber)_10%,transparent)] px-4 py-2 text-[12.5px] text-fg"
    >
      <span className="min-w-0 flex-1">
        {T.lostAccessTo(names)} {reminders && calendar ? T.lostBoth : reminders ? T.lostReminders : T.lostCalendar}
      </span>
      {reminders ? (
        <Button size="sm" loading={busy === "reminders"} disabled={busy === "calendar"} onClick={() => void reconnect("reminders")}>
          {T.reconnectReminders}
        </Button>
      ) : null}
      {calendar ? (
        <Button size="sm" loading={busy === "calendar"} disabled={busy === "reminders"} onClick={() => void reconnect("calendar")}>
          {T.reconnectCalendar}
        </Button>
      ) : null}
      <IconButton
        label={T.hideNotice}
        onClick={() => {
          noticeClosed = true;
          setClosed(true);
        }}
      >
        <X size={14} aria-hidden />
      </IconButton>
    </div>
  );
}

/** "Open in Reminders" on a task a link pairs with a reminder, where the system can open it. */
export function OpenInReminders({ board, task }: { board: Board; task: Task }) {
  const account = useAuthStore((s) => accountKey(s));
  const links = useStore(remindersStore, (s) => s.links);
  if (!linkingDeps().appleLinksHere()) return null;
  const link = accountLinks(links, account).find((l) => String(l.connection_id) === String(board.connection_id) && l.board_id === board.id);
  const pair = Array.isArray(link?.pairs) ? link.pairs.find((p) => p.task_id === task.id) : undefined;
  if (!pair) return null;
  return (
    <Button size="sm" variant="ghost" icon={<ExternalLink size={13} />} onClick={() => void openExternal(reminderLink(pair.reminder_id)).catch(() => {})}>
      {T.openInReminders}
    </Button>
  );
}
