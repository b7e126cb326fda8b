// The mini timer window ("#mini"): the running session, break or nothing, with the controls that fit.
// It shows what the main window publishes and sends its actions back; it never writes a session.
import { motion } from "framer-motion";
import { useEffect, useState, type ReactNode } from "react";
import {
  closeMiniTimer,
  emitBus,
  inDesktopShell,
  miniToQuick,
  onAppEvent,
  onBus,
  onWindowFocus,
  showMainWindow,
  windowSeeThrough,
} from "../../core/bridge/index.ts";
import { startedShown } from "../../core/app/panelStart.ts";
import { providerColor } from "../../core/cache/records.ts";
import { Button, Chip, classNames, ColorDot, motionEnter } from "../../core/kit/index.ts";
import { BreakRing, breakLeft } from "../focus/BreakRing.tsx";
import { FocusRing } from "../focus/FocusRing.tsx";
import { allotmentText, clockTime, ringFontSize } from "../focus/model/rules.ts";
import { TimerRing } from "../focus/TimerRing.tsx";
import { SessionFold, sessionStateAt } from "../model/fold.ts";
import type { Break, Session } from "../../core/hub/sessionTypes.ts";
import { useFaceTime, useRhythmTick } from "../ticking.ts";
import { miniBlockLine, miniBoardLine, miniControls, readMiniState, type MiniDo, type MiniState } from "./model/mini.ts";
import { panelTexts as T } from "./texts.ts";
import { miniBus } from "./useMiniTimerBridge.ts";

const RING = 184;
const emptyState = SessionFold([], 0, 0);

function act(what: MiniDo, showsMain = false): void {
  if (what.do === "mini_to_quick") miniToQuick();
  else if (what.do === "show_main") showMainWindow();
  else {
    void emitBus(miniBus.action, what);
    if (showsMain) showMainWindow();
  }
}

// A floating card where the window is see-through; where it is not (no compositor), the card is the
// window: edge to edge and square, so no corner shows what was on the screen before. Either way it is
// as tall as the window: the lines at the top, the ring in the room between, "Open Vantle" at the foot.
function Card({ children }: { children: ReactNode }) {
  return (
    <div
      className={classNames(
        "flex min-h-full flex-col items-center gap-3 bg-bg px-4 py-4",
        windowSeeThrough ? "mx-auto w-[300px] rounded-2xl border border-line shadow-xl" : "w-full",
      )}
      data-testid="mini-card"
      onMouseDown={(e) => e.stopPropagation()}
    >
      {children}
    </div>
  );
}

/** The room the card has left, with the ring in its middle. */
function RingRoom({ children }: { children: ReactNode }) {
  return <div className="flex w-full flex-1 items-center justify-center">{children}</div>;
}

function SessionPart({ mini, session }: { mini: MiniState; session: Session }) {
  // The lines and controls change with the phase and its offers; the ring keeps its own time.
  const now = useRhythmTick(session);
  const state = sessionStateAt(session, now);
  const controls = miniControls({ state, session, chain: mini.chain, desktop: inDesktopShell, now });
  const blockLine = miniBlockLine(state);
  const current = state.current?.reason ?? null;
  return (
    <>
      <div className="flex w-full flex-col items-center gap-0.5 text-center">
        <p className="flex items-center gap-1.5 text-[12px] text-fg-3" data-testid="mini-board">
          <ColorDot color={providerColor(mini.provider)} />
          {miniBoardLine(session, allotmentText)}
        </p>
        <p className="line-clamp-2 text-[15px] font-semibold text-fg" data-testid="mini-task">
          {session.task_title}
        </p>
        {blockLine && <p className="text-[12px] text-fg-2">{blockLine}</p>}
      </div>
      <RingRoom>
        <FocusRing session={session} size={RING} compact />
      </RingRoom>
      {state.phase === "paused" && mini.reasons.length > 0 && (
        <div className="flex flex-wrap justify-center gap-1.5" data-testid="mini-reasons">
          {mini.reasons.map((reason) => (
            <Chip key={reason} active={current === reason} onClick={() => act({ do: "label", reason: current === reason ? null : reason })}>
              {reason}
            </Chip>
          ))}
        </div>
      )}
      <div className="flex flex-wrap items-center justify-center gap-2" data-testid="mini-controls">
        {controls.map((c) => (
          <Button key={c.label} size="sm" variant={c.primary ? "primary" : "secondary"} onClick={() => act(c.act, c.showsMain)}>
            {c.label}
          </Button>
        ))}
      </div>
    </>
  );
}

function BreakPart({ brk }: { brk: Break }) {
  const now = useFaceTime((t) => String(breakLeft(brk.until, t).over));
  const { over } = breakLeft(brk.until, now);
  return (
    <>
      <p className="text-[12px] tracking-[0.08em] text-fg-3 uppercase">{T.minuteBreak(brk.minutes)}</p>
      <p className="text-[15px] font-semibold text-fg">{over ? T.breaksOver : T.stepAway}</p>
      <RingRoom>
        <BreakRing
          until={brk.until}
          minutes={brk.minutes}
          size={RING}
          largest={200}
          caption={{ running: T.untilTime(clockTime(brk.until)), over: T.readyWhenYouAre }}
        />
      </RingRoom>
      <div className="flex flex-wrap items-center justify-center gap-2" data-testid="mini-controls">
        {brk.task_id && (
          <Button size="sm" variant="primary" onClick={() => act({ do: "next_block" })}>
            {T.nextBlockOn(brk.task_title ?? null)}
          </Button>
        )}
        <Button size="sm" variant="ghost" onClick={() => act({ do: "skip_break" })}>
          {over ? T.pickAnother : T.skipBreak}
        </Button>
      </div>
    </>
  );
}

function NothingPart() {
  return (
    <>
      <p className="text-[12px] tracking-[0.08em] text-fg-3 uppercase">{T.vantle}</p>
      <p className="text-[15px] font-semibold text-fg">{T.nothingRunning}</p>
      <RingRoom>
        <TimerRing state={emptyState} now={0} size={RING} dim>
          <span className="tnum font-semibold text-fg-3" style={{ fontSize: ringFontSize(58, RING, 200) }}>
            {T.zero}
          </span>
        </TimerRing>
      </RingRoom>
      <Button size="sm" variant="primary" onClick={() => act(inDesktopShell ? { do: "mini_to_quick" } : { do: "show_main" })}>
        {T.whatNext}
      </Button>
    </>
  );
}

export function MiniTimerWindow() {
  const [mini, setMini] = useState<MiniState | null>(null);
  // Its script loads when the mini timer is first shown: then it starts visible.
  const [focused, setFocused] = useState(!inDesktopShell || startedShown());
  const [entrance, setEntrance] = useState(0);

  useEffect(() => {
    const stops = [
      onBus(miniBus.state, (payload) => {
        const next = readMiniState(payload);
        if (next) setMini(next);
      }),
      onAppEvent("mini-shown", () => {
        void emitBus(miniBus.hello);
        setEntrance((n) => n + 1);
        setFocused(true);
      }),
      onWindowFocus(setFocused),
    ];
    void emitBus(miniBus.hello);
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !e.defaultPrevented) closeMiniTimer();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      for (const stop of stops) stop();
      window.removeEventListener("keydown", onKey);
    };
  }, []);

  if (!focused) return null;
  return (
    <div
      className={classNames("flex h-full w-full items-start justify-center", windowSeeThrough && "py-2")}
      data-testid="mini-window"
      onMouseDown={() => closeMiniTimer()}
    >
      <motion.div
        key={entrance}
        className={windowSeeThrough ? "h-full" : "h-full w-full"}
        initial={{ opacity: 0, y: windowSeeThrough ? -6 : 0, scale: windowSeeThrough ? 0.98 : 1 }}
        animate={{ opacity: 1, y: 0, scale: 1 }}
        transition={motionEnter}
      >
        <Card>
          {mini?.session ? <SessionPart mini={mini} session={mini.session} /> : mini?.brk ? <BreakPart brk={mini.brk} /> : <NothingPart />}
          <Button size="sm" variant="ghost" onClick={() => showMainWindow()}>
            {T.openVantle}
          </Button>
        </Card>
      </motion.div>
    </div>
  );
}
