// What the About section says about updates, from the flow's phase.
import type { UpdaterStatus } from "../store.ts";
import { updateTexts as t } from "../texts.ts";

export interface AboutLine {
  text: string;
  danger: boolean;
  /** "restart" in phase ready, else "check". */
  action: "restart" | "check";
  busy: boolean;
}

/** `updates`: this build updates itself (it has an update feed); one without says so and checks nothing. */
export function aboutLine(inShell: boolean, status: Pick<UpdaterStatus, "phase" | "version" | "error">, updates = true): AboutLine {
  const base = { danger: false, action: "check" as const, busy: false };
  if (!inShell) return { ...base, text: t.outsideShell };
  if (!updates) return { ...base, text: t.noFeed };
  switch (status.phase) {
    case "checking":
      return { ...base, text: t.checking, busy: true };
    case "current":
      return { ...base, text: t.current };
    case "downloading":
      return { ...base, text: t.downloading(status.version ?? ""), busy: true };
    case "ready":
      return { ...base, text: t.ready, action: "restart" };
    case "error":
      return { ...base, text: t.error(status.error ?? t.somethingWrong), danger: true };
    case "idle":
      return { ...base, text: t.idle };
  }
}

/** The download's share done, 0 to 1, or null while its size is unknown. */
export function progressShare(progress: UpdaterStatus["progress"]): number | null {
  if (!progress || progress.total === null || progress.total <= 0) return null;
  return Math.min(1, Math.max(0, progress.received / progress.total));
}
