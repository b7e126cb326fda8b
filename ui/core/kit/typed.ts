// What a form acts on: the text in its field at the moment of the click or Enter. A screen may keep
// copies of that text that come a moment later (a render still on its way, a search that waits for
// typing to pause); acting on such a copy sends what the user typed a keystroke ago. Forms read the
// field itself with `textNow`, and catch a settled copy up with the `settle` of `useSettled`.
import { useCallback, useEffect, useRef, useState } from "react";

/** The text in the field now: the element's own value, else (no element) the text last drawn. */
export function textNow(field: HTMLInputElement | HTMLTextAreaElement | null | undefined, drawn: string): string {
  return field ? field.value : drawn;
}

/**
 * A copy of `value` that follows it once it has stayed the same for `ms`: for what is looked up
 * while the user types (a search, a hub's sign-up rules). `settle()` brings the copy up to the value
 * at once and answers it, for a form about to act on what it was looked up for.
 */
export function useSettled<T>(value: T, ms: number): [T, () => T] {
  const [settled, setSettled] = useState(value);
  const latest = useRef(value);
  latest.current = value;
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  const settle = useCallback(() => {
    setSettled(latest.current);
    return latest.current;
  }, []);
  return [settled, settle];
}
