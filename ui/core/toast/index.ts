// The toast channel and the confirmation dialog.
export {
  ask,
  askYesNo,
  resetToasts,
  showToast,
  toastLifetime,
  toastLifetimeMs,
  useToastStore,
  type ConfirmRequest,
  type Toast,
  type ToastAction,
  type ToastKind,
} from "./store.ts";
export { Toasts } from "./Toasts.tsx";
export { ConfirmDialog } from "./ConfirmDialog.tsx";
