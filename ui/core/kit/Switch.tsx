import { classNames } from "./classNames.ts";

export type SwitchProps = {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label: string;
  disabled?: boolean;
  title?: string;
  className?: string;
};

export function Switch({ checked, onChange, label, disabled, title, className }: SwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      title={title}
      disabled={disabled}
      onClick={() => onChange(!checked)}
      className={classNames(
        "relative inline-flex h-[22px] w-[38px] shrink-0 items-center rounded-full transition-colors duration-150",
        checked ? "bg-focus" : "bg-track",
        disabled && "pointer-events-none opacity-40",
        className,
      )}
    >
      <span
        className="absolute left-0.5 h-[18px] w-[18px] rounded-full bg-white shadow transition-transform duration-[140ms]"
        style={{ transform: checked ? "translateX(16px)" : "translateX(0)" }}
      />
    </button>
  );
}
