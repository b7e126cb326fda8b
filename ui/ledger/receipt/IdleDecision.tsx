// The idle rows of a stopped session and, while it waits to be billed, the choice to remove or keep
// the idle time.
import { useState } from "react";
import type { Session } from "../../core/hub/records.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { Button } from "../../core/kit/index.ts";
import { showToast } from "../../core/toast/store.ts";
import { SessionFold, idleFloorMs } from "../../sessions/model/index.ts";
import { ledgerDeps } from "../deps.ts";
import { idleMinutes, needsIdleDecision } from "../model/billing.ts";
import { idleTexts } from "../texts.ts";

export type IdleDecisionProps = {
  session: Session;
  locked?: boolean;
  hint?: boolean;
  decided?: (session: Session) => void;
  /** The instant of the fold while the session has no end (tests pass one). */
  now?: number;
};

const minutes = (ms: number) => Math.max(1, Math.round(ms / 60_000));

export function IdleDecision({ session, locked = false, hint = false, decided, now }: IdleDecisionProps) {
  const [busy, setBusy] = useState(false);
  const at = session.ended_at ?? now ?? Date.now();
  const blocks = SessionFold(session.events, session.work_minutes, at, session.mode, session.rhythm).blocks.filter((b) => b.idle_ms >= idleFloorMs);
  const idle = (session.idle_seconds ?? 0) > 0;
  const decision = session.idle_decision ?? null;
  if (blocks.length === 0 && (!idle || (session.status !== "unbilled" && !decision))) return null;

  const decide = async (choice: "removed" | "kept") => {
    setBusy(true);
    try {
      const answer = await ledgerDeps().hub().updateSession(session.id, { idle_decision: choice });
      decided?.(answer);
      void ledgerDeps().qc.invalidateQueries({ queryKey: ["sessions"] });
    } catch (error) {
      showToast("error", errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const off = busy || locked;
  const decisionText = decision === "removed" ? idleTexts.removed(idleMinutes(session)) : idleTexts.kept;
  return (
    <div className="flex flex-col gap-1.5 text-[12.5px]" data-testid="idle-decision">
      {blocks.map((b) => (
        <p key={b.index} className="text-fg-2">
          {session.rhythm ? idleTexts.block(b.index) : ""}
          {idleTexts.idleFor(minutes(b.idle_ms), minutes(b.focus_ms + b.overtime_ms))}
        </p>
      ))}
      {idle && session.status === "unbilled" && !decision && (
        <div className="flex flex-wrap items-center gap-2">
          <Button size="sm" variant="secondary" disabled={off} onClick={() => void decide("removed")}>
            {idleTexts.remove}
          </Button>
          <Button size="sm" variant="ghost" disabled={off} onClick={() => void decide("kept")}>
            {idleTexts.keep}
          </Button>
          {hint && needsIdleDecision(session) && <span className="text-amber">{idleTexts.hint}</span>}
        </div>
      )}
      {idle && session.status === "unbilled" && decision && (
        <p className="flex flex-wrap items-center gap-2 text-fg-2">
          <span>{decisionText}</span>
          <button
            type="button"
            disabled={off}
            className="text-focus underline-offset-2 hover:underline disabled:opacity-40"
            onClick={() => void decide(decision === "removed" ? "kept" : "removed")}
          >
            {decision === "removed" ? idleTexts.keepInstead : idleTexts.removeInstead}
          </button>
        </p>
      )}
      {idle && session.status !== "unbilled" && decision && <p className="text-fg-2">{decisionText}</p>}
    </div>
  );
}
