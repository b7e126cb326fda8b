// How a popover, menu or picker closes: a press anywhere outside it, or Escape.
import { useEffect, useRef, type RefObject } from "react";

export type DismissReason = "outside" | "escape";

/**
 * While `open`, calls `close` on a press outside every element of `inside` (the popover, and the
 * button that opens it, whose own click toggles it) or on Escape. The press is seen on its way down,
 * so nothing under the pointer can keep it from closing the popover; Escape is the popover's and goes
 * no further, so a panel, tray or field under it keeps its own Escape for the next press.
 */
export function useDismiss(open: boolean, close: (reason: DismissReason) => void, inside: readonly RefObject<HTMLElement | null>[]): void {
  const latest = useRef({ close, inside });
  latest.current = { close, inside };
  useEffect(() => {
    if (!open) return;
    const onPress = (event: Event) => {
      const target = event.target instanceof Node ? event.target : null;
      if (target && latest.current.inside.some((ref) => ref.current?.contains(target))) return;
      latest.current.close("outside");
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      event.preventDefault();
      latest.current.close("escape");
    };
    document.addEventListener("pointerdown", onPress, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("pointerdown", onPress, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [open]);
}
