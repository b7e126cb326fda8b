// The one app-wide confirmation dialog: shows the open `ConfirmRequest` and settles it.
import { TriangleAlert } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useToastStore } from "./store.ts";

const buttonBase = "inline-flex items-center gap-1.5 rounded-md px-3 py-1.5 text-sm font-medium disabled:opacity-50";
const variants = {
  ghost: "text-[var(--vt-text-2,#b8b8c6)] hover:bg-white/5",
  secondary: "border border-[var(--vt-border,#2a2a33)] text-[var(--vt-text,#e8e8ee)] hover:bg-white/5",
  primary: "bg-[var(--vt-focus,#8b83f0)] text-white hover:brightness-110",
  danger: "bg-[var(--vt-danger,#ef4444)] text-white hover:brightness-110",
} as const;

export function ConfirmDialog() {
  const request = useToastStore((s) => s.confirm);
  const ask = useToastStore((s) => s.ask);
  const [busy, setBusy] = useState(false);
  const confirmRef = useRef<HTMLButtonElement>(null);

  // A new request starts idle, with the confirm button focused.
  useEffect(() => {
    setBusy(false);
    if (request) confirmRef.current?.focus();
  }, [request]);

  const cancel = () => {
    if (!request || busy) return;
    request.onCancel?.();
    ask(null);
  };

  useEffect(() => {
    if (!request) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        cancel();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  if (!request) return null;

  // Runs a choice, then closes whether it succeeded or failed (unless another request took over).
  const settle = async (run: () => void | Promise<void>) => {
    setBusy(true);
    try {
      await run();
    } catch {
      // The choice reports its own failure.
    } finally {
      if (useToastStore.getState().confirm === request) ask(null);
      setBusy(false);
    }
  };

  return (
    <div
      className="fixed inset-0 z-[90] flex items-center justify-center bg-black/50"
      data-testid="confirm-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) cancel();
      }}
    >
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="confirm-title"
        aria-describedby="confirm-body"
        className="rounded-xl border border-[var(--vt-border,#2a2a33)] bg-[var(--vt-surface,#15151b)] p-5 text-[var(--vt-text,#e8e8ee)] shadow-2xl"
        style={{ width: 400, maxWidth: "calc(100vw - 32px)" }}
      >
        <h2 id="confirm-title" className="text-base font-semibold">
          {request.title}
        </h2>
        <p id="confirm-body" className="mt-2 whitespace-pre-line text-sm text-[var(--vt-text-2,#b8b8c6)]">
          {request.body}
        </p>
        <div className="mt-5 flex justify-end gap-2">
          <button type="button" className={`${buttonBase} ${variants.ghost}`} disabled={busy} onClick={cancel}>
            Cancel
          </button>
          {request.other && (
            <button
              type="button"
              className={`${buttonBase} ${variants.secondary}`}
              disabled={busy}
              onClick={() => void settle(request.other!.onPick)}
            >
              {request.other.label}
            </button>
          )}
          <button
            ref={confirmRef}
            type="button"
            aria-busy={busy}
            className={`${buttonBase} ${request.danger ? variants.danger : variants.primary}`}
            onClick={() => {
              if (!busy) void settle(request.onConfirm);
            }}
          >
            {busy ? (
              <span role="progressbar" aria-label="Working" className="h-3.5 w-3.5 animate-spin rounded-full border-2 border-white/40 border-t-white" />
            ) : (
              request.danger && <TriangleAlert size={14} aria-hidden />
            )}
            {request.confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
