// The Focus route: exactly one of the running session, the held run, the receipt, the standalone
// break, a dimmed loading ring or the start view; the quick box, request banners and start prompts
// sit above it. It keeps no timer state of its own: every figure folds the cached session at now.
import { motion, useReducedMotion } from "framer-motion";
import { useEffect, useRef } from "react";
import { motionEnter } from "../../core/kit/index.ts";
import { useActiveSession, useHeldSession, useSessionBreak } from "../activeSession.ts";
import { SessionFold } from "../model/fold.ts";
import type { Session } from "../../core/hub/sessionTypes.ts";
import { BreakView } from "./BreakView.tsx";
import { HeldView } from "./HeldView.tsx";
import { focusSlots } from "./links.ts";
import { focusMode, quickBoxQuiet, type FocusMode } from "./model/rules.ts";
import { SessionView } from "./SessionView.tsx";
import { useSessionsStore } from "../store.ts";
import { StartView } from "./StartView.tsx";
import { TimerRing } from "./TimerRing.tsx";

const emptyState = SessionFold([], 0, 0);

// An empty ring: nothing on it moves, so it is drawn once.
function LoadingRing({ compact }: { compact: boolean }) {
  return (
    <div className="flex h-full items-center justify-center" data-testid="focus-loading" aria-busy>
      <TimerRing state={emptyState} now={0} size={compact ? 200 : 280} dim />
    </div>
  );
}

/** Which view shows, and the key its motion follows. */
export function useFocusMode(): { mode: FocusMode; session: Session | null; held: Session | null } {
  const active = useActiveSession();
  const held = useHeldSession();
  const pause = useSessionBreak();
  const receipt = useSessionsStore((s) => s.receipt);
  const session = active.data ?? null;
  const mode = focusMode({
    running: !!session,
    held: !!held,
    receipt: !!receipt?.session,
    standaloneBreak: !!pause,
    loading: active.isPending,
  });
  return { mode, session, held };
}

export function FocusScreen({ compact = false }: { compact?: boolean }) {
  const { mode, session, held } = useFocusMode();
  const pause = useSessionBreak();
  const receipt = useSessionsStore((s) => s.receipt);
  const steppedTo = useSessionsStore((s) => s.steppedTo);
  const reduced = useReducedMotion();
  const { Slot, useFilled } = focusSlots;
  const above = [useFilled("quickBox"), useFilled("requestBanners"), useFilled("startPrompts")].some(Boolean);

  // A receipt belongs to the session that stopped: a different one running now clears it.
  useEffect(() => {
    if (session && receipt?.session && receipt.session.id !== session.id) useSessionsStore.getState().setReceipt(null);
  }, [session, receipt]);

  const key = mode === "timer" ? `timer:${session?.id}` : mode === "held" ? `held:${held?.id}` : mode;
  const slide = mode === "timer" && steppedTo !== null && session?.id === steppedTo && !reduced;
  const variants = slide ? { initial: { opacity: 0, x: 48 }, animate: { opacity: 1, x: 0 } } : { initial: { opacity: 0 }, animate: { opacity: 1 } };
  // The view the screen opens on shows as it is; each later one fades (or slides) in.
  const opened = useRef(false);
  useEffect(() => {
    opened.current = true;
  }, []);

  return (
    <div className="flex h-full w-full flex-col" data-testid="focus-screen" data-mode={mode} data-compact={compact || undefined}>
      {above && (
        <div className="flex shrink-0 flex-col gap-2 px-4 pt-3">
          <Slot name="quickBox" compact={compact} quiet={quickBoxQuiet(mode)} />
          <Slot name="requestBanners" compact={compact} />
          <Slot name="startPrompts" />
        </div>
      )}
      <div className="relative min-h-0 flex-1">
        {/* A new view fades (or slides) in and the one before goes at once: waiting for it to fade out
            first could leave the screen on a view the state had left (the start view over a running
            session) when the mode turned twice within the fade. */}
        <motion.div
          key={key}
          data-view={key}
          className="absolute inset-0"
          initial={opened.current ? variants.initial : false}
          animate={{ ...variants.animate, transition: motionEnter }}
        >
          {mode === "timer" && session && <SessionView session={session} compact={compact} />}
          {mode === "held" && held && <HeldView session={held} />}
          {mode === "receipt" && (
            // The receipt keeps its own height and the stage scrolls: its buttons at the foot of the
            // paper are reachable however short the window.
            <div className={`flex h-full items-start justify-center overflow-y-auto ${compact ? "p-3" : "p-6"}`} data-testid="receipt-stage">
              <Slot name="receiptStage" compact={compact} />
            </div>
          )}
          {mode === "break" && pause && <BreakView pause={pause} compact={compact} />}
          {mode === "loading" && <LoadingRing compact={compact} />}
          {mode === "idle" && <StartView compact={compact} />}
        </motion.div>
      </div>
    </div>
  );
}
