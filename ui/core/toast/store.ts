// The app-wide message surfaces of one window: the toast list and the open confirmation request.
// Not persisted. The UI store re-exports `toasts`, `confirm`, `toast`, `dismissToast` and `ask` from
// here, so screens may use either; this store is the one that holds them.
import { create } from "zustand";

export type ToastKind = "error" | "success" | "info";
export type ToastAction = { label: string; run: () => void | Promise<void> };
export type Toast = { id: number; kind: ToastKind; message: string; action?: ToastAction };

export type ConfirmRequest = {
  title: string;
  body: string;
  confirmLabel: string;
  danger?: boolean;
  onConfirm: () => void | Promise<void>;
  onCancel?: () => void;
  other?: { label: string; onPick: () => void | Promise<void> };
};

/** How long a toast stays: longest with an action, then errors, then the rest. */
export const toastLifetimeMs = { action: 10000, error: 6000, other: 3500 } as const;

export function toastLifetime(toast: Pick<Toast, "kind" | "action">): number {
  if (toast.action) return toastLifetimeMs.action;
  return toast.kind === "error" ? toastLifetimeMs.error : toastLifetimeMs.other;
}

type ToastState = {
  toasts: Toast[];
  confirm: ConfirmRequest | null;
  /** Shows a toast; an older toast with the same message gives way to it. Returns its id. */
  toast: (kind: ToastKind, message: string, action?: ToastAction) => number;
  dismissToast: (id: number) => void;
  /** Opens the confirmation dialog with a request, or closes it with null. */
  ask: (request: ConfirmRequest | null) => void;
};

let nextId = 1;
let expire = true;

export const useToastStore = create<ToastState>()((set, get) => ({
  toasts: [],
  confirm: null,
  toast: (kind, message, action) => {
    const id = nextId++;
    const entry: Toast = action ? { id, kind, message, action } : { id, kind, message };
    set((s) => ({ toasts: [...s.toasts.filter((t) => t.message !== message), entry] }));
    if (expire) setTimeout(() => get().dismissToast(id), toastLifetime(entry));
    return id;
  },
  dismissToast: (id) => set((s) => (s.toasts.some((t) => t.id === id) ? { toasts: s.toasts.filter((t) => t.id !== id) } : s)),
  ask: (confirm) => set({ confirm }),
}));

export function showToast(kind: ToastKind, message: string, action?: ToastAction): number {
  return useToastStore.getState().toast(kind, message, action);
}

export function ask(request: ConfirmRequest | null): void {
  useToastStore.getState().ask(request);
}

/** Asks and answers true when confirmed, false when cancelled. */
export function askYesNo(request: Omit<ConfirmRequest, "onConfirm" | "onCancel">): Promise<boolean> {
  return new Promise((resolve) => ask({ ...request, onConfirm: () => resolve(true), onCancel: () => resolve(false) }));
}

/**
 * Tests that read which toasts a story showed keep them until dismissed: on a loaded machine a story
 * can run longer than a toast lives. Switched back on by `resetToasts`.
 */
export function keepToastsUntilDismissed(): void {
  expire = false;
}

/** Empties both surfaces, restarts the ids and lets toasts expire again (tests). */
export function resetToasts(): void {
  nextId = 1;
  expire = true;
  useToastStore.setState({ toasts: [], confirm: null });
}
