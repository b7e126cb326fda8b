// The calendar mirror's settings: on or off (off deletes the events it made), its default calendar and
// the boards it mirrors.
import { useState } from "react";
import { useBoards } from "../core/cache/hooks.ts";
import { Button, Switch } from "../core/kit/index.ts";
import { boardKeyOf } from "../core/spaces/model.ts";
import type { AppleCalendar } from "./bridge.ts";
import { calendarSettingsStore, clearMirroredEvents } from "./calendarSettings.ts";
import { appleDeps } from "./deps.ts";
import { calendarTexts as T } from "./texts.ts";

const selectClass = "h-8 rounded-[8px] border border-line bg-surface px-2 text-[12.5px] text-fg";

export function CalendarMirrorSettings({ writable, loading }: { writable: AppleCalendar[]; loading: boolean }) {
  const s = calendarSettingsStore();
  const boards = useBoards().data ?? [];
  const chosen = Object.keys(s.mirrorBoards).length;
  const [open, setOpen] = useState(chosen === 0);
  const valid = writable.some((c) => c.id === s.mirrorCalendarId);
  const defaultTitle = writable.find((c) => c.id === s.mirrorCalendarId)?.title ?? null;

  const toggle = (on: boolean) => {
    if (on) {
      if (!valid && writable[0]) s.setMirrorCalendar(writable[0].id);
      s.setMirror(true);
    } else {
      s.setMirror(false);
      void clearMirroredEvents(appleDeps().deleteEvent, Date.now());
    }
  };

  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-start gap-4">
        <div className="min-w-0 flex-1">
          <div className="text-[13px] font-medium text-fg">{T.mirrorTitle}</div>
          <div className="mt-0.5 text-[12px] text-fg-3">{T.mirrorHint}</div>
        </div>
        <Switch label={T.mirrorTitle} checked={s.mirror} onChange={toggle} />
      </div>
      {s.mirror &&
        (loading ? (
          <p className="text-[12px] text-fg-3">{T.reading}</p>
        ) : writable.length === 0 ? (
          <p className="text-[12px] text-fg-3">{T.noWritable}</p>
        ) : (
          <div className="flex flex-col gap-2">
            <label className="flex items-center gap-2 text-[12.5px] text-fg-2">
              {T.calendar}
              <select
                aria-label={T.mirrorCalendar}
                className={selectClass}
                value={valid ? s.mirrorCalendarId! : ""}
                onChange={(e) => s.setMirrorCalendar(e.target.value || null)}
              >
                {writable.map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.title} ({c.account})
                  </option>
                ))}
              </select>
              <button type="button" className="text-fg-3 underline hover:text-fg" onClick={() => setOpen((o) => !o)}>
                {open ? T.hideBoards : chosen > 0 ? T.boardsChosen(chosen) : T.chooseBoards}
              </button>
            </label>
            <p className="text-[12px] text-fg-3">{T.google}</p>
            {open && (
              <div className="flex flex-col gap-1.5">
                <div className="flex gap-2">
                  <Button size="sm" onClick={() => s.setMirrorBoards(Object.fromEntries(boards.map((b) => [boardKeyOf(b), "default"])))}>
                    {T.allDefault}
                  </Button>
                  <Button size="sm" variant="ghost" onClick={() => s.setMirrorBoards({})}>
                    {T.allOff}
                  </Button>
                </div>
                {boards.map((b) => {
                  const key = boardKeyOf(b);
                  return (
                    <label key={key} className="flex items-center gap-2 text-[12.5px] text-fg-2">
                      <span className="min-w-0 flex-1 truncate">{b.name}</span>
                      <select
                        aria-label={T.calendarFor(b.name)}
                        className={selectClass}
                        value={s.mirrorBoards[key] ?? "none"}
                        onChange={(e) => s.setMirrorBoard(key, e.target.value === "none" ? null : e.target.value)}
                      >
                        <option value="default">{T.defaultOf(defaultTitle)}</option>
                        <option value="none">{T.leaveOff}</option>
                        {writable.map((c) => (
                          <option key={c.id} value={c.id}>
                            {c.title}
                          </option>
                        ))}
                      </select>
                    </label>
                  );
                })}
              </div>
            )}
          </div>
        ))}
    </div>
  );
}
