// One board in the connection and space lists: its flags, billing line, billing button and menu.
import { Check, Clock, MoreHorizontal } from "lucide-react";
import { memo, useRef, useState } from "react";
import { hasAnyValue, rhythmOf } from "../../core/cache/rhythm.ts";
import type { Board, UserSettings, Workspace } from "../../core/hub/records.ts";
import { Button, IconButton, classNames, useDismiss } from "../../core/kit/index.ts";
import { moveBoardToSpace, putBoardInSpace, toggleBoardShare } from "../../core/spaces/boards.ts";
import { canUnshareBoard } from "../../core/spaces/model.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { connectionTexts as C } from "./connectionTexts.ts";
import { Tag } from "../../core/settings/Section.tsx";
import { useSettingsActions } from "./dialogs.ts";
import { billingLine, boardNoun, offersBilling, rowMenu, type MenuItem, type RowContext } from "./model/connections.ts";
import { settingsPieces } from "../../core/settings/registry.tsx";

const ownLengthsText = (board: Board, settings: BoardRowContext["settings"]) => {
  const lengths = rhythmOf(board.rhythm, settings);
  return C.ownLengths(lengths.work_minutes, lengths.short_break_minutes);
};

const formatRate = (rate: number) => (Number.isInteger(rate) ? String(rate) : rate.toFixed(2));

export function confirmMoveToSpace(board: Board, space: Workspace): void {
  ask({
    title: C.moveTitle(board.name, space.name),
    body: C.moveBody(space.name, !!board.link),
    confirmLabel: C.move,
    onConfirm: async () => {
      if (await moveBoardToSpace(board, space)) showToast("info", C.moved(board.name, space.name));
    },
  });
}

export function confirmTakeOutOfSpace(board: Board, space: string): void {
  ask({
    title: C.takeOutTitle(board.name, space),
    body: C.takeOutBody(space),
    confirmLabel: C.takeOut,
    danger: true,
    onConfirm: async () => {
      if (await moveBoardToSpace(board, null)) showToast("info", C.takenOut(board.name, space));
    },
  });
}

export function confirmAddToSpace(board: Board, space: Workspace, providerName: string): void {
  const noun = boardNoun(board.provider);
  ask({
    title: C.addTitle(board.name, space.name),
    body: C.addBody(space.name, noun, providerName),
    confirmLabel: C.addConfirm,
    onConfirm: async () => {
      if (await putBoardInSpace(board, space)) showToast("info", C.added(board.name, space.name));
    },
  });
}

export function confirmTakeOutProviderBoard(board: Board, space: string, providerName: string): void {
  ask({
    title: C.takeOutTitle(board.name, space),
    body: C.takeOutProviderBody(space, boardNoun(board.provider), providerName),
    confirmLabel: C.takeOut,
    danger: true,
    onConfirm: async () => {
      if (await putBoardInSpace(board, null)) showToast("info", C.providerOut(board.name, space));
    },
  });
}

/** What every row of a list shares; each row works out its own target space and whether it is manageable. */
export type BoardRowContext = Pick<RowContext, "ownName" | "makers" | "workspaces"> & {
  current: Workspace | null;
  /** The user's own lengths, under a board's own ones. */
  settings: Pick<UserSettings, "work_minutes" | "short_break_minutes" | "long_break_minutes" | "long_break_every">;
};

function rowContext(board: Board, base: BoardRowContext): RowContext {
  const share = board.shared;
  const sharedInto = share?.mine ? (base.workspaces.find((w) => w.id === share.workspace_id) ?? null) : null;
  return {
    ownName: base.ownName,
    makers: base.makers,
    workspaces: base.workspaces,
    target: sharedInto ?? base.current,
    manageable: canUnshareBoard(board, [...base.workspaces]),
    formatRate,
  };
}

function RowMenu({ board, menu, providerName, ownName }: { board: Board; menu: () => MenuItem[]; providerName: string; ownName: string }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  // Worked out only while the menu is open: a list of hundreds of rows draws no menus.
  const items = open ? menu() : [];
  const actions = useSettingsActions();
  useDismiss(open, () => setOpen(false), [box]);

  const run = (item: MenuItem) => {
    setOpen(false);
    switch (item.kind) {
      case "timeOnly":
        if (actions.timeOnlyInFlight() === null) actions.setTimeOnly(board, !item.checked);
        return;
      case "lengths":
        actions.editTimerLengths(board);
        return;
      case "share":
        void toggleBoardShare(board, item.shared ? null : item.space, ownName || "You").then((ok) => {
          if (ok) showToast("info", item.shared ? C.yoursAlone(board.name) : C.nowShared(board.name, item.space.name));
        });
        return;
      case "moveTo":
        confirmMoveToSpace(board, item.space);
        return;
      case "takeOutNative":
        confirmTakeOutOfSpace(board, item.space);
        return;
      case "addTo":
        confirmAddToSpace(board, item.space, providerName);
        return;
      case "takeOutProvider":
        confirmTakeOutProviderBoard(board, item.space, providerName);
        return;
    }
  };

  const label = (item: MenuItem): { text: string; tip?: string; checked?: boolean; disabled?: boolean } => {
    switch (item.kind) {
      case "timeOnly":
        return { text: C.trackTimeOnly, tip: C.trackTimeOnlyTip, checked: item.checked };
      case "lengths":
        return { text: C.timerLengths };
      case "share":
        return { text: (item.shared ? C.shared : C.share) + C.with + item.space.name, tip: item.tip, checked: item.shared, disabled: item.disabled };
      case "moveTo":
        return { text: C.moveTo(item.space.name), tip: C.moveTip(item.space.name) };
      case "takeOutNative":
        return { text: C.takeOutOf(item.space), tip: C.takeOutNativeTip };
      case "addTo":
        return { text: C.addTo(item.space.name), tip: C.addTip(boardNoun(board.provider), item.space.name, providerName) };
      case "takeOutProvider":
        return { text: C.takeOutOf(item.space), tip: C.takeOutProviderTip(boardNoun(board.provider)) };
      default:
        return { text: "" };
    }
  };

  return (
    <div ref={box} className="relative">
      <IconButton label={C.more(board.name)} aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <MoreHorizontal size={15} />
      </IconButton>
      {open && (
        <div role="menu" className="absolute right-0 z-30 mt-1 flex min-w-56 flex-col rounded-[12px] border border-line bg-surface p-1 shadow-xl">
          {items.map((item, i) => {
            if (item.kind === "separator") return <div key={i} role="separator" className="my-1 h-px bg-line" />;
            const { text, tip, checked, disabled } = label(item);
            return (
              <button
                key={i}
                type="button"
                role={checked === undefined ? "menuitem" : "menuitemcheckbox"}
                aria-checked={checked}
                title={tip}
                disabled={disabled}
                onClick={() => run(item)}
                className={classNames(
                  "flex items-center gap-2 rounded-[8px] px-2 py-1.5 text-left text-[13px] text-fg hover:bg-raised",
                  disabled && "opacity-40",
                )}
              >
                <span className="inline-flex w-4 justify-center">
                  {checked ? <Check size={13} /> : item.kind === "lengths" ? <Clock size={13} className={item.own ? "text-focus" : "text-fg-3"} /> : null}
                </span>
                {text}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}

export const BoardRow = memo(function BoardRow({
  board,
  providerName,
  space,
  context,
}: {
  board: Board;
  providerName: string;
  space: Workspace | null;
  context: BoardRowContext;
}) {
  const actions = useSettingsActions();
  const ownLengths = hasAnyValue(board.rhythm as Record<string, unknown> | null);
  const ctx = rowContext(board, context);
  const jobPreset = (board.job as { preset_name?: string | null } | null)?.preset_name;
  return (
    <li
      className="flex items-center gap-3 border-t border-line px-3 py-2.5 [contain-intrinsic-size:auto_58px] [content-visibility:auto] has-[[aria-expanded=true]]:[content-visibility:visible] first:border-t-0"
      data-board={board.id}
    >
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2 text-[13px] text-fg">
          <span className="truncate">{board.name}</span>
          {board.time_only && <settingsPieces.Slot name="notBilledBadge" />}
          {board.job && <Tag title={jobPreset ? C.jobFrom(jobPreset) : C.jobFromPreset}>{C.job}</Tag>}
        </div>
        <div className="mt-0.5 truncate text-[12px] text-fg-3">
          {billingLine(board, ctx)}
          {ownLengths && ownLengthsText(board, context.settings)}
        </div>
      </div>
      {space && <settingsPieces.Slot name="teamPicker" board={board} workspace={space} />}
      {offersBilling(board, ctx.manageable) && (
        <Button size="sm" onClick={() => actions.editBillingLink(board)}>
          {board.link ? C.editBilling : C.billingButton}
        </Button>
      )}
      <RowMenu board={board} menu={() => rowMenu(board, ctx, ownLengths)} providerName={providerName} ownName={context.ownName} />
    </li>
  );
});
