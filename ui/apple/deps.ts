// What the calendar card reaches outside itself; tests give their own.
import { linkSet } from "../core/links/index.ts";
import { appleCalendars, appleStatus, deleteAppleEvent, openPrivacySettings, privacySettingsHere, requestAppleAccess, showAccessFile } from "./bridge.ts";

export type AppleDeps = {
  status: typeof appleStatus;
  calendars: typeof appleCalendars;
  requestAccess: typeof requestAppleAccess;
  deleteEvent: typeof deleteAppleEvent;
  openPrivacy: typeof openPrivacySettings;
  privacyHere: typeof privacySettingsHere;
  showAccessFile: typeof showAccessFile;
};

export const appleDeps = linkSet<AppleDeps>({
  status: appleStatus,
  calendars: appleCalendars,
  requestAccess: requestAppleAccess,
  deleteEvent: deleteAppleEvent,
  openPrivacy: openPrivacySettings,
  privacyHere: privacySettingsHere,
  showAccessFile,
});
