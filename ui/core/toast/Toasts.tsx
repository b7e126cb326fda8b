// The toast stack, top right, oldest at the top.
import { AnimatePresence, motion } from "framer-motion";
import { CircleAlert, CircleCheck, Info, X } from "lucide-react";
import { useToastStore, type Toast } from "./store.ts";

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
  return (
    <div
      className="pointer-events-none fixed z-[100] flex flex-col gap-2"
      style={{ top: 56, right: 16, width: 360, maxWidth: "calc(100vw - 32px)" }}
    >
      <AnimatePresence initial={false}>
        {toasts.map((toast) => (
          <ToastRow key={toast.id} toast={toast} />
        ))}
      </AnimatePresence>
    </div>
  );
}
