// Apple Calendar in Settings: blocked (with the way back), on (calendars shown, session log, mirror),
// or an offer to connect.
import { useQueryClient } from "@tanstack/react-query";
import { Button, ColorDot, Spinner, Switch } from "../core/kit/index.ts";
import { SettingsBlock } from "../core/settings/Section.tsx";
import { showToast } from "../core/toast/store.ts";
import { appleErrorOf, type AppleStatus } from "./bridge.ts";
import { calendarSettingsStore } from "./calendarSettings.ts";
import { AccessFileWayOut } from "./AccessFileWayOut.tsx";
import { CalendarMirrorSettings } from "./CalendarMirrorSettings.tsx";
import { appleDeps } from "./deps.ts";
import { appleKeys, useAppleCalendars, useAppleStatus } from "./hooks.ts";
import { storeFolders } from "./model/folders.ts";
import { calendarTexts as T, storeTexts } from "./texts.ts";

const selectClass = "h-8 rounded-[8px] border border-line bg-surface px-2 text-[12.5px] text-fg";

export function AppleCalendarCard() {
  const qc = useQueryClient();
  const status = useAppleStatus();
  const s = calendarSettingsStore();
  const granted = status.data?.calendar === "granted";
  const on = granted && s.enabled;
  const calendars = useAppleCalendars(on);
  if (!status.data?.available) return null;

  const denied = status.data.calendar === "denied" || (on && calendars.isError && appleErrorOf(calendars.error).code === "permission");
  const refresh = () => {
    void qc.invalidateQueries({ queryKey: appleKeys.status });
    void qc.invalidateQueries({ queryKey: appleKeys.calendars });
  };

  const accessFile = status.data.access_file ?? null;
  if (denied && accessFile !== null) {
    return (
      <SettingsBlock title={T.section}>
        <div className="text-[13px] font-medium text-fg">{T.blockedTitle}</div>
        <AccessFileWayOut
          kind="calendar"
          file={accessFile}
          onGranted={() => {
            s.setEnabled(true);
            void qc.invalidateQueries({ queryKey: appleKeys.calendars });
          }}
        />
      </SettingsBlock>
    );
  }

  if (denied) {
    return (
      <SettingsBlock title={T.section}>
        <div className="text-[13px] font-medium text-fg">{T.blockedTitle}</div>
        <p className="text-[12px] text-fg-3">
          {T.blockedBody}
          <strong className="font-medium text-fg-2">{T.blockedPlace}</strong>
          {T.blockedTail}
        </p>
        <div className="flex gap-2">
          {appleDeps().privacyHere() && (
            <Button
              size="sm"
              onClick={() =>
                void appleDeps()
                  .openPrivacy("calendar")
                  .catch(() => {})
              }
            >
              {T.openSettings}
            </Button>
          )}
          <Button size="sm" loading={status.isFetching || calendars.isFetching} onClick={refresh}>
            {T.checkAgain}
          </Button>
        </div>
      </SettingsBlock>
    );
  }

  if (!on) {
    const connect = async () => {
      try {
        const answer = await appleDeps().requestAccess("calendar");
        qc.setQueryData<AppleStatus>(appleKeys.status, (now) => (now ? { ...now, calendar: answer } : now));
        if (answer === "granted") {
          s.setEnabled(true);
          void qc.invalidateQueries({ queryKey: appleKeys.calendars });
        }
      } catch (error) {
        showToast("error", appleErrorOf(error).message);
      }
      void qc.invalidateQueries({ queryKey: appleKeys.status });
    };
    return (
      <SettingsBlock title={T.section}>
        <div className="text-[13px] font-medium text-fg">{T.todayTitle}</div>
        <p className="text-[12px] text-fg-3">
          {T.todayBody}
          {granted ? "" : T.willAsk}
        </p>
        <Button size="sm" variant="primary" className="self-start" onClick={() => void connect()}>
          {T.connect}
        </Button>
      </SettingsBlock>
    );
  }

  const list = calendars.data ?? [];
  const writable = list.filter((c) => c.writable);
  const logValid = writable.some((c) => c.id === s.logCalendarId);
  const chosenBefore = s.logCalendarId !== null && !logValid;
  return (
    <SettingsBlock
      title={T.section}
      right={
        <button type="button" className="text-[12px] text-fg-3 underline hover:text-fg" onClick={() => s.setEnabled(false)}>
          {T.turnOff}
        </button>
      }
    >
      <div className="text-[13px] font-medium text-fg">{T.shownOnFocus}</div>
      <p className="-mt-2 text-[12px] text-fg-3">{T.shownHint}</p>
      {calendars.isPending ? (
        <div className="flex flex-col gap-1.5" aria-busy>
          {[0, 1, 2].map((i) => (
            <div key={i} className="h-6 animate-pulse rounded bg-raised" />
          ))}
        </div>
      ) : calendars.isError ? (
        <div className="flex items-center gap-2 text-[12.5px] text-danger">
          {T.couldntRead(appleErrorOf(calendars.error).message)}
          <Button size="sm" onClick={() => void calendars.refetch()}>
            {T.tryAgain}
          </Button>
        </div>
      ) : list.length === 0 ? (
        <p className="text-[12px] text-fg-3 [overflow-wrap:anywhere]">
          {T.noCalendars}
          {storeTexts.calendars(storeFolders(accessFile)?.calendars ?? null)}
        </p>
      ) : (
        <div className="grid grid-cols-2 gap-1.5">
          {list.map((c) => (
            <label key={c.id} className="flex items-center gap-2 text-[12.5px] text-fg-2">
              <input
                type="checkbox"
                checked={!s.hidden.includes(c.id)}
                onChange={(e) => s.setShown(c.id, e.target.checked)}
                style={{ accentColor: c.colour }}
              />
              <ColorDot color={c.colour} />
              <span className="min-w-0 truncate">{c.title}</span>
              <span className="truncate text-fg-3">{c.account}</span>
            </label>
          ))}
        </div>
      )}
      <div className="flex items-start gap-4">
        <div className="min-w-0 flex-1">
          <div className="text-[13px] font-medium text-fg">{T.logTitle}</div>
          <div className="mt-0.5 text-[12px] text-fg-3">{T.logHint}</div>
        </div>
        <Switch
          label={T.logTitle}
          checked={s.logSessions}
          onChange={(v) => {
            if (v && !logValid && writable[0]) s.setLogCalendar(writable[0].id);
            s.setLogSessions(v);
          }}
        />
      </div>
      {s.logSessions &&
        (calendars.isPending ? (
          <p className="flex items-center gap-2 text-[12px] text-fg-3">
            <Spinner /> {T.reading}
          </p>
        ) : writable.length === 0 ? (
          <p className="text-[12px] text-fg-3">{T.noWritable}</p>
        ) : (
          <div className="flex flex-col gap-1">
            <label className="flex items-center gap-2 text-[12.5px] text-fg-2">
              {T.calendar}
              <select
                aria-label={T.calendar}
                className={selectClass}
                value={logValid ? s.logCalendarId! : ""}
                onChange={(e) => s.setLogCalendar(e.target.value || null)}
              >
                <option value="">{T.chooseCalendar}</option>
                {writable.map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.title} ({c.account})
                  </option>
                ))}
              </select>
            </label>
            {!logValid && <p className="text-[12px] text-danger">{chosenBefore ? T.calendarGone : T.nothingUntilChosen}</p>}
          </div>
        ))}
      <CalendarMirrorSettings writable={writable} loading={calendars.isPending} />
    </SettingsBlock>
  );
}
