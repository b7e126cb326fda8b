// The sidebar's running-timer pill: a ring, the clock text and the task; a click goes to focus. In the
// desktop app a small button beside it opens the mini timer, for desktops that show no menu-bar icon.
import { PictureInPicture2 } from "lucide-react";
import { inDesktopShell, toggleMiniTimer } from "../../core/bridge/index.ts";
import { classNames } from "../../core/kit/index.ts";
import { formatCombo, useShortcut } from "../../core/shortcuts/index.ts";
import { boardKeyOf, boardInSpace } from "../../core/spaces/model.ts";
import { useCurrentSpace } from "../../core/spaces/hooks.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useNow } from "../../sessions/index.ts";
import { useActiveSessionQuery, useBoards, useSessionBreak } from "./queries.ts";
import { pillView, ringDash, type PillTone } from "./pill.ts";

const toneColor: Record<PillTone, string> = {
  break: "var(--vt-break)",
  coral: "var(--vt-coral)",
  amber: "var(--vt-amber)",
  flow: "var(--vt-flow)",
  focus: "var(--vt-focus)",
};

export function TimerPill() {
  const route = useUiStore((s) => s.route);
  const go = useUiStore((s) => s.go);
  const session = useActiveSessionQuery().data ?? null;
  const standalone = useSessionBreak();
  const running = route !== "focus" && (session !== null || standalone !== null);
  const now = useNow(running);
  const space = useCurrentSpace();
  const boards = useBoards().data;
  const miniKeys = useShortcut("miniTimer");
  if (!running) return null;
  const view = pillView(session, standalone, now);
  if (!view) return null;
  const color = toneColor[view.tone];
  const board = session?.board_id ? boards?.find((b) => b.id === session.board_id && String(b.connection_id) === String(session.connection_id)) : undefined;
  const elsewhere = board && !boardInSpace(board, space) ? (board.shared?.workspace_name ?? "Personal") : null;
  const title = view.title ?? session?.task_title ?? session?.description ?? null;
  const miniLabel = miniKeys ? `${pillTexts.openMini} (${formatCombo(miniKeys)})` : pillTexts.openMini;
  const pill = (
    <button
      type="button"
      onClick={() => go("focus")}
      data-board={board ? boardKeyOf(board) : undefined}
      className={classNames(
        "flex w-full items-center gap-2.5 rounded-xl border bg-raised px-2.5 py-2 text-left transition-colors hover:brightness-110",
        view.longPause ? "paused-long border-coral" : "border-line",
        inDesktopShell && "pr-9",
      )}
    >
      <svg width="24" height="24" viewBox="0 0 24 24" aria-hidden className="shrink-0 -rotate-90">
        <circle cx="12" cy="12" r="9" fill="none" stroke="var(--vt-track)" strokeWidth="3" />
        <circle cx="12" cy="12" r="9" fill="none" stroke={color} strokeWidth="3" strokeLinecap="round" strokeDasharray={`${ringDash(view.progress)} 56.5`} />
      </svg>
      <span className="flex min-w-0 flex-1 flex-col">
        <span className="tnum text-[13px] font-medium" style={{ color }}>
          {view.text}
        </span>
        {title && <span className="truncate text-[11.5px] text-fg-2">{title}</span>}
      </span>
      {elsewhere && (
        <span title={`This timer is in ${elsewhere}`} className="shrink-0 rounded-full bg-track px-1.5 py-0.5 text-[10px] text-fg-3">
          {elsewhere}
        </span>
      )}
    </button>
  );
  if (!inDesktopShell) return pill;
  return (
    <div className="relative">
      {pill}
      <button
        type="button"
        onClick={() => toggleMiniTimer()}
        aria-label={pillTexts.openMini}
        title={miniLabel}
        className="absolute right-1.5 top-1/2 flex h-7 w-7 -translate-y-1/2 items-center justify-center rounded-lg text-fg-3 transition-colors hover:bg-track hover:text-fg"
      >
        <PictureInPicture2 size={14} aria-hidden />
      </button>
    </div>
  );
}

export const pillTexts = {
  openMini: "Open the mini timer",
} as const;
