// Six boxes holding one code of digits.
import { motion } from "framer-motion";
import { useEffect, useRef, type ClipboardEvent, type KeyboardEvent } from "react";
import { classNames, dangerBorder, FieldError, type useShake } from "../../core/kit/index.ts";
import { codeTexts } from "./texts.ts";

export const codeLength = 6;

const digitsOf = (text: string) => text.replace(/\D/g, "");

/** Writes typed digits from a box (or right after the last digit when the box lies further on). */
export function writeDigits(value: string, box: number, typed: string): { value: string; focus: number } {
  const digits = digitsOf(typed);
  const start = Math.min(box, value.length);
  if (digits === "") return { value, focus: box };
  const next = (value.slice(0, start) + digits + value.slice(start + digits.length)).slice(0, codeLength);
  return { value: next, focus: Math.min(start + digits.length, codeLength - 1) };
}

export type CodeInputProps = {
  value: string;
  onChange: (value: string) => void;
  onComplete?: (code: string) => void;
  error?: string | null;
  shake?: ReturnType<typeof useShake>["controls"];
  disabled?: boolean;
  autoFocus?: boolean;
  label?: string;
};

export function CodeInput({ value, onChange, onComplete, error, shake, disabled, autoFocus, label = "Code" }: CodeInputProps) {
  const boxes = useRef<Array<HTMLInputElement | null>>([]);
  const last = useRef(value);
  const complete = useRef(onComplete);
  complete.current = onComplete;

  useEffect(() => {
    if (value.length === codeLength && value !== last.current) complete.current?.(value);
    last.current = value;
  }, [value]);

  useEffect(() => {
    if (autoFocus) boxes.current[Math.min(value.length, codeLength - 1)]?.focus();
    // Only when the input first appears.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [autoFocus]);

  const focusBox = (i: number) => {
    const box = boxes.current[Math.max(0, Math.min(codeLength - 1, i))];
    box?.focus();
    box?.select();
  };

  const write = (box: number, typed: string) => {
    const result = writeDigits(value, box, typed);
    if (result.value !== value) onChange(result.value);
    focusBox(result.focus);
  };

  const onKeyDown = (i: number, event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Backspace") {
      event.preventDefault();
      if (i < value.length) {
        onChange(value.slice(0, i) + value.slice(i + 1));
        focusBox(i);
      } else if (i > 0) {
        onChange(value.slice(0, i - 1) + value.slice(i));
        focusBox(i - 1);
      }
    } else if (event.key === "ArrowLeft") {
      event.preventDefault();
      focusBox(i - 1);
    } else if (event.key === "ArrowRight") {
      event.preventDefault();
      focusBox(i + 1);
    }
  };

  const onPaste = (i: number, event: ClipboardEvent<HTMLInputElement>) => {
    event.preventDefault();
    const digits = digitsOf(event.clipboardData.getData("text")).slice(0, codeLength);
    if (digits.length === codeLength) {
      onChange(digits);
      focusBox(codeLength - 1);
    } else {
      write(i, digits);
    }
  };

  return (
    <motion.div animate={shake} className="flex flex-col gap-1.5">
      <div role="group" aria-label={label} className="flex gap-2">
        {Array.from({ length: codeLength }, (_, i) => (
          <input
            key={i}
            ref={(node) => {
              boxes.current[i] = node;
            }}
            aria-label={codeTexts.digit(i + 1)}
            aria-invalid={Boolean(error) || undefined}
            inputMode="numeric"
            autoComplete={i === 0 ? "one-time-code" : "off"}
            disabled={disabled}
            value={value[i] ?? ""}
            onChange={(event) => write(i, event.target.value.replace(value[i] ?? "", "") || event.target.value)}
            onKeyDown={(event) => onKeyDown(i, event)}
            onPaste={(event) => onPaste(i, event)}
            onFocus={(event) => event.target.select()}
            className={classNames(
              "tnum h-11 w-10 rounded-[10px] border bg-surface text-center text-[18px] text-fg touch:h-12 touch:w-11",
              error ? dangerBorder : "border-line focus:border-line-strong",
            )}
          />
        ))}
      </div>
      {error && <FieldError>{error}</FieldError>}
    </motion.div>
  );
}
