// The quick entry panel window ("#quick"): the quick box in panel form for a signed-in user, else the
// way to sign in. It calls the timer operations itself and tells the main window when it has acted.
import { useQueryClient } from "@tanstack/react-query";
import { motion } from "framer-motion";
import { useEffect, useRef, useState } from "react";
import { closeQuickPanel, emitAppEvent, inDesktopShell, onAppEvent, onWindowFocus, showMainWindow, windowSeeThrough } from "../../core/bridge/index.ts";
import { startedShown, takeEarlyEntry } from "../../core/app/panelStart.ts";
import { Button, classNames, motionEnter } from "../../core/kit/index.ts";
import { slotSet } from "../../core/links/index.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { reloadAuthFromStorage, reloadUiFromStorage } from "../../core/stores/storageSync.ts";
import { ConfirmDialog, Toasts, useToastStore } from "../../core/toast/index.ts";
import { activeSessionKey } from "../keys.ts";
import { setQuickBoxFocusLink } from "../start/commands.ts";
import { panelTexts as T } from "./texts.ts";

/**
 * Where the boards put their quick box (`box`): it says when it has acted, and closes the panel
 * through onClose. While empty the panel offers only "Open Vantle".
 */
export const quickPanelSlots = slotSet<{ box: { onActed: () => void; onClose: () => void } }>();

/** The box takes the focus this long after the panel was shown (the window manager may be slow). */
export const focusBoxAfterMs = [60, 200, 400] as const;

export function QuickWindow() {
  const qc = useQueryClient();
  const signedIn = useAuthStore((s) => s.token !== null && !s.mustVerify);
  const [shown, setShown] = useState(!inDesktopShell);
  const [entrance, setEntrance] = useState(0);
  const focusBox = useRef<(() => void) | null>(null);

  useEffect(() => {
    setQuickBoxFocusLink((focus) => {
      focusBox.current = focus;
      return () => {
        if (focusBox.current === focus) focusBox.current = null;
      };
    });
    let timers: ReturnType<typeof setTimeout>[] = [];
    const focusSoon = () => {
      for (const t of timers) clearTimeout(t);
      timers = focusBoxAfterMs.map((ms) => setTimeout(() => focusBox.current?.(), ms));
    };
    // Its script loads when the panel is first shown: then it shows at once, once the box's focus
    // link is in place (the box hands its focus over as it mounts).
    if (inDesktopShell && startedShown()) {
      setShown(true);
      focusSoon();
    }
    const stops = [
      onAppEvent("quick-shown", () => {
        void reloadAuthFromStorage();
        reloadUiFromStorage();
        void qc.invalidateQueries({ queryKey: activeSessionKey });
        setEntrance((n) => n + 1);
        setShown(true);
        focusSoon();
      }),
      onWindowFocus((focused) => {
        setShown(focused);
        if (focused) focusBox.current?.();
      }),
    ];
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented || useToastStore.getState().confirm) return;
      closeQuickPanel();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      for (const stop of stops) stop();
      for (const t of timers) clearTimeout(t);
      window.removeEventListener("keydown", onKey);
      setQuickBoxFocusLink(null);
    };
  }, [qc]);

  const boxFilled = quickPanelSlots.useFilled("box");
  const boxShown = signedIn && boxFilled;
  // What was typed before the panel's script arrived goes to the box as it mounts (its effects run
  // before these); without a box it has nowhere to go, and its stand-in field goes away all the same.
  useEffect(() => {
    if (shown || !boxShown) takeEarlyEntry();
  }, [shown, boxShown]);
  // The box closes the panel itself once a start went through (onClose); an added task keeps the
  // panel open with its notice. Either way the main window hears that something changed.
  const acted = () => void emitAppEvent("quick-acted");
  return (
    <>
      {shown && (
        <div className={classNames("flex h-full w-full items-start justify-center", windowSeeThrough && "py-3")} data-testid="quick-window">
          <motion.div
            key={entrance}
            // The box draws its own surface, as tall as the panel: its list takes the room below the
            // field. The panel's card is only for the way to sign in. Where the window cannot be
            // see-through (no compositor) that surface fills it, square.
            className={classNames(
              windowSeeThrough ? "w-[600px]" : "h-full w-full *:rounded-none *:border-0",
              boxShown && "h-full *:h-full",
              !boxShown && (windowSeeThrough ? "rounded-2xl border border-line bg-bg p-4 shadow-xl" : "bg-bg p-4"),
            )}
            initial={{ opacity: 0, y: windowSeeThrough ? -8 : 0, scale: windowSeeThrough ? 0.98 : 1 }}
            animate={{ opacity: 1, y: 0, scale: 1 }}
            transition={motionEnter}
          >
            {boxShown ? (
              <quickPanelSlots.Slot name="box" onActed={acted} onClose={() => closeQuickPanel()} />
            ) : (
              <div className="flex h-full flex-col items-center justify-center gap-3 py-6 text-center" data-testid="quick-signed-out">
                {!signedIn && <p className="text-[15px] font-semibold text-fg">{T.signInFirst}</p>}
                <Button variant="primary" onClick={() => showMainWindow()}>
                  {T.openVantle}
                </Button>
              </div>
            )}
          </motion.div>
        </div>
      )}
      <Toasts />
      <ConfirmDialog />
    </>
  );
}
