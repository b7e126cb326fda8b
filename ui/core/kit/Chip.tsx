import type { ButtonHTMLAttributes, CSSProperties } from "react";
import { classNames } from "./classNames.ts";

export type ChipProps = ButtonHTMLAttributes<HTMLButtonElement> & { active?: boolean; color?: string };

export function Chip({ active = false, color = "var(--vt-focus)", className, style, children, type = "button", ...rest }: ChipProps) {
  const tint: CSSProperties = active
    ? {
        background: `color-mix(in srgb, ${color} 18%, transparent)`,
        boxShadow: `inset 0 0 0 0.5px color-mix(in srgb, ${color} 55%, transparent)`,
        color: "var(--vt-text)",
      }
    : {};
  return (
    <button
      type={type}
      aria-pressed={active}
      className={classNames(
        "inline-flex h-7 items-center gap-1.5 rounded-full px-3 text-[12.5px] text-fg-2 transition-colors hover:text-fg touch:h-10",
        !active && "bg-raised",
        className,
      )}
      style={{ ...tint, ...style }}
      {...rest}
    >
      {children}
    </button>
  );
}
