// While the hub refuses work until the address is confirmed.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { getHub, signOutOfHub } from "../../core/hub/session.ts";
import { Button, Dialog } from "../../core/kit/index.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { VantleMark } from "./SignInScreen.tsx";
import { verifyTexts as t } from "./texts.ts";
import { markVerified, sendVerificationCode, useResendCooldown } from "./verify.ts";
import { VerifyCodeForm } from "./VerifyCodeForm.tsx";
import { useMe } from "../app/queries.ts";

export function VerifyEmailScreen() {
  const email = useAuthStore((s) => (typeof s.user?.email === "string" ? s.user.email : null));
  const cooldown = useResendCooldown();
  const shownAt = useRef(Date.now());
  const me = useQuery({ queryKey: queryKeys.me, queryFn: () => getHub().me(), refetchInterval: 15_000 });

  useEffect(() => {
    if (me.data?.email_verified_at && me.dataUpdatedAt >= shownAt.current) markVerified(me.data);
  }, [me.data, me.dataUpdatedAt]);

  return (
    <div className="relative flex h-full w-full items-center justify-center bg-bg">
      <div data-vantle-drag-region className="absolute inset-x-0 top-0 h-10" />
      <div className="flex w-full max-w-[360px] flex-col gap-5 px-6">
        <div className="flex flex-col items-center gap-2 text-center">
          <VantleMark />
          <h1 className="text-[18px] font-semibold text-fg">{t.title}</h1>
          <p className="text-[13px] text-fg-2">{t.body(email)}</p>
        </div>
        <div className="flex justify-center">
          <VerifyCodeForm cooldown={cooldown} />
        </div>
        <Button variant="ghost" className="self-center" onClick={() => signOutOfHub()}>
          {t.signOut}
        </Button>
      </div>
    </div>
  );
}

export function VerifyEmailBanner() {
  const me = useMe();
  const [open, setOpen] = useState(false);
  const cooldown = useResendCooldown();
  const user = me.data;
  if (!user || user.email_verified_at) return null;
  return (
    <div
      role="status"
      className="flex items-center gap-3 border-b border-line bg-[color-mix(in_srgb,var(--vt-amber)_10%,transparent)] px-4 py-2 text-[12.5px] text-fg"
    >
      <span className="min-w-0 flex-1 truncate">{t.banner(user.email)}</span>
      <Button size="sm" variant="secondary" onClick={() => setOpen(true)}>
        {t.enterCode}
      </Button>
      <Button
        size="sm"
        variant="ghost"
        disabled={cooldown.secondsLeft > 0}
        onClick={async () => {
          try {
            await sendVerificationCode(user.email);
            cooldown.start();
          } catch {
            // shown by the send
          }
        }}
      >
        {cooldown.secondsLeft > 0 ? t.sentCountdown(cooldown.secondsLeft) : t.resend}
      </Button>
      <Dialog open={open} onClose={() => setOpen(false)} title={t.title} description={t.dialogBody(user.email)} width={400}>
        <VerifyCodeForm cooldown={cooldown} onDone={() => setOpen(false)} />
      </Dialog>
    </div>
  );
}
