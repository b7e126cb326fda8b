// The toast stack, top right, oldest at the top. It never covers a control one of its toasts names:
// with "Invite your teammates from Manage." shown, the stack moves down off the "Manage" button.
import { AnimatePresence, motion } from "framer-motion";
import { CircleAlert, CircleCheck, Info, X } from "lucide-react";
import { useLayoutEffect, useRef, useState } from "react";
import { namesControl, placeToastStack, toastHome, type Rect } from "../kit/index.ts";
import { useToastStore, type Toast } from "./store.ts";

/** How often a shown stack looks again for the controls it names (they may come and go). */
const recheckMs = 250;

const controls = "button, a[href], [role=button], [role=tab], [role=menuitem], [role=link]";

/** The controls on screen (outside the stack) that one of the messages names. */
function namedControls(messages: readonly string[], stack: Element): Rect[] {
  const found: Rect[] = [];
  for (const element of document.querySelectorAll(controls)) {
    if (stack.contains(element)) continue;
    const label = (element.getAttribute("aria-label") ?? element.textContent ?? "").trim();
    if (!label || !messages.some((m) => namesControl(m, label))) continue;
    const r = element.getBoundingClientRect();
    if (r.width > 0 && r.height > 0) found.push({ left: r.left, top: r.top, width: r.width, height: r.height });
  }
  return found;
}

const icons = {
  error: <CircleAlert size={16} aria-hidden className="shrink-0 text-[var(--vt-danger,#ef4444)]" />,
  success: <CircleCheck size={16} aria-hidden className="shrink-0 text-[var(--vt-flow,#2bc48a)]" />,
  info: <Info size={16} aria-hidden className="shrink-0 text-[var(--vt-focus,#8b83f0)]" />,
} as const;

function ToastRow({ toast }: { toast: Toast }) {
  const dismissToast = useToastStore((s) => s.dismissToast);
  return (
    <motion.div
      layout
      initial={{ opacity: 0, y: -6 }}
      animate={{ opacity: 1, y: 0 }}
      exit={{ opacity: 0 }}
      transition={{ duration: 0.16 }}
      role={toast.kind === "error" ? "alert" : "status"}
      className="pointer-events-auto flex items-start gap-2 rounded-lg border border-[var(--vt-border,#2a2a33)] bg-[var(--vt-surface-2,#1b1b22)] px-3 py-2 text-sm text-[var(--vt-text,#e8e8ee)] shadow-lg"
    >
      <span className="mt-0.5">{icons[toast.kind]}</span>
      <span className="min-w-0 flex-1 break-words">{toast.message}</span>
      {toast.action && (
        <button
          type="button"
          className="shrink-0 font-medium text-[var(--vt-focus,#8b83f0)] hover:underline"
          onClick={() => {
            // An action reports its own failure; a rejection must not go unhandled here.
            Promise.resolve()
              .then(() => toast.action?.run())
              .catch(() => {});
            dismissToast(toast.id);
          }}
        >
          {toast.action.label}
        </button>
      )}
      <button
        type="button"
        aria-label="Dismiss"
        className="shrink-0 text-[var(--vt-text-3,#8a8a99)] hover:text-[var(--vt-text,#e8e8ee)]"
        onClick={() => dismissToast(toast.id)}
      >
        <X size={14} aria-hidden />
      </button>
    </motion.div>
  );
}

export function Toasts() {
  const toasts = useToastStore((s) => s.toasts);
  const stack = useRef<HTMLDivElement>(null);
  const [top, setTop] = useState(toastHome.top);
  const messages = toasts.map((t) => t.message);
  const key = messages.join("\n");
  useLayoutEffect(() => {
    // With the last toast gone the stack stays where it stood: that toast fades out there, not over
    // the control it named; the next toasts are placed before they are drawn.
    if (messages.length === 0) return;
    const place = () => {
      const element = stack.current;
      if (!element) return;
      const size = { width: element.offsetWidth, height: element.offsetHeight };
      setTop(placeToastStack(size, { width: window.innerWidth, height: window.innerHeight }, namedControls(messages, element)));
    };
    place();
    const timer = setInterval(place, recheckMs);
    window.addEventListener("resize", place);
    return () => {
      clearInterval(timer);
      window.removeEventListener("resize", place);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return (
    <div
      ref={stack}
      data-toasts=""
      className="pointer-events-none fixed z-[100] flex flex-col gap-2 transition-[top] duration-150"
      style={{ top, right: toastHome.right, width: 360, maxWidth: `calc(100vw - ${2 * toastHome.right}px)` }}
    >
      <AnimatePresence initial={false}>
        {toasts.map((toast) => (
          <ToastRow key={toast.id} toast={toast} />
        ))}
      </AnimatePresence>
    </div>
  );
}
