// A small menu: a button that opens a list of entries under it, or a list opened at a point; closed
// by a click outside, Escape or picking an entry.
import { Check } from "lucide-react";
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { classNames, useDismiss } from "../../core/kit/index.ts";
import { menuPlacement } from "../model/index.ts";

export type MenuEntry =
  | { kind?: "item"; label: ReactNode; onPick: () => void; checked?: boolean; disabled?: boolean; title?: string; danger?: boolean; hint?: string }
  | { kind: "separator" }
  | { kind: "heading"; label: ReactNode };

export function MenuList({ entries, onDone, label, width = 230 }: { entries: MenuEntry[]; onDone: () => void; label: string; width?: number }) {
  return (
    <div role="menu" aria-label={label} className="vt-menu rounded-lg border border-line bg-surface p-1 shadow-xl" style={{ width }} data-board-menu="">
      {entries.map((entry, i) => {
        if (entry.kind === "separator") return <div key={i} role="separator" className="my-1 h-px bg-line" />;
        if (entry.kind === "heading") {
          return (
            <div key={i} className="px-2 pb-0.5 pt-1.5 text-[11px] font-medium uppercase tracking-wide text-fg-3">
              {entry.label}
            </div>
          );
        }
        return (
          <button
            key={i}
            type="button"
            role={entry.checked === undefined ? "menuitem" : "menuitemcheckbox"}
            aria-checked={entry.checked}
            disabled={entry.disabled}
            title={entry.title}
            className={classNames(
              "flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-[13px] hover:bg-raised disabled:opacity-40",
              entry.danger ? "text-danger" : "text-fg",
            )}
            onClick={() => {
              onDone();
              entry.onPick();
            }}
          >
            <span className="min-w-0 flex-1 break-words">{entry.label}</span>
            {entry.hint ? <span className="text-[11.5px] text-fg-3">{entry.hint}</span> : null}
            {entry.checked ? <Check size={14} aria-hidden className="text-focus" /> : null}
          </button>
        );
      })}
    </div>
  );
}

/** A button with its menu under it. */
export function MenuButton({
  label,
  button,
  entries,
  width = 230,
  className,
  title,
  buttonLabel,
}: {
  label: string;
  button: ReactNode;
  entries: MenuEntry[];
  width?: number;
  className?: string;
  title?: string;
  buttonLabel?: string;
}) {
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState({ left: 0, top: 0 });
  useDismiss(open, () => setOpen(false), [anchor, panel]);
  useLayoutEffect(() => {
    if (!open || !anchor.current) return;
    const r = anchor.current.getBoundingClientRect();
    const height = panel.current?.offsetHeight ?? 200;
    setAt(
      menuPlacement(
        { x: Math.min(r.left, window.innerWidth - width - 8), y: r.bottom + 4 },
        { width, height },
        { width: window.innerWidth, height: window.innerHeight },
      ),
    );
  }, [open, width]);
  return (
    <>
      <button
        ref={anchor}
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={buttonLabel}
        title={title}
        className={className ?? "inline-flex h-8 items-center gap-1.5 rounded-md px-2.5 text-[13px] text-fg-2 hover:bg-raised hover:text-fg"}
        onClick={() => setOpen((o) => !o)}
      >
        {button}
      </button>
      {open
        ? createPortal(
            <div ref={panel} className="fixed z-50 max-h-[60vh] overflow-y-auto" style={at}>
              <MenuList entries={entries} onDone={() => setOpen(false)} label={label} width={width} />
            </div>,
            document.body,
          )
        : null}
    </>
  );
}

/** A menu opened at a point (a right-click), kept inside the window. */
export function PointMenu({
  x,
  y,
  entries,
  onClose,
  label,
  width = 230,
}: {
  x: number;
  y: number;
  entries: MenuEntry[];
  onClose: () => void;
  label: string;
  width?: number;
}) {
  const panel = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState({ left: x, top: y });
  useDismiss(true, () => onClose(), [panel]);
  useLayoutEffect(() => {
    const height = panel.current?.offsetHeight ?? 0;
    setAt(menuPlacement({ x, y }, { width, height }, { width: window.innerWidth, height: window.innerHeight }));
  }, [x, y, width, entries.length]);
  return createPortal(
    <div ref={panel} className="fixed z-50" style={at}>
      <MenuList entries={entries} onDone={onClose} label={label} width={width} />
    </div>,
    document.body,
  );
}
