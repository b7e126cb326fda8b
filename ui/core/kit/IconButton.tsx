import { forwardRef, type ButtonHTMLAttributes } from "react";
import { classNames } from "./classNames.ts";

export type IconButtonProps = ButtonHTMLAttributes<HTMLButtonElement> & { label: string };

export const IconButton = forwardRef<HTMLButtonElement, IconButtonProps>(function IconButton({ label, className, children, type = "button", ...rest }, ref) {
  return (
    <button
      ref={ref}
      type={type}
      aria-label={label}
      title={label}
      className={classNames(
        "inline-flex h-7 w-7 shrink-0 items-center justify-center rounded-lg text-fg-2 transition-colors hover:bg-raised hover:text-fg disabled:pointer-events-none disabled:opacity-40 touch:h-10 touch:w-10",
        className,
      )}
      {...rest}
    >
      {children}
    </button>
  );
});
