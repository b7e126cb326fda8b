// The modal dialog: portal, blurred backdrop, Escape and backdrop click close it, focus moves in.
// Dialogs can sit on top of one another (a confirmation over a form): Escape answers only the
// one opened last.
import { AnimatePresence, motion } from "framer-motion";
import { X } from "lucide-react";
import { useEffect, useId, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { classNames } from "./classNames.ts";
import { motionEnter, riseIn } from "./motion.ts";

export type DialogProps = {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  description?: ReactNode;
  width?: number;
  accent?: string;
  children?: ReactNode;
  className?: string;
  // "alertdialog" for a dialog that asks the user to decide before going on.
  role?: "dialog" | "alertdialog";
  // What takes the focus on opening: the first field (a form), or the dialog itself (a long view that
  // should open at its top rather than scrolled to a field further down).
  initialFocus?: "field" | "dialog";
};

// The open dialogs, oldest first, and the one Escape listener they share while any is open.
type OpenDialog = { close: () => void };
const openDialogs: OpenDialog[] = [];

function onEscape(event: KeyboardEvent) {
  if (event.key !== "Escape") return;
  const top = openDialogs[openDialogs.length - 1];
  if (!top) return;
  event.stopPropagation();
  top.close();
}

function addOpenDialog(dialog: OpenDialog) {
  if (openDialogs.length === 0) window.addEventListener("keydown", onEscape, true);
  openDialogs.push(dialog);
}

function removeOpenDialog(dialog: OpenDialog) {
  const at = openDialogs.indexOf(dialog);
  if (at >= 0) openDialogs.splice(at, 1);
  if (openDialogs.length === 0) window.removeEventListener("keydown", onEscape, true);
}

export function Dialog({ open, onClose, title, description, width = 440, accent, children, className, role = "dialog", initialFocus = "field" }: DialogProps) {
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const descriptionId = useId();
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    if (!open) return;
    const self: OpenDialog = { close: () => close.current() };
    addOpenDialog(self);
    const node = panel.current;
    if (node && !node.contains(document.activeElement)) {
      const first = initialFocus === "field" ? node.querySelector<HTMLElement>("[autofocus], input, textarea, select") : null;
      (first ?? node).focus();
    }
    return () => removeOpenDialog(self);
  }, [open, initialFocus]);

  if (typeof document === "undefined") return null;
  return createPortal(
    <AnimatePresence>
      {open && (
        <motion.div
          key="backdrop"
          className="fixed inset-0 z-[80] flex items-center justify-center bg-black/45 p-6 backdrop-blur-sm"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={motionEnter}
          onMouseDown={(event) => {
            if (event.target === event.currentTarget) onClose();
          }}
        >
          <motion.div
            ref={panel}
            role={role}
            aria-modal="true"
            aria-labelledby={title ? titleId : undefined}
            aria-describedby={description ? descriptionId : undefined}
            tabIndex={-1}
            {...riseIn}
            transition={motionEnter}
            className={classNames(
              "relative flex max-h-[calc(100vh-48px)] w-full flex-col overflow-hidden rounded-2xl border border-line bg-surface shadow-2xl",
              className,
            )}
            style={{ maxWidth: width, boxShadow: accent ? `inset 0 3px 0 ${accent}` : undefined }}
          >
            <button
              type="button"
              aria-label="Close"
              onClick={onClose}
              className="absolute top-3 right-3 inline-flex h-7 w-7 items-center justify-center rounded-lg text-fg-3 hover:bg-raised hover:text-fg"
            >
              <X size={15} aria-hidden />
            </button>
            {(title || description) && (
              <div className="px-5 pt-5 pr-12">
                {title && (
                  <h2 id={titleId} className="text-[15px] font-semibold text-fg">
                    {title}
                  </h2>
                )}
                {description && (
                  <p id={descriptionId} className="mt-1 text-[12.5px] text-fg-2">
                    {description}
                  </p>
                )}
              </div>
            )}
            <div className="scroll min-h-0 flex-1 px-5 pt-4 pb-5">{children}</div>
          </motion.div>
        </motion.div>
      )}
    </AnimatePresence>,
    document.body,
  );
}
