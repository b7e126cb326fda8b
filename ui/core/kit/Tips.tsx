// Tooltips of every window, drawn by the page rather than the system: a control's `title` shows in a
// small bubble beside the control (above it when there is room), never over it, and not at all while
// the menu or list it opened is out or once it has been pressed, until the pointer leaves it. The
// system's own tooltip would land under the pointer, over the control or the menu it just opened.
//
// While the pointer is on a control, its `title` is held back as `data-tip` (so the system draws
// none) and put back when the pointer leaves; a control named only by its title keeps that name.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { placeTip, type Rect } from "./model/placement.ts";

/** How long the pointer rests on a control before its tip shows. */
export const tipDelayMs = 500;

type Held = { element: Element; text: string; labelled: boolean };
type Shown = { text: string; anchor: Rect };

const rectOf = (element: Element): Rect => {
  const r = element.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
};

/** Takes a control's title into keeping, so the system shows no tooltip of its own. */
function hold(element: Element): Held | null {
  const text = element.getAttribute("title");
  if (!text || !text.trim()) return null;
  element.removeAttribute("title");
  element.setAttribute("data-tip", text);
  // A control whose only name is its title keeps it as its label meanwhile.
  const named = element.hasAttribute("aria-label") || element.hasAttribute("aria-labelledby") || (element.textContent ?? "").trim() !== "";
  if (!named) element.setAttribute("aria-label", text);
  return { element, text, labelled: !named };
}

/** Gives a control its title back, unless it was given a new one meanwhile. */
function giveBack(held: Held): void {
  const { element, text, labelled } = held;
  if (element.getAttribute("data-tip") === text) element.removeAttribute("data-tip");
  if (!element.hasAttribute("title")) element.setAttribute("title", text);
  if (labelled && element.getAttribute("aria-label") === text) element.removeAttribute("aria-label");
}

/** The control has its menu or list out: its tip would only be in the way. */
const expanded = (element: Element) => element.getAttribute("aria-expanded") === "true";

export function Tips() {
  const [shown, setShown] = useState<Shown | null>(null);
  const [at, setAt] = useState<{ left: number; top: number } | null>(null);
  const bubble = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let held: Held | null = null;
    let pressed = false;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let watch: MutationObserver | null = null;

    const hide = () => {
      if (timer) clearTimeout(timer);
      timer = null;
      setShown(null);
    };
    const release = () => {
      hide();
      watch?.disconnect();
      watch = null;
      if (held) giveBack(held);
      held = null;
      pressed = false;
    };
    const show = () => {
      timer = null;
      if (!held || pressed || !held.element.isConnected || expanded(held.element)) return;
      setShown({ text: held.text, anchor: rectOf(held.element) });
    };
    const take = (element: Element) => {
      release();
      held = hold(element);
      if (!held) return;
      // A title given anew while the pointer rests (a re-render) is taken in its turn; a menu
      // opened from the control hides the tip.
      watch = new MutationObserver(() => {
        if (!held) return;
        if (held.element.hasAttribute("title")) {
          const again = hold(held.element);
          if (again) held = { ...again, labelled: held.labelled || again.labelled };
        }
        if (expanded(held.element)) hide();
      });
      watch.observe(element, { attributes: true, attributeFilter: ["title", "aria-expanded"] });
      timer = setTimeout(show, tipDelayMs);
    };

    const over = (event: PointerEvent) => {
      if (event.pointerType === "touch") return;
      const target = event.target instanceof Element ? event.target : null;
      const element = target?.closest("[title], [data-tip]") ?? null;
      if (element === held?.element) return;
      if (!element) return release();
      take(element);
    };
    const out = (event: PointerEvent) => {
      if (!held) return;
      const next = event.relatedTarget instanceof Node ? event.relatedTarget : null;
      if (next && held.element.contains(next)) return;
      release();
    };
    const press = () => {
      pressed = true;
      hide();
    };
    const leaveWindow = () => release();

    document.addEventListener("pointerover", over, true);
    document.addEventListener("pointerout", out, true);
    document.addEventListener("pointerdown", press, true);
    document.addEventListener("keydown", press, true);
    document.addEventListener("wheel", press, { capture: true, passive: true });
    document.addEventListener("scroll", press, true);
    window.addEventListener("blur", leaveWindow);
    return () => {
      release();
      document.removeEventListener("pointerover", over, true);
      document.removeEventListener("pointerout", out, true);
      document.removeEventListener("pointerdown", press, true);
      document.removeEventListener("keydown", press, true);
      document.removeEventListener("wheel", press, true);
      document.removeEventListener("scroll", press, true);
      window.removeEventListener("blur", leaveWindow);
    };
  }, []);

  // Measured once drawn, then placed beside its control.
  useLayoutEffect(() => {
    if (!shown || !bubble.current) return setAt(null);
    const size = { width: bubble.current.offsetWidth, height: bubble.current.offsetHeight };
    const place = placeTip(shown.anchor, size, { width: window.innerWidth, height: window.innerHeight });
    setAt({ left: place.left, top: place.top });
  }, [shown]);

  if (!shown) return null;
  return createPortal(
    <div
      ref={bubble}
      role="tooltip"
      data-tip-bubble=""
      className="pointer-events-none fixed z-[120] max-w-[280px] rounded-md border border-line bg-raised px-2 py-1 text-[11.5px] leading-snug text-fg shadow-lg"
      style={at ? { left: at.left, top: at.top } : { left: 0, top: 0, visibility: "hidden" }}
    >
      {shown.text}
    </div>,
    document.body,
  );
}
