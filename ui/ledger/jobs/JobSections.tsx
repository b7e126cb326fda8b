// The summary's lower sections: the days the job is booked in, and how it went.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { queryClient } from "../../frame/cache/queryClient.ts";
import { useBoardTasks, useMe } from "../../frame/cache/hooks.ts";
import { useCurrentSpace } from "../../frame/spaces/hooks.ts";
import { errorText } from "../../frame/hub/errorText.ts";
import { getHub } from "../../frame/hub/index.ts";
import type { Board, Job, Task } from "../../frame/hub/records.ts";
import { Chip, TextInput } from "../../frame/kit/index.ts";
import { showToast } from "../../frame/toast/store.ts";
import { dateRangeLabel } from "../../sessions/model/dates.ts";
import { usualTimeNote } from "../../sessions/model/rules.ts";
import { changeReasons } from "../../sessions/model/texts.ts";
import { updateJob } from "./flow.ts";

async function send(job: Job, body: Record<string, unknown>): Promise<void> {
  try {
    await updateJob(getHub(), queryClient, job, body);
  } catch (e) {
    showToast("error", errorText(e));
  }
}

const todayText = () => new Date().toISOString().slice(0, 10);
const daysBetween = (a: string, b: string) => Math.round((Date.parse(b) - Date.parse(a)) / 86_400_000) + 1;

export function BookedIn({ job, mayEdit }: { job: Job; mayEdit: boolean }) {
  if (job.starts_on === undefined) return null;
  if (!mayEdit && !job.starts_on) return null;
  const range = dateRangeLabel(job.starts_on, job.ends_on, todayText());
  const days = job.starts_on && job.ends_on ? daysBetween(job.starts_on, job.ends_on) : 1;
  return (
    <section className="space-y-1">
      <h3 className="text-[12px] font-medium text-fg-3">
        Booked in{range && ` · ${range}`}{days > 1 && ` (${days} days)`}
      </h3>
      <p className="text-[12px] text-fg-2">
        {mayEdit ? "Shows on Today from its first day until it’s completed. Add a last day for a job over more than one day." : "Set by the job’s owner or a manager."}
      </p>
      {mayEdit && (
        <div className="flex gap-2">
          <label className="flex items-center gap-1.5 text-[12px] text-fg-2">
            First day
            <TextInput type="date" value={job.starts_on ?? ""} onChange={(e) => void send(job, { starts_on: e.target.value || null })} />
          </label>
          {job.starts_on && (
            <label className="flex items-center gap-1.5 text-[12px] text-fg-2">
              Last day
              <TextInput type="date" min={job.starts_on} value={job.ends_on ?? ""} onChange={(e) => void send(job, { ends_on: e.target.value || null })} />
            </label>
          )}
        </div>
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
  const tasks = useBoardTasks(board).data ?? [];
  const people = useQuery({ queryKey: ["boardPeople", board.connection_id, board.id], queryFn: () => getHub().boardPeople(String(board.connection_id), board.id) });
  const space = useCurrentSpace();
  if (!board.assignable || (space.kind === "team" && space.workspace.role === "member")) return null;
  const done = new Set(board.columns.filter((c) => c.kind === "done").map((c) => c.id));
  const chosen = peopleOnOpenSteps(tasks, done);
  const toggle = async (id: string) => {
    const next = chosen.includes(id) ? chosen.filter((x) => x !== id) : [...chosen, id];
    await send(job, { assignees: next.map(Number) });
  };
  return (
    <section className="space-y-1">
      <h3 className="text-[12px] font-medium text-fg-3">Who’s on the job</h3>
      <p className="text-[12px] text-fg-2">Gives every step not done yet to them. Change a single step from its card.</p>
      <div className="flex flex-wrap gap-1.5">
        {(people.data ?? []).map((p) => (
          <Chip key={String(p.id)} active={chosen.includes(String(p.id))} disabled={!job.yours} onClick={() => void toggle(String(p.id))}>
            {p.name}
          </Chip>
        ))}
      </div>
    </section>
  );
}
