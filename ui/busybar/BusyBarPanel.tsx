// The header's BUSY Bar button: how the bar stands (showing the timer, or handed back and for how
// long) and a menu to hand it back for a while or have it show the timer again.
import { RectangleHorizontal, Settings2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { classNames, Switch, useDismiss } from "../core/kit/index.ts";
import { openSettingsSection, useUiStore } from "../core/stores/uiStore.ts";
import type { BusyBarSettings } from "../core/stores/index.ts";
import { useActiveSession } from "../sessions/index.ts";
import { barLinks } from "./links.ts";
import { handBackMinutesLeft, handBackStatus, readBarPause, type BarPause } from "./model/index.ts";
import { panelTexts as T } from "./texts.ts";

/** How often the button's minutes are read again while a timed hand-back runs. */
export const PANEL_REFRESH_MS = 20_000;
export const handBackMinutes = [15, 30, 60] as const;

/** What the button shows next to its icon and in its tooltip, at one instant. */
export function panelLook(pause: unknown, now: number): { handedBack: boolean; mark: string | null; tooltip: string; status: string } {
  const status = handBackStatus(pause, now);
  const p = readBarPause(pause);
  if (status === null || p === null) return { handedBack: false, mark: null, tooltip: T.tooltipShowing, status: T.showing };
  const mark = "until" in p ? `${handBackMinutesLeft(p.until, now)}${T.minutesMark}` : T.off;
  return { handedBack: true, mark, tooltip: T.tooltipPrefix + status.toLowerCase(), status: status + T.handedBackTail };
}

/**
 * The time the button reads: taken afresh whenever the pause changes (so a hand-back counts from the
 * moment it was chosen) and every 20 s while `on`.
 */
function useTicking(on: boolean, pause: unknown): number {
  const [now, setNow] = useState(() => barLinks().now());
  const pauseKey = JSON.stringify(pause ?? null);
  const [readFor, setReadFor] = useState(pauseKey);
  if (readFor !== pauseKey) {
    // Before this render is drawn, so the old reading never shows against the new pause.
    setReadFor(pauseKey);
    setNow(barLinks().now());
  }
  useEffect(() => {
    setNow(barLinks().now());
    if (!on) return;
    const timer = setInterval(() => setNow(barLinks().now()), PANEL_REFRESH_MS);
    return () => clearInterval(timer);
  }, [on]);
  return now;
}

const itemClass = "flex w-full items-center gap-2 rounded-lg px-2.5 py-1.5 text-left text-[12.5px] text-fg hover:bg-raised focus-visible:bg-raised";

export function BusyBarPanel() {
  const bar = useUiStore((s) => s.busyBar);
  if (!bar.enabled) return null;
  return <PanelButton bar={bar} />;
}

function PanelButton({ bar }: { bar: BusyBarSettings }) {
  const [open, setOpen] = useState(false);
  const timed = (() => {
    const p = readBarPause(bar.pause);
    return p !== null && "until" in p;
  })();
  const now = useTicking(timed || open, bar.pause);
  const look = panelLook(bar.pause, now);
  const session = useActiveSession().data;
  const running = !!session && session.status === "running";
  const box = useRef<HTMLDivElement>(null);

  useDismiss(open, () => setOpen(false), [box]);

  const choose = (pause: BarPause | null) => {
    useUiStore.getState().setBusyBar({ pause });
    setOpen(false);
  };
  const forMinutes = (minutes: number) => choose({ until: barLinks().now() + minutes * 60_000 });

  return (
    <div ref={box} className="relative">
      <button
        type="button"
        title={look.tooltip}
        aria-label={look.tooltip}
        aria-haspopup="menu"
        aria-expanded={open}
        data-testid="busy-bar-button"
        onClick={() => setOpen((o) => !o)}
        className={classNames(
          "inline-flex h-7 items-center gap-1 rounded-lg border px-2 text-[12px] text-fg-2 transition-colors hover:bg-raised hover:text-fg touch:h-10",
          look.handedBack ? "border-dashed border-line-strong" : "border-line",
        )}
      >
        <RectangleHorizontal size={15} aria-hidden style={{ opacity: look.handedBack ? 0.6 : 1 }} />
        {look.mark && <span className="tnum">{look.mark}</span>}
      </button>
      {open && (
        <div
          role="menu"
          aria-label={T.heading}
          className="absolute top-full right-0 z-40 mt-1.5 flex w-[248px] flex-col rounded-xl border border-line bg-surface p-1.5 shadow-xl"
        >
          <div className="px-2.5 pt-1.5 pb-2">
            <div className="text-[13px] font-medium text-fg">{T.heading}</div>
            <div className="mt-0.5 text-[12px] text-fg-3">{look.status}</div>
          </div>
          {look.handedBack ? (
            <button type="button" role="menuitem" className={itemClass} onClick={() => choose(null)}>
              {T.showAgain}
            </button>
          ) : (
            <div role="group" aria-label={T.handBack}>
              <div className="px-2.5 pt-1 pb-1 text-[11px] font-medium tracking-[0.08em] text-fg-3 uppercase">{T.handBack}</div>
              {handBackMinutes.map((minutes) => (
                <button key={minutes} type="button" role="menuitem" className={itemClass} onClick={() => forMinutes(minutes)}>
                  {T.forMinutes(minutes)}
                </button>
              ))}
              {running && (
                <button type="button" role="menuitem" className={itemClass} onClick={() => choose({ untilStop: true })}>
                  {T.untilStops}
                </button>
              )}
              <button type="button" role="menuitem" className={itemClass} onClick={() => choose({ held: true })}>
                {T.untilOn}
              </button>
            </div>
          )}
          <div className="my-1 h-px bg-line" role="separator" />
          <div className="flex items-center justify-between gap-2 px-2.5 py-1.5 text-[12.5px] text-fg">
            <span>{T.back}</span>
            <Switch checked={bar.back} label={T.backSwitch} onChange={(back) => useUiStore.getState().setBusyBar({ back })} />
          </div>
          <button
            type="button"
            role="menuitem"
            className={itemClass}
            onClick={() => {
              setOpen(false);
              openSettingsSection("integrations");
            }}
          >
            <Settings2 size={14} aria-hidden className="text-fg-3" />
            {T.settings}
          </button>
        </div>
      )}
    </div>
  );
}
