// The page's calls to the Apple helper through the host's apple_ commands. Outside the desktop shell
// every call but the status is refused as unavailable; the status never fails.
import { hostInvoke, inDesktopShell, loadOpener, openExternal, type AppleCommand } from "../core/bridge/index.ts";
import { bridgeTexts } from "./texts.ts";

export type AppleCode = "permission" | "unavailable" | "not_found" | "failed";
export class AppleError extends Error {
  constructor(
    readonly code: AppleCode,
    message: string,
  ) {
    super(message);
    this.name = "AppleError";
  }
}

export type Access = "granted" | "denied" | "undetermined";
/**
 * `access_file`: where the system has no privacy settings of its own, the file that keeps the user's
 * decisions (absent on macOS).
 */
export type AppleStatus = { available: boolean; reminders: Access; calendar: Access; access_file?: string };
export type AppleCalendar = { id: string; title: string; account: string; colour: string; writable: boolean };
/** An event as the helper answers it; times in milliseconds. */
export type AppleEvent = {
  id: string;
  calendar_id: string;
  calendar_title: string;
  colour: string;
  title: string;
  notes: string | null;
  location: string | null;
  url: string | null;
  start_at: number;
  end_at: number;
  all_day: boolean;
};
/** What an event is written with; `event_id` names the one to update. */
export type AppleEventInput = {
  event_id?: string;
  calendar_id?: string;
  title?: string;
  notes?: string | null;
  start_at?: number;
  end_at?: number;
};

const fallback = bridgeTexts.fallback;
const codes: readonly AppleCode[] = ["permission", "unavailable", "not_found", "failed"];

export function appleErrorOf(failure: unknown): AppleError {
  if (failure instanceof AppleError) return failure;
  if (typeof failure === "string") return new AppleError("failed", failure);
  if (failure && typeof failure === "object" && typeof (failure as { code?: unknown }).code === "string") {
    const { code, message } = failure as { code: string; message?: unknown };
    return new AppleError(
      codes.includes(code as AppleCode) ? (code as AppleCode) : "failed",
      message === undefined || message === null ? fallback : String(message),
    );
  }
  return new AppleError("failed", fallback);
}

/** Runs an apple_ command; every failure arrives as an AppleError. */
export async function callApple(command: AppleCommand, args?: Record<string, unknown>): Promise<unknown> {
  if (!inDesktopShell) throw new AppleError("unavailable", bridgeTexts.needsApp);
  try {
    return await hostInvoke(command, args);
  } catch (failure) {
    throw appleErrorOf(failure);
  }
}

const unavailable: AppleStatus = { available: false, reminders: "undetermined", calendar: "undetermined" };

export async function appleStatus(): Promise<AppleStatus> {
  if (!inDesktopShell) return unavailable;
  try {
    return ((await hostInvoke("apple_status")) as AppleStatus | null) ?? unavailable;
  } catch {
    return unavailable;
  }
}

/** Asks for access; `again` first forgets a refusal kept in the access file (where there is one). */
export const requestAppleAccess = (kind: "calendar" | "reminders", options: { again?: boolean } = {}) =>
  callApple("apple_request_access", options.again ? { kind, again: true } : { kind }) as Promise<Access>;
export const appleCalendars = () => callApple("apple_calendars") as Promise<AppleCalendar[]>;
export const appleReminderLists = () => callApple("apple_reminder_lists");
export const appleReminders = (listId: string, completedSince?: number | null) =>
  callApple("apple_reminders", { listId, completedSince: completedSince ?? null });
export const saveAppleReminder = (input: unknown) => callApple("apple_reminder_save", { input });
/** Every calendar's events in the range: hidden calendars are filtered by the caller. */
export const appleEvents = (from: number, to: number) => callApple("apple_events", { from, to, calendarIds: null }) as Promise<AppleEvent[]>;
export const createAppleEvent = (input: AppleEventInput) => callApple("apple_event_create", { input }) as Promise<{ event_id?: string } | null>;
export const updateAppleEvent = (input: AppleEventInput) => callApple("apple_event_update", { input }) as Promise<{ event_id?: string } | null>;
export const deleteAppleEvent = (eventId: string) => callApple("apple_event_delete", { eventId });
export const appleNotes = (query?: string | null, limit = 60) => callApple("apple_notes", { query: query ?? null, limit });
export const appleNote = (id: string) => callApple("apple_note", { id });

/** The system's privacy settings for calendars or reminders (a macOS settings link). */
export function openPrivacySettings(kind: "calendar" | "reminders"): Promise<void> {
  return openExternal(`x-apple.systempreferences:com.apple.preference.security?${kind === "reminders" ? "Privacy_Reminders" : "Privacy_Calendars"}`);
}

/** Opens the folder of the access file in the file manager, the file shown. */
export async function showAccessFile(path: string): Promise<void> {
  const opener = await loadOpener();
  await opener.revealItemInDir(path);
}

/** Whether the system's privacy settings can be opened here: only macOS has them. */
export const privacySettingsHere = (): boolean => /Mac/i.test(globalThis.navigator?.platform ?? "");
