// The summary's lower sections: the days the job is booked in, and how it went.
import { useState } from "react";
import { queryClient } from "../../core/cache/queryClient.ts";
import { useBoardTasks, useMe, useSettings } from "../../core/cache/hooks.ts";
import { deviceTimeZone, zonedParts, zonedToIso } from "../../core/cache/time.ts";
import { DateValueField } from "../../boards/tray/index.ts";
import type { DateValue } from "../../boards/model/index.ts";
import { useCurrentSpace } from "../../core/spaces/hooks.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Board, Job, Task } from "../../core/hub/records.ts";
import { Chip, TextInput } from "../../core/kit/index.ts";
import { showToast } from "../../core/toast/store.ts";
import { dateRangeLabel } from "../../core/model/dates.ts";
import { usualTimeNote, changeReasons } from "../../sessions/model/index.ts";
import { updateJob } from "./flow.ts";
import { jobLinks, jobSlots } from "./links.ts";

async function send(job: Job, body: Record<string, unknown>): Promise<void> {
  try {
    await updateJob(getHub(), queryClient, job, body);
  } catch (e) {
    showToast("error", errorText(e));
  }
}

const daysBetween = (a: string, b: string) => Math.round((Date.parse(b) - Date.parse(a)) / 86_400_000) + 1;

/** A job's day ("2026-03-02") as the date field's value: that day's start in the zone. */
export function dayValue(day: string | null | undefined, zone: string): DateValue | null {
  const at = day ? zonedToIso(day, "00:00", zone) : null;
  return at ? { at, timed: false } : null;
}

/** What the date field gives back, as the job's day in the zone; null when cleared. */
export const dayOf = (value: DateValue | null, zone: string): string | null => (value ? (zonedParts(value.at, zone)?.date ?? null) : null);

function useZone(): string {
  const settings = useSettings();
  return typeof settings.timezone === "string" && settings.timezone ? settings.timezone : deviceTimeZone();
}

export function BookedIn({ job, mayEdit }: { job: Job; mayEdit: boolean }) {
  const zone = useZone();
  const now = Date.now();
  if (job.starts_on === undefined) return null;
  if (!mayEdit && !job.starts_on) return null;
  const today = zonedParts(now, zone)?.date ?? new Date(now).toISOString().slice(0, 10);
  const range = dateRangeLabel(job.starts_on, job.ends_on, today);
  const days = job.starts_on && job.ends_on ? daysBetween(job.starts_on, job.ends_on) : 1;
  const first = dayValue(job.starts_on, zone);
  const last = dayValue(job.ends_on, zone);
  const save = (field: "starts_on" | "ends_on") => async (next: DateValue | null) => {
    await send(job, { [field]: dayOf(next, zone) });
    return true;
  };
  return (
    <section className="space-y-1">
      <h3 className="text-[12px] font-medium text-fg-3">
        Booked in{range && ` · ${range}`}
        {days > 1 && ` (${days} days)`}
      </h3>
      <p className="text-[12px] text-fg-2">
        {mayEdit
          ? "Shows on Today from its first day until it’s completed. Add a last day for a job over more than one day."
          : "Set by the job’s owner or a manager."}
      </p>
      {mayEdit && (
        <dl className="grid grid-cols-[80px_1fr] items-start gap-x-3 gap-y-1.5 text-[12.5px]">
          <dt className="pt-1 text-fg-3">First day</dt>
          <dd>
            <DateValueField
              label="First day"
              which="start"
              value={first}
              other={last}
              editable
              timed={false}
              zone={zone}
              now={now}
              done={false}
              save={save("starts_on")}
            />
          </dd>
          {job.starts_on && (
            <>
              <dt className="pt-1 text-fg-3">Last day</dt>
              <dd>
                <DateValueField
                  label="Last day"
                  which="due"
                  value={last}
                  other={first}
                  editable
                  timed={false}
                  zone={zone}
                  now={now}
                  readFrom={first ? Date.parse(first.at) : null}
                  done
                  save={save("ends_on")}
                />
              </dd>
            </>
          )}
        </dl>
      )}
    </section>
  );
}

export function HowDidItGo({ job }: { job: Job }) {
  const me = useMe().data as { id?: number } | undefined;
  const [text, setText] = useState(job.note?.body ?? "");
  const [tag, setTag] = useState<string | null>(job.note?.tag ?? null);
  const remark = usualTimeNote(job as unknown as Parameters<typeof usualTimeNote>[0]);
  const body = (t: string, g: string | null) => (t.trim() === "" && g === null ? null : { body: t.trim(), tag: g });
  const commit = () => {
    if (text.trim() === (job.note?.body ?? "") && tag === (job.note?.tag ?? null)) return;
    void send(job, { note: body(text, tag) });
  };
  const toggle = (value: string) => {
    const next = tag === value ? null : value;
    setTag(next);
    if (text.trim() !== "" || job.note) void send(job, { note: body(text, next) });
  };
  return (
    <section className="space-y-1">
      <h3 className="text-[12px] font-medium text-fg-3">
        How did it go?
        {remark && <span className="ml-1 font-normal text-fg-2">{remark}</span>}
        {remark && <span className="text-amber"> Why?</span>}
      </h3>
      <TextInput
        aria-label="How did it go?"
        maxLength={1000}
        placeholder={remark ? "A sentence on why, while it is fresh" : "Optional: a sentence for next time"}
        value={text}
        disabled={!job.yours}
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => e.key === "Enter" && commit()}
      />
      <div className="flex flex-wrap gap-1.5">
        {Object.entries(changeReasons).map(([value, label]) => (
          <Chip key={value} active={tag === value} disabled={!job.yours} onClick={() => toggle(value)}>
            {label}
          </Chip>
        ))}
      </div>
      {job.note && me?.id !== undefined && job.note.user_id !== me.id && <p className="text-[12px] text-fg-3">Written by {job.note.user_name}.</p>}
    </section>
  );
}

/** The people on every open step (the intersection of their assignees). */
export function peopleOnOpenSteps(tasks: readonly Pick<Task, "assignees" | "column_id">[], doneColumns: ReadonlySet<string>): string[] {
  const open = tasks.filter((t) => !doneColumns.has(t.column_id));
  if (open.length === 0) return [];
  return open.map((t) => t.assignees.map((a) => String(a.id))).reduce((common, ids) => common.filter((id) => ids.includes(id)));
}

export function WhosOnTheJob({ job, board }: { job: Job; board: Board }) {
  const { useBoardPeople } = jobLinks();
  const offered = jobSlots.useFilled("peoplePicker");
  const tasks = useBoardTasks(board).data ?? [];
  const people = useBoardPeople(board, board.assignable);
  const space = useCurrentSpace();
  if (!offered || !board.assignable || (space.kind === "team" && space.workspace.role === "member")) return null;
  const done = new Set(board.columns.filter((c) => c.kind === "done").map((c) => c.id));
  const chosen = peopleOnOpenSteps(tasks, done);
  const change = async (ids: string[]) => {
    const idOf = (id: string) => (people.data ?? []).find((p) => String(p.id) === id)?.id ?? id;
    await send(job, { assignees: ids.map(idOf) });
  };
  return (
    <section className="space-y-1">
      <h3 className="text-[12px] font-medium text-fg-3">Who’s on the job</h3>
      <p className="text-[12px] text-fg-2">Gives every step not done yet to them. Change a single step from its card.</p>
      <jobSlots.Slot name="peoplePicker" board={board} chosen={chosen} change={(ids) => void change(ids)} disabled={!job.yours} />
    </section>
  );
}
