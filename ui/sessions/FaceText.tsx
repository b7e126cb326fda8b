// A text that turns by itself: the digits of a running clock, written into the page at each of their
// changes in the face's own turn (`atFaceInstant`), without rendering the component around them. What
// else a face shows (a caption, a colour, the clock box's width) renders as before, when it changes.
import { useLayoutEffect, useRef, type CSSProperties } from "react";
import { timerDeps } from "./links.ts";
import { pageHidden, whenShown } from "../core/app/visibility.ts";
import { atFaceInstant, nextTextChangeAt } from "./ticking.ts";

export function FaceText({
  textAt,
  lead = false,
  className,
  style,
  ...data
}: {
  /** What the text reads at `t`. */
  textAt: (t: number) => string;
  /** Turns first among the faces due with it (a ring's clock). */
  lead?: boolean;
  className?: string;
  style?: CSSProperties;
} & Record<`data-${string}`, string | undefined>) {
  const box = useRef<HTMLSpanElement>(null);
  // The text is the page's, not React's: written before the element is first drawn and at each change,
  // so a render of the component around it never writes it again.
  useLayoutEffect(() => {
    const node = box.current;
    if (!node) return;
    let hint: number | null = null;
    let cancel: (() => void) | undefined;
    // A change is written into the one text node the box holds: no node dropped and made again, with
    // its box, each second.
    const write = (t: number): boolean => {
      const now = textAt(t);
      const text = node.firstChild;
      if (text instanceof Text && text.nextSibling === null) {
        if (text.data === now) return false;
        text.data = now;
        return true;
      }
      if (node.textContent === now) return false;
      node.textContent = now;
      return true;
    };
    const plan = (from: number) => {
      const change = nextTextChangeAt(textAt, from, 1000, hint);
      if (change !== null) hint = change + 1000;
      cancel = atFaceInstant(
        change ?? from + 1000,
        () => {
          cancel = undefined;
          if (pageHidden()) return false;
          const t = timerDeps().now();
          const wrote = write(t);
          plan(t);
          return wrote;
        },
        lead,
      );
    };
    const stop = whenShown(() => {
      cancel?.();
      write(timerDeps().now());
      plan(timerDeps().now());
    });
    write(timerDeps().now());
    if (!pageHidden()) plan(timerDeps().now());
    return () => {
      stop();
      cancel?.();
    };
  }, [textAt, lead]);
  return <span ref={box} className={className} style={style} {...data} />;
}
