// The calendar settings of this Mac: calendar features on, hidden calendars, the session log and the
// mirror's calendars and boards. Persisted as "vantle.appleCalendar" (version 1).
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

export type MirrorRecord = { calendar_id: string; title: string; notes: string; start_at: number; end_at: number; event_id: string };

export type CalendarSettings = {
  enabled: boolean;
  hidden: string[];
  logSessions: boolean;
  logCalendarId: string | null;
  mirror: boolean;
  mirrorCalendarId: string | null;
  mirrorBoards: Record<string, string>;
  mirrored: Record<string, MirrorRecord>;
  eventCards: string[];
};

type Actions = {
  setEnabled: (on: boolean) => void;
  setShown: (calendarId: string, shown: boolean) => void;
  setLogSessions: (on: boolean) => void;
  setLogCalendar: (id: string | null) => void;
  noteEventCard: (taskKey: string) => void;
  setMirror: (on: boolean) => void;
  setMirrorCalendar: (id: string | null) => void;
  setMirrorBoard: (boardKey: string, value: string | null) => void;
  setMirrorBoards: (map: Record<string, string>) => void;
  setMirrored: (taskKey: string, record: MirrorRecord | null) => void;
};

export const CALENDAR_KEY = "vantle.appleCalendar";
export const calendarDefaults: CalendarSettings = {
  enabled: false,
  hidden: [],
  logSessions: false,
  logCalendarId: null,
  mirror: false,
  mirrorCalendarId: null,
  mirrorBoards: {},
  mirrored: {},
  eventCards: [],
};

/** Version 0 mirrored a board without an entry to the default: keep real choices and give mirrored boards "default". */
export function migrateCalendarSettings(state: Partial<CalendarSettings>, version: number): Partial<CalendarSettings> {
  if (version >= 1) return state;
  const boards = Object.fromEntries(Object.entries(state.mirrorBoards ?? {}).filter(([, v]) => v !== "none"));
  for (const taskKey of Object.keys(state.mirrored ?? {})) {
    const boardKey = taskKey.split(":").slice(0, 2).join(":");
    if (!(boardKey in boards)) boards[boardKey] = "default";
  }
  return { ...state, mirrorBoards: boards };
}

export const calendarSettingsStore = create<CalendarSettings & Actions>()(
  persist(
    (set) => ({
      ...calendarDefaults,
      setEnabled: (enabled) => set({ enabled }),
      setShown: (id, shown) => set((s) => ({ hidden: shown ? s.hidden.filter((h) => h !== id) : [...s.hidden.filter((h) => h !== id), id] })),
      setLogSessions: (logSessions) => set({ logSessions }),
      setLogCalendar: (logCalendarId) => set({ logCalendarId }),
      noteEventCard: (key) => set((s) => ({ eventCards: [...s.eventCards.filter((k) => k !== key).slice(-499), key] })),
      setMirror: (mirror) => set({ mirror }),
      setMirrorCalendar: (mirrorCalendarId) => set({ mirrorCalendarId }),
      setMirrorBoard: (key, value) =>
        set((s) => {
          const next = { ...s.mirrorBoards };
          if (value === null) delete next[key];
          else next[key] = value;
          return { mirrorBoards: next };
        }),
      setMirrorBoards: (mirrorBoards) => set({ mirrorBoards }),
      setMirrored: (key, record) =>
        set((s) => {
          const next = { ...s.mirrored };
          if (record === null) delete next[key];
          else next[key] = record;
          return { mirrored: next };
        }),
    }),
    {
      name: CALENDAR_KEY,
      version: 1,
      storage: createJSONStorage(() => localStorage),
      migrate: (state, version) => migrateCalendarSettings((state ?? {}) as Partial<CalendarSettings>, version) as CalendarSettings & Actions,
      partialize: ({ enabled, hidden, logSessions, logCalendarId, mirror, mirrorCalendarId, mirrorBoards, mirrored, eventCards }) => ({
        enabled,
        hidden,
        logSessions,
        logCalendarId,
        mirror,
        mirrorCalendarId,
        mirrorBoards,
        mirrored,
        eventCards,
      }),
    },
  ),
);

/**
 * Switching the mirror off: every remembered event that starts today (local midnight) or later is
 * deleted; past events stay. A record is forgotten once its event is deleted or already gone; one
 * whose delete failed otherwise is kept, and the mirror's timer tries it again while the mirror is off.
 */
export async function clearMirroredEvents(deleteEvent: (eventId: string) => Promise<unknown>, now: number): Promise<void> {
  const midnight = new Date(now);
  midnight.setHours(0, 0, 0, 0);
  for (const [key, record] of Object.entries(calendarSettingsStore.getState().mirrored)) {
    if (record.start_at >= midnight.getTime()) {
      try {
        await deleteEvent(record.event_id);
      } catch (failure) {
        const code = failure && typeof failure === "object" ? (failure as { code?: unknown }).code : null;
        if (code !== "not_found") continue;
      }
    }
    calendarSettingsStore.getState().setMirrored(key, null);
  }
}
