// The receipt stage: the stopped session's dimmed ring, the slot, and the paper that drops out of it
// holding one session's receipt or a run's.
import { motion } from "framer-motion";
import { useEffect, useRef, useState } from "react";
import type { Session } from "../../core/hub/records.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import { TimerRing, useSessionsStore, type ReceiptState } from "../../sessions/index.ts";
import { SessionFold, formatClock } from "../../sessions/model/index.ts";
import { receiptTexts as T } from "../texts.ts";
import { RunReceipt } from "./RunReceipt.tsx";
import { SessionReceipt, type LeaveKind } from "./SessionReceipt.tsx";

/** How long the paper takes to leave before the receipt is cleared. */
export const receiptLeaveMs = 380;

export type ReceiptCardProps = { receipt: ReceiptState; compact?: boolean; now?: number };

/** The lines of a receipt: its run when it has one, else the one session. */
export const receiptLines = (receipt: ReceiptState): Session[] => (receipt.run && receipt.run.length > 0 ? receipt.run : [receipt.session]);

/** The store's receipt with a record the hub answered in place of the session and run line it replaces. */
export function withChangedSession(receipt: ReceiptState, next: Session): ReceiptState {
  return {
    ...receipt,
    session: receipt.session.id === next.id ? next : receipt.session,
    run: receipt.run?.map((line) => (line.id === next.id ? next : line)),
  };
}

function DimRing({ session, centre, label, now }: { session: Session; centre: string; label: string; now?: number }) {
  const at = session.ended_at ?? now ?? Date.now();
  const state = SessionFold(session.events ?? [], session.work_minutes, at, session.mode, session.rhythm);
  return (
    <div aria-hidden>
      <TimerRing state={state} now={at} size={132} dim>
        <span className="tnum text-[22px] font-semibold text-fg">{centre}</span>
        <span className="text-[11px] text-fg-3">{label}</span>
      </TimerRing>
    </div>
  );
}

export function ReceiptCard({ receipt, compact = false, now }: ReceiptCardProps) {
  const [leaving, setLeaving] = useState<LeaveKind | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const clear = useRef<(() => void) | null>(null);
  // Leaving the screen while the paper is still on its way out clears the receipt at once: it was
  // answered, and must not come back the next time the Focus screen shows.
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
      clear.current?.();
    },
    [],
  );

  const lines = receiptLines(receipt);
  const worked = lines.reduce((sum, l) => sum + workedSeconds(l), 0);
  const session = receipt.session;

  const leave = (kind: LeaveKind) => {
    setLeaving(kind);
    clear.current = () => {
      clear.current = null;
      timer.current = null;
      const current = useSessionsStore.getState().receipt;
      if (current?.session?.id === session.id) useSessionsStore.getState().setReceipt(null);
    };
    timer.current = setTimeout(() => clear.current?.(), receiptLeaveMs);
  };
  const changed = (next: Session) => {
    const current = useSessionsStore.getState().receipt;
    if (current?.session) useSessionsStore.getState().setReceipt(withChangedSession(current, next));
  };

  return (
    <div className="flex flex-col items-center gap-0" data-testid="receipt-card">
      <DimRing session={session} centre={formatClock(worked * 1000)} label={session.kind === "travel" ? T.travel : T.worked} now={now} />
      <div className="relative mt-3 h-2 w-[min(100%,380px)] rounded-full bg-black/60 shadow-inner" aria-hidden />
      <div className="w-[min(100%,360px)] overflow-hidden">
        <motion.div
          initial={{ y: "-100%" }}
          animate={
            leaving
              ? { y: 40, opacity: 0, rotate: leaving === "discarded" ? -4 : 2, transition: { duration: 0.35 } }
              : { y: 0, transition: { type: "spring", stiffness: 120, damping: 20, mass: 1.1, delay: 0.15 } }
          }
          className="relative bg-surface px-4 pt-4 pb-6 text-fg shadow-xl"
          style={{
            backgroundImage: "radial-gradient(rgba(255,255,255,0.035) 1px, transparent 1px)",
            backgroundSize: "6px 6px",
            clipPath:
              "polygon(0 0, 100% 0, 100% calc(100% - 6px), 95% 100%, 90% calc(100% - 6px), 85% 100%, 80% calc(100% - 6px), 75% 100%, 70% calc(100% - 6px), 65% 100%, 60% calc(100% - 6px), 55% 100%, 50% calc(100% - 6px), 45% 100%, 40% calc(100% - 6px), 35% 100%, 30% calc(100% - 6px), 25% 100%, 20% calc(100% - 6px), 15% 100%, 10% calc(100% - 6px), 5% 100%, 0 calc(100% - 6px))",
          }}
        >
          {lines.length >= 2 ? (
            <RunReceipt lines={lines} pending={receipt.pending} compact={compact} leave={leave} changed={changed} now={now} />
          ) : (
            <SessionReceipt session={lines[0]} pending={receipt.pending} compact={compact} leave={leave} changed={changed} now={now} />
          )}
        </motion.div>
      </div>
    </div>
  );
}

/** The timer's receipt, for the Focus screen to show when no session runs or is held. */
export function ReceiptStage({ compact = false }: { compact?: boolean }) {
  const receipt = useSessionsStore((s) => s.receipt);
  if (!receipt?.session) return null;
  return <ReceiptCard key={receipt.session.id} receipt={receipt} compact={compact} />;
}
