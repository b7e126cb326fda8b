// The tray footer's timer buttons: the running task's controls, and the start button of a task that
// is not running. Enter presses the main one.
import { Play } from "lucide-react";
import { useEffect } from "react";
import type { Session } from "../../core/hub/records.ts";
import { Button } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { sendSessionEvent, stopTimer, useRhythmTick } from "../../sessions/index.ts";
import { formatClock, sessionStateAt } from "../../sessions/model/index.ts";
import { runningTray, sprintCardState } from "../model/index.ts";
import { isTyping, modalOpen } from "./keys.ts";
import { trayTexts } from "./texts.ts";

/** Enter presses a footer's main button: not while typing, on a button or link, or under a dialog or menu. */
function useEnterPresses(press: () => void) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Enter" || e.metaKey || e.ctrlKey || e.altKey || e.shiftKey || e.defaultPrevented) return;
      const t = e.target as HTMLElement | null;
      if (t && (isTyping(t) || t.closest("button,a"))) return;
      if (modalOpen() || useUiStore.getState().confirm) return;
      e.preventDefault();
      press();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });
}

const goToTimer = (onClose: () => void) => {
  useUiStore.getState().go("focus");
  onClose();
};

/** The running task's controls: Interruption or Resume, Stop and the timer with its clock; else one way to the timer. */
export function RunningControls({ session, onClose }: { session: Session; onClose: () => void }) {
  const now = useRhythmTick(session);
  const view = runningTray(sessionStateAt(session, now), formatClock);
  const main = () => {
    if (!view.live) goToTimer(onClose);
    else void sendSessionEvent(view.main === "interruption" ? "pause" : "resume");
  };
  useEnterPresses(main);
  if (!view.live) {
    return (
      <Button variant="ghost" onClick={() => goToTimer(onClose)}>
        {trayTexts.runningGoToTimer}
      </Button>
    );
  }
  return (
    <>
      {view.main === "interruption" ? (
        <Button variant="primary" onClick={main}>
          {trayTexts.interruption}
        </Button>
      ) : (
        <Button variant="coral" onClick={main}>
          {trayTexts.resume}
        </Button>
      )}
      <Button
        variant="secondary"
        onClick={() => {
          void stopTimer();
          onClose();
        }}
        title={trayTexts.stopTitle}
      >
        {trayTexts.stop}
      </Button>
      <Button variant="ghost" className="tnum" title={view.clockTitle} onClick={() => goToTimer(onClose)}>
        {view.clock}
      </Button>
    </>
  );
}

/** The start button of a task that is not running: back to or skip to the sprint card, else Start timer. */
export function StartControls({
  sprintMain,
  sprintState,
  otherRunning,
  starting,
  start,
}: {
  sprintMain: "skipTo" | "backTo" | "backToCurrent" | null;
  sprintState: ReturnType<typeof sprintCardState>;
  otherRunning: string | null;
  starting: boolean;
  start: () => Promise<void>;
}) {
  useEnterPresses(() => void start());
  if (sprintMain) {
    return (
      <Button
        variant="primary"
        loading={starting}
        icon={<Play size={14} />}
        title={sprintMain === "skipTo" ? trayTexts.skipToThisTitle : trayTexts.backToSprintHereTitle}
        onClick={() => void start()}
      >
        {sprintMain === "skipTo" ? trayTexts.skipToThis : trayTexts.backToSprintHere}
      </Button>
    );
  }
  return (
    <Button
      variant={otherRunning !== null || sprintState === "startPauses" ? "secondary" : "primary"}
      loading={starting}
      icon={<Play size={14} />}
      title={sprintState === "startPauses" ? trayTexts.startPausesTitle : otherRunning !== null ? trayTexts.alreadyRunning(otherRunning) : undefined}
      onClick={() => void start()}
    >
      {trayTexts.startTimer}
    </Button>
  );
}
