// A box that gives the ring its size: the box's smaller side, kept between the smallest and the largest.
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";

export const RING_SMALLEST = 150;

/** The ring's size for a box, or null when it gives way (hidden) in a box shorter than the smallest size. */
export function ringBoxSize(width: number, height: number, largest: number, smallest = RING_SMALLEST, giveWay = false): number | null {
  const side = Math.min(width, height);
  if (giveWay && height < smallest) return null;
  return Math.max(smallest, Math.min(largest, Number.isFinite(side) ? side : largest));
}

export function RingBox({
  largest,
  smallest = RING_SMALLEST,
  giveWay = false,
  children,
}: {
  largest: number;
  smallest?: number;
  giveWay?: boolean;
  children: (size: number) => ReactNode;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const [box, setBox] = useState<{ w: number; h: number }>({ w: largest, h: largest });
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => {
      const { width, height } = entry.contentRect;
      if (width > 0 && height > 0) setBox({ w: width, h: height });
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  const size = ringBoxSize(box.w, box.h, largest, smallest, giveWay);
  // A ring that does not give way keeps at least its smallest size: the screen around it scrolls
  // rather than the ring spilling over the controls beside it.
  return (
    <div ref={ref} className="flex min-h-0 w-full flex-1 items-center justify-center" style={{ maxHeight: largest, minHeight: giveWay ? undefined : smallest }}>
      {size !== null && children(size)}
    </div>
  );
}
