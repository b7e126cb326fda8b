// A labelled field, the text input and the field error. A field tells its inputs that it is in error.
import { motion } from "framer-motion";
import { createContext, forwardRef, useContext, useId, type InputHTMLAttributes, type ReactNode } from "react";
import { classNames } from "./classNames.ts";
import type { useShake } from "./motion.ts";

type FieldContext = { id: string; error: boolean; describedBy: string | undefined };
const FieldCtx = createContext<FieldContext | null>(null);

export const dangerBorder = "border-danger focus-visible:outline-[color-mix(in_srgb,var(--vt-danger)_70%,transparent)]";

export function FieldError({ children, id, className }: { children: ReactNode; id?: string; className?: string }) {
  return (
    <p id={id} role="alert" className={classNames("text-[11.5px] text-danger", className)}>
      {children}
    </p>
  );
}

export type FieldProps = {
  label: ReactNode;
  hint?: ReactNode;
  error?: string | null;
  shake?: ReturnType<typeof useShake>["controls"];
  children: ReactNode;
  className?: string;
  right?: ReactNode;
};

export function Field({ label, hint, error, shake, children, className, right }: FieldProps) {
  const id = useId();
  const noteId = `${id}-note`;
  const hasNote = Boolean(error) || Boolean(hint);
  return (
    <FieldCtx.Provider value={{ id, error: Boolean(error), describedBy: hasNote ? noteId : undefined }}>
      <motion.div animate={shake} className={classNames("flex flex-col gap-1.5", className)}>
        <div className="flex items-center justify-between">
          <label htmlFor={id} className="text-[12px] font-medium text-fg-2">
            {label}
          </label>
          {right}
        </div>
        {children}
        {error ? (
          <FieldError id={noteId}>{error}</FieldError>
        ) : hint ? (
          <p id={noteId} className="text-[11.5px] text-fg-3">
            {hint}
          </p>
        ) : null}
      </motion.div>
    </FieldCtx.Provider>
  );
}

/** The id and error state of the enclosing field, for inputs of other kinds. */
export function useFieldContext(): FieldContext | null {
  return useContext(FieldCtx);
}

export type TextInputProps = InputHTMLAttributes<HTMLInputElement> & { error?: string | boolean | null };

/** The least height of each field height callers give, so a field keeps it in a column that runs out of room. */
const leastHeights: Record<string, string> = { "h-7": "min-h-7", "h-8": "min-h-8", "h-9": "min-h-9", "h-10": "min-h-10", "h-11": "min-h-11" };

/**
 * The field's own width and height, unless the caller gives its own (which then holds). A field keeps
 * its height in a column that runs out of room, and gives way in a row: its neighbours (the button
 * that sends it) stay inside the row rather than being pushed past its end.
 */
function ownSize(className: string | undefined): string {
  const given = (className ?? "").split(/\s+/);
  const has = (prefix: string) => given.some((c) => c.startsWith(prefix));
  const width = has("w-") ? "" : "w-full";
  const least = has("min-w-") ? "" : "min-w-0";
  const height = given.find((c) => c.startsWith("h-"));
  const keep = height === undefined ? "h-9 min-h-9 touch:h-11 touch:min-h-11" : (leastHeights[height] ?? "shrink-0");
  return classNames(width, least, keep);
}

export const TextInput = forwardRef<HTMLInputElement, TextInputProps>(function TextInput({ error, className, id, ...rest }, ref) {
  const field = useContext(FieldCtx);
  const invalid = Boolean(error) || Boolean(field?.error);
  const ownError = typeof error === "string" && error !== "" && !field ? error : null;
  const input = (
    <input
      ref={ref}
      id={id ?? field?.id}
      aria-invalid={invalid || undefined}
      aria-describedby={field?.describedBy}
      className={classNames(
        "rounded-[10px] border bg-surface px-3 text-[13px] text-fg placeholder:text-fg-3 transition-colors",
        ownSize(className),
        invalid ? dangerBorder : "border-line focus:border-line-strong",
        className,
      )}
      {...rest}
    />
  );
  if (!ownError) return input;
  return (
    <div className="flex flex-col gap-1.5">
      {input}
      <FieldError>{ownError}</FieldError>
    </div>
  );
});
