import { motion } from "framer-motion";
import type { ReactNode } from "react";
import { classNames } from "./classNames.ts";
import { springSnappy } from "./motion.ts";

export type SegmentedOption<V extends string> = {
  value: V;
  label: ReactNode;
  title?: string;
  icon?: ReactNode;
  lit?: { text: string; pill: string };
};

export type SegmentedProps<V extends string> = {
  value: V;
  options: SegmentedOption<V>[];
  onChange: (value: V) => void;
  layoutId: string;
  size?: "sm" | "md";
  disabled?: boolean;
  className?: string;
};

export function Segmented<V extends string>({ value, options, onChange, layoutId, size = "md", disabled, className }: SegmentedProps<V>) {
  return (
    <div
      role="radiogroup"
      className={classNames("inline-flex items-center rounded-[10px] bg-track p-0.5", disabled && "pointer-events-none opacity-40", className)}
    >
      {options.map((option) => {
        const chosen = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            role="radio"
            aria-checked={chosen}
            title={option.title}
            disabled={disabled}
            onClick={() => !chosen && onChange(option.value)}
            className={classNames(
              "relative inline-flex items-center justify-center gap-1.5 rounded-lg px-3 transition-colors",
              size === "sm" ? "h-6 text-[12px] touch:h-9" : "h-8 text-[13px] touch:h-10",
              chosen ? "text-fg" : "text-fg-3 hover:text-fg-2",
            )}
            style={chosen && option.lit ? { color: option.lit.text } : undefined}
          >
            {chosen && (
              <motion.span
                layoutId={layoutId}
                transition={springSnappy}
                className="absolute inset-0 rounded-lg bg-raised shadow-sm"
                style={option.lit ? { background: option.lit.pill } : undefined}
              />
            )}
            <span className="relative inline-flex items-center gap-1.5">
              {option.icon}
              {option.label}
            </span>
          </button>
        );
      })}
    </div>
  );
}
