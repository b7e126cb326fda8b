// Changing the hub from the account section. The old hub's session ends first: its token is revoked
// there and deleted from the credential store, so it can never quietly sign this device back in.
import { signOutOfHub } from "../../core/hub/session.ts";
import { normalizeHubUrl } from "../../core/stores/account.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { accountTexts } from "./accountTexts.ts";

export function canSwitchHub(typed: string, current: string): boolean {
  const next = normalizeHubUrl(typed);
  return next !== "" && next !== normalizeHubUrl(current);
}

export function switchHub(typed: string): void {
  const next = normalizeHubUrl(typed);
  const auth = useAuthStore.getState();
  if (!canSwitchHub(typed, auth.hubUrl)) return;
  // Revokes the token at the old hub and deletes it locally; afterwards the store is signed out.
  signOutOfHub();
  useAuthStore.getState().signOut();
  useAuthStore.getState().setHub(next);
  showToast("info", accountTexts.hubChanged);
}
