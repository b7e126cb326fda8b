// The banners above the main column: the unreachable hub and a ready update.
import { WifiOff } from "lucide-react";
import { useQueryClient } from "@tanstack/react-query";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { isHubUnreachable } from "../../core/hub/errors.ts";
import { Button } from "../../core/kit/index.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useMe } from "./queries.ts";

export function hubUnreachableText(hubUrl: string): string {
  return `Can't reach the hub at ${hubUrl}. Check it's running, then retry.`;
}

export function HubUnreachableBanner() {
  const me = useMe();
  const hubUrl = useAuthStore((s) => s.hubUrl);
  const qc = useQueryClient();
  if (!(me.error instanceof TypeError) && !isHubUnreachable(me.error)) return null;
  return (
    <div
      role="alert"
      className="flex items-center gap-3 border-b border-line bg-[color-mix(in_srgb,var(--vt-coral)_10%,transparent)] px-4 py-2 text-[12.5px] text-fg"
    >
      <WifiOff size={14} aria-hidden className="shrink-0 text-coral" />
      <span className="min-w-0 flex-1">{hubUnreachableText(hubUrl)}</span>
      <Button size="sm" onClick={() => void qc.refetchQueries({ queryKey: queryKeys.me })}>
        Retry
      </Button>
      <Button
        size="sm"
        variant="ghost"
        onClick={() => {
          const auth = useAuthStore.getState();
          auth.setRevealHub(true);
          auth.signOut();
        }}
      >
        Change hub
      </Button>
    </div>
  );
}

/** Shown while an update is ready to install. */
export { UpdateBanner } from "../updates/UpdateBanner.tsx";
