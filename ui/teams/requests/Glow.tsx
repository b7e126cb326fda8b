// A teammate's presence glow beside their name: full with a halo while on, faded while paused, grey
// on a break or idle.
import { usePresence } from "../../core/spaces/hooks.ts";
import { memberActivity, type Activity } from "../people/presence.ts";
import { useNow } from "../../sessions/index.ts";

export function useActivities(workspaceId: number | null): Record<number, Activity> {
  const rows = usePresence(workspaceId).data ?? [];
  const now = useNow();
  return Object.fromEntries(rows.map((r) => [r.user_id, memberActivity(r, now)]));
}

export function Glow({ colour, activity }: { colour: string; activity: Activity | undefined }) {
  const on = activity === "on";
  const style =
    activity === "on" || activity === "paused"
      ? { background: colour, opacity: on ? 1 : 0.45, boxShadow: on ? `0 0 6px ${colour}` : undefined }
      : { background: "var(--vt-text-3)" };
  return <span aria-hidden className="inline-block h-2 w-2 shrink-0 rounded-full" style={style} data-glow={activity ?? "idle"} />;
}
