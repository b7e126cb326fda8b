// What the calendar card reaches outside itself; tests give their own.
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

const real: AppleDeps = {
  status: appleStatus, calendars: appleCalendars, requestAccess: requestAppleAccess, deleteEvent: deleteAppleEvent, openPrivacy: openPrivacySettings, privacyHere: privacySettingsHere,
  showAccessFile,
};
let current = real;
export const appleDeps = (): AppleDeps => current;
export const setAppleDeps = (deps: Partial<AppleDeps>) => {
  current = { ...real, ...deps };
};
export const resetAppleDeps = () => {
  current = real;
};
