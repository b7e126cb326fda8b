// Where this build's helper keeps calendars, reminder lists and notes: folders of its event store, the
// folder that holds the access file its status names. Where the system keeps them (macOS) there is no
// access file, and so no folders to tell.

export interface StoreFolders {
  calendars: string;
  reminders: string;
  /** Unless VANTLE_NOTES_FOLDER names another. */
  notes: string;
}

/** The store's folders from the access file's absolute path; null without one. */
export function storeFolders(accessFile: string | null | undefined): StoreFolders | null {
  if (!accessFile || !accessFile.startsWith("/")) return null;
  const cut = accessFile.lastIndexOf("/");
  const store = cut === 0 ? "" : accessFile.slice(0, cut);
  return { calendars: `${store}/calendars`, reminders: `${store}/reminders`, notes: `${store}/notes` };
}
