// The Ledger's actions on one session, shared by both tabs: take it out of billing, convert it to
// money, and discard it; each with its toast, and Undo where the change can be undone.
import type { QueryClient } from "@tanstack/react-query";
import { errorText } from "../core/hub/errorText.ts";
import type { Session } from "../core/hub/records.ts";
import { workedSeconds } from "../core/model/worked.ts";
import { ask, showToast } from "../core/toast/store.ts";
import { formatDuration } from "../sessions/model/index.ts";
import { ledgerDeps } from "./deps.ts";
import { moveSessions } from "./move.ts";
import { ledgerTexts as L } from "./texts.ts";

/** "Don’t bill this": moves the session to Tracked at once, with Undo. */
export async function dontBill(qc: QueryClient, session: Session): Promise<void> {
  const title = session.task_title;
  const answered = await moveSessions(qc, { sessions: [session], to: "tracked", show: [session], failure: L.cantTakeOut(title) });
  if (!answered) return;
  showToast("info", L.nowTimeOnly(title), {
    label: L.undo,
    run: () =>
      void moveSessions(qc, {
        sessions: answered,
        to: "unbilled",
        show: [session],
        label: L.movingBack,
        failure: L.cantMoveBack(title),
        remember: false,
      }),
  });
}

/** "Convert to money": moves one entry to Billing when the hub answers, with Undo. */
export async function convertOne(qc: QueryClient, session: Session): Promise<void> {
  const title = session.task_title;
  const answered = await moveSessions(qc, { sessions: [session], to: "unbilled", failure: L.cantConvert(title) });
  if (!answered) return;
  const linked = answered.every((s) => !!s.billing);
  showToast("info", L.nowUnderBilling(title, linked), {
    label: L.undo,
    run: () => void moveSessions(qc, { sessions: answered, to: "tracked", show: answered, label: L.movingBack, failure: L.cantMoveBack(title) }),
  });
}

/** Asks, then discards the session; `done` runs after the hub has it. */
export function discardEntry(qc: QueryClient, session: Session, done?: () => void): void {
  ask({
    title: L.discardTitle,
    body: L.discardBody(formatDuration(workedSeconds(session)), session.task_title),
    confirmLabel: L.discard,
    danger: true,
    onConfirm: async () => {
      try {
        await ledgerDeps().hub().discardSession(session.id);
        done?.();
      } catch (error) {
        showToast("error", errorText(error));
      }
      void qc.invalidateQueries({ queryKey: ["sessions", "unbilled"] });
      void qc.invalidateQueries({ queryKey: ["sessions", "tracked"] });
    },
  });
}
