import { forwardRef, type ButtonHTMLAttributes, type ReactNode } from "react";
import { classNames } from "./classNames.ts";
import { Spinner } from "./Spinner.tsx";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "danger" | "coral" | "flow" | "break" | "gold";
export type ButtonSize = "sm" | "md" | "lg";

const variants: Record<ButtonVariant, string> = {
  primary: "bg-focus text-[#0E0E12] font-medium shadow-[0_0_16px_-4px_var(--vt-focus)] hover:brightness-110",
  secondary: "bg-raised text-fg hairline border-line-strong hover:brightness-110",
  ghost: "bg-transparent text-fg-2 hover:bg-raised hover:text-fg",
  danger:
    "bg-transparent text-danger border border-[color-mix(in_srgb,var(--vt-danger)_35%,transparent)] hover:bg-[color-mix(in_srgb,var(--vt-danger)_10%,transparent)]",
  coral: "bg-coral text-[#0E0E12] font-medium shadow-[0_0_16px_-4px_var(--vt-coral)]",
  flow: "bg-flow text-[#0E0E12] font-medium shadow-[0_0_16px_-4px_var(--vt-flow)]",
  break: "bg-break text-[#0E0E12] font-medium shadow-[0_0_16px_-4px_var(--vt-break)]",
  gold: "bg-amber text-[#0E0E12] font-medium shadow-[0_0_16px_-4px_var(--vt-amber)]",
};

const sizes: Record<ButtonSize, string> = {
  sm: "h-7 px-2.5 text-[12.5px] gap-1.5 touch:h-10",
  md: "h-9 px-3.5 text-[13px] gap-2 touch:h-11",
  lg: "h-11 px-5 text-[14px] gap-2 touch:h-[52px]",
};

export type ButtonProps = ButtonHTMLAttributes<HTMLButtonElement> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
  loading?: boolean;
  icon?: ReactNode;
  kbd?: string;
};

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = "secondary", size = "md", loading = false, icon, kbd, disabled, className, children, type = "button", ...rest },
  ref,
) {
  const off = disabled || loading;
  return (
    <button
      ref={ref}
      type={type}
      disabled={off}
      aria-busy={loading || undefined}
      className={classNames(
        "inline-flex shrink-0 items-center justify-center rounded-[10px] whitespace-nowrap transition-[filter,background-color,transform] duration-150 active:scale-[0.97]",
        variants[variant],
        sizes[size],
        off && "pointer-events-none opacity-40",
        className,
      )}
      {...rest}
    >
      {loading ? <Spinner /> : icon}
      {children}
      {/* The key hint is for the eye: the button keeps its own name for assistive technology. */}
      {kbd && (
        <kbd aria-hidden="true" className="tnum ml-1 rounded bg-black/20 px-1 text-[10.5px] text-current opacity-70">
          {kbd}
        </kbd>
      )}
    </button>
  );
});
