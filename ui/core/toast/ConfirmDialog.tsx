// The one app-wide confirmation dialog: shows the open `ConfirmRequest` and settles it.
import { TriangleAlert } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Button } from "../kit/Button.tsx";
import { Dialog } from "../kit/Dialog.tsx";
import type { ConfirmRequest } from "./store.ts";
import { useToastStore } from "./store.ts";

export function ConfirmDialog() {
  const request = useToastStore((s) => s.confirm);
  const ask = useToastStore((s) => s.ask);
  const [busy, setBusy] = useState(false);
  const confirmRef = useRef<HTMLButtonElement>(null);
  // The last request stays on show while the dialog fades out.
  const shown = useRef<ConfirmRequest | null>(null);
  if (request) shown.current = request;
  const view = request ?? shown.current;

  // A new request starts idle, with the confirm button focused.
  useEffect(() => {
    setBusy(false);
    if (request) confirmRef.current?.focus();
  }, [request]);

  // Cancel, Escape, the backdrop and the close button all land here.
  const cancel = () => {
    if (!request || busy) return;
    request.onCancel?.();
    ask(null);
  };

  // Runs a choice, then closes whether it succeeded or failed (unless another request took over).
  const settle = async (run: () => void | Promise<void>) => {
    if (!request || busy) return;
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
    <Dialog
      open={request !== null}
      onClose={cancel}
      role="alertdialog"
      width={400}
      title={view?.title}
      description={view?.body ? <span className="whitespace-pre-line">{view.body}</span> : undefined}
    >
      {view && (
        <div className="flex justify-end gap-2">
          <Button variant="ghost" disabled={busy} onClick={cancel}>
            Cancel
          </Button>
          {view.other && (
            <Button variant="secondary" disabled={busy} onClick={() => request?.other && void settle(request.other.onPick)}>
              {view.other.label}
            </Button>
          )}
          <Button
            ref={confirmRef}
            variant={view.danger ? "danger" : "primary"}
            loading={busy}
            icon={view.danger ? <TriangleAlert size={14} aria-hidden /> : undefined}
            onClick={() => request && void settle(request.onConfirm)}
          >
            {view.confirmLabel}
          </Button>
        </div>
      )}
    </Dialog>
  );
}
