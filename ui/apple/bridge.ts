// The page's calls to the Apple helper through the host's apple_ commands. Outside the desktop shell
// every call but the status is refused as unavailable; the status never fails.
import { hostInvoke, inDesktopShell, openExternal } from "../bridge/index.ts";

export type AppleCode = "permission" | "unavailable" | "not_found" | "failed";
export class AppleError extends Error {
  constructor(readonly code: AppleCode, message: string) {
    super(message);
    this.name = "AppleError";
  }
}

export type Access = "granted" | "denied" | "undetermined";
export type AppleStatus = { available: boolean; reminders: Access; calendar: Access };
export type AppleCalendar = { id: string; title: string; account: string; colour: string; writable: boolean };

const fallback = "Something went wrong talking to this Mac.";
const codes: readonly AppleCode[] = ["permission", "unavailable", "not_found", "failed"];

export function appleErrorOf(failure: unknown): AppleError {
  if (failure instanceof AppleError) return failure;
  if (typeof failure === "string") return new AppleError("failed", failure);
  if (failure && typeof failure === "object" && typeof (failure as { code?: unknown }).code === "string") {
    const { code, message } = failure as { code: string; message?: unknown };
    return new AppleError(codes.includes(code as AppleCode) ? (code as AppleCode) : "failed", typeof message === "string" ? message : fallback);
  }
  return new AppleError("failed", fallback);
}

async function callApple(command: string, args?: Record<string, unknown>): Promise<unknown> {
  if (!inDesktopShell) throw new AppleError("unavailable", "This needs the Vantle app on a Mac.");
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

export const requestAppleAccess = (kind: "calendar" | "reminders") => callApple("apple_request_access", { kind }) as Promise<Access>;
export const appleCalendars = () => callApple("apple_calendars") as Promise<AppleCalendar[]>;
export const deleteAppleEvent = (eventId: string) => callApple("apple_event_delete", { eventId });

/** The system's privacy settings for calendars or reminders (a macOS settings link). */
export function openPrivacySettings(kind: "calendar" | "reminders"): Promise<void> {
  return openExternal(`x-apple.systempreferences:com.apple.preference.security?${kind === "reminders" ? "Privacy_Reminders" : "Privacy_Calendars"}`);
}

/** Whether the system's privacy settings can be opened here: only macOS has them. */
export const privacySettingsHere = (): boolean => /Mac/i.test(globalThis.navigator?.platform ?? "");
