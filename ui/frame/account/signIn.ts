// Finishing a sign-in, registration or reset: the answer becomes the signed-in account.
import { queryClient } from "../../core/cache/queryClient.ts";
import type { AuthAnswer } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { applyTheme, readThemeSetting } from "../../core/theme/theme.ts";

export function completeSignIn(hubUrl: string, answer: AuthAnswer): void {
  queryClient.clear();
  applyTheme(readThemeSetting(answer.user?.settings?.theme));
  const auth = useAuthStore.getState();
  auth.setRevealHub(false);
  auth.signIn(hubUrl, answer.token, answer.user);
}
