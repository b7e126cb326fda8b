// Confirming the e-mail address: the me entry, the sign-in store and the cooldown of re-sent codes.
import { useCallback, useEffect, useState } from "react";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { featureErrorText } from "../../core/hub/errorText.ts";
import { getHub } from "../../core/hub/session.ts";
import type { User } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { codeTexts } from "./texts.ts";

/** Writes the user into the me entry and into the sign-in store. */
export function setMe(user: User): void {
  queryClient.setQueryData(queryKeys.me, user);
  if (useAuthStore.getState().token) useAuthStore.setState({ user });
}

export function markVerified(user: User): void {
  setMe(user);
  const was = useAuthStore.getState().mustVerify;
  useAuthStore.getState().setMustVerify(false);
  if (was) void queryClient.invalidateQueries();
}

export async function sendVerificationCode(email?: string | null): Promise<void> {
  try {
    await getHub().resendVerification();
    showToast("success", email ? codeTexts.sentTo(email) : codeTexts.sent);
  } catch (error) {
    showToast("error", featureErrorText(error));
    throw error;
  }
}

export type Cooldown = { secondsLeft: number; start: () => void };

export function useResendCooldown(seconds = 30): Cooldown {
  const [end, setEnd] = useState<number | null>(null);
  const [now, setNow] = useState(() => Date.now());
  const secondsLeft = end === null ? 0 : Math.max(0, Math.ceil((end - now) / 1000));
  useEffect(() => {
    if (secondsLeft <= 0) return;
    const timer = setInterval(() => setNow(Date.now()), 250);
    return () => clearInterval(timer);
  }, [secondsLeft]);
  const start = useCallback(() => {
    const at = Date.now();
    setNow(at);
    setEnd(at + seconds * 1000);
  }, [seconds]);
  return { secondsLeft, start };
}
