// What the Notes picker says about a failure, by its code.
import { notesTexts } from "../texts.ts";

export function notesErrorText(error: unknown): { title: string; body: string } {
  const code = error && typeof error === "object" ? (error as { code?: unknown }).code : undefined;
  if (code === "permission" || code === "unavailable" || code === "not_found") return { ...notesTexts.errors[code] };
  const message = error && typeof error === "object" ? (error as { message?: unknown }).message : undefined;
  return { title: notesTexts.errors.otherTitle, body: typeof message === "string" && message !== "" ? message : notesTexts.errors.fallback };
}

/** A note's title as shown and used: trimmed, "Untitled note" when empty. */
export const noteTitle = (title: string | null | undefined): string => (title ?? "").trim() || notesTexts.untitled;

const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const two = (n: number) => String(n).padStart(2, "0");

/** When a note changed: the time today, else day and short month (and the year when not this year). */
export function noteWhen(modifiedAt: number | null | undefined, now: Date): string {
  if (typeof modifiedAt !== "number" || !Number.isFinite(modifiedAt)) return "";
  const d = new Date(modifiedAt);
  if (d.getFullYear() === now.getFullYear() && d.getMonth() === now.getMonth() && d.getDate() === now.getDate())
    return `${two(d.getHours())}:${two(d.getMinutes())}`;
  const day = `${d.getDate()} ${months[d.getMonth()]}`;
  return d.getFullYear() === now.getFullYear() ? day : `${day} ${d.getFullYear()}`;
}
