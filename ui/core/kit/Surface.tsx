import type { CSSProperties, ReactNode } from "react";
import { classNames } from "./classNames.ts";

export function Surface({ className, children, style }: { className?: string; children?: ReactNode; style?: CSSProperties }) {
  return (
    <div className={classNames("rounded-2xl hairline border-line bg-surface", className)} style={style}>
      {children}
    </div>
  );
}

export function SectionLabel({ children, right, className }: { children: ReactNode; right?: ReactNode; className?: string }) {
  return (
    <div className={classNames("flex items-center justify-between", className)}>
      <span className="text-[11px] font-medium tracking-[0.08em] text-fg-3 uppercase">{children}</span>
      {right}
    </div>
  );
}

export function ColorDot({ color, className }: { color: string; className?: string }) {
  return <span aria-hidden className={classNames("inline-block h-2 w-2 shrink-0 rounded-full", className)} style={{ background: color }} />;
}

export function LabelPill({ name, color, size = "sm" }: { name: string; color?: string | null; size?: "sm" | "md" }) {
  const style: CSSProperties = color
    ? { background: `color-mix(in srgb, ${color} 18%, transparent)`, border: `1px solid color-mix(in srgb, ${color} 45%, transparent)` }
    : {};
  return (
    <span
      className={classNames(
        "inline-flex items-center gap-1 rounded-full text-fg-2",
        size === "sm" ? "px-1.5 text-[11px]" : "px-2 py-0.5 text-[12px]",
        !color && "bg-raised",
      )}
      style={style}
    >
      {color && <ColorDot color={color} className="h-1.5 w-1.5" />}
      {name}
    </span>
  );
}
