// The team's week for the owner and managers: each person's time per day on this space's boards.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ChevronLeft, ChevronRight } from "lucide-react";
import { Fragment, useEffect, useRef, useState } from "react";
import { getHub } from "../../core/hub/session.ts";
import { SectionLabel } from "../../core/kit/index.ts";
import { memberColor } from "../../core/spaces/model.ts";
import { useTeamsStore } from "../store.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { dateKey, stepWeek, weekCell, weekLabel, weekStart } from "../people/rules.ts";

type Seconds = { worked_seconds: number; travel_seconds: number };
export type TeamWeekAnswer = {
  start: string;
  end: string;
  people: (Seconds & {
    user_id: number;
    name: string;
    colour: string | null;
    days: (Seconds & { key: string })[];
    totals: Seconds;
    boards: (Seconds & { board_id: string | null; board_name: string; private: boolean })[];
  })[];
  totals: Seconds;
};

const dayNames = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];
const zone = () => Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";

export function TeamWeek({ workspaceId, memberCount }: { workspaceId: number; memberCount: number }) {
  const [offset, setOffset] = useState(0);
  const [open, setOpen] = useState<number | null>(null);
  const start = weekStart(new Date(), offset);
  const startKey = dateKey(start);
  const tz = zone();
  const week = useQuery({
    queryKey: ["teamWeek", workspaceId, startKey, tz],
    queryFn: () => getHub().teamWeek(workspaceId, { start: startKey, tz }) as Promise<TeamWeekAnswer>,
    placeholderData: (previous) => previous,
  });
  const qc = useQueryClient();
  // Someone joining or leaving changes the rows: the weeks are read again.
  const seenCount = useRef(memberCount);
  useEffect(() => {
    if (seenCount.current === memberCount) return;
    seenCount.current = memberCount;
    void qc.invalidateQueries({ queryKey: ["teamWeek", workspaceId] });
  }, [memberCount, workspaceId, qc]);
  const section = useRef<HTMLElement>(null);
  const weekMember = useTeamsStore((s) => s.weekMember);
  useEffect(() => {
    if (weekMember === null) return;
    setOpen(weekMember);
    section.current?.scrollIntoView?.({ behavior: "smooth", block: "start" });
    useTeamsStore.getState().setWeekMember(null);
  }, [weekMember]);
  const todayIndex = offset === 0 ? (new Date().getDay() + 6) % 7 : -1;
  const data = week.data;

  return (
    <section ref={section} className="flex flex-col gap-2" aria-label="The team’s week" data-testid="team-week">
      <SectionLabel
        right={
          <span className="flex items-center gap-1 text-[12px] text-fg-2">
            <button type="button" aria-label="The week before" title="The week before" onClick={() => setOffset((o) => stepWeek(o, -1))}>
              <ChevronLeft size={14} />
            </button>
            <span data-testid="week-label">{weekLabel(offset, start)}</span>
            <button type="button" aria-label="The week after" title="The week after" disabled={offset === 0} onClick={() => setOffset((o) => stepWeek(o, 1))}>
              <ChevronRight size={14} />
            </button>
          </span>
        }
      >
        The team’s week
      </SectionLabel>
      {week.isError && !data ? (
        <p className="text-[12.5px] text-fg-2">Couldn’t load the week.</p>
      ) : !data ? (
        <div className="flex flex-col gap-1.5">
          {[0, 1, 2].map((i) => (
            <div key={i} className="h-7 animate-pulse rounded-md bg-track" />
          ))}
        </div>
      ) : (
        <div className="overflow-x-auto rounded-[12px] border border-line">
          <table className="w-full text-[12px]">
            <thead>
              <tr className="text-fg-3">
                <th className="min-w-[120px] px-3 py-2 text-left font-medium">Name</th>
                {dayNames.map((d, i) => (
                  <th key={d} className={`px-2 py-2 text-right font-medium ${i === todayIndex ? "text-focus" : ""}`}>
                    {d}
                  </th>
                ))}
                <th className="px-3 py-2 text-right font-medium">Total</th>
              </tr>
            </thead>
            <tbody>
              {data.people.map((p) => (
                <Fragment key={p.user_id}>
                  <tr
                    className="cursor-pointer border-t border-line hover:bg-raised"
                    onClick={() => setOpen(open === p.user_id ? null : p.user_id)}
                    data-testid="week-row"
                  >
                    <td className="px-3 py-2">
                      <span className="mr-2 inline-block h-2 w-2 rounded-full" style={{ background: memberColor(p) }} />
                      {p.name}
                    </td>
                    {p.days.map((d, i) => (
                      <td
                        key={d.key}
                        className={`tnum px-2 py-2 text-right ${i === todayIndex ? "bg-track/40" : ""}`}
                        title={d.travel_seconds >= 60 ? `${formatDuration(d.travel_seconds)} travel` : undefined}
                      >
                        {weekCell(d.worked_seconds)}
                      </td>
                    ))}
                    <td className="tnum px-3 py-2 text-right font-medium">{weekCell(p.totals.worked_seconds)}</td>
                  </tr>
                  {open === p.user_id && (
                    <tr className="border-t border-line bg-raised/40">
                      <td colSpan={9} className="px-5 py-2 text-fg-2">
                        {p.boards.length === 0 ? (
                          <p>No time on this space’s boards this week.</p>
                        ) : (
                          <ul className="flex flex-col gap-0.5">
                            {p.boards.map((b) => (
                              <li key={`${b.board_id}:${b.private}`} className={b.private ? "italic" : ""}>
                                {b.board_name} · {formatDuration(b.worked_seconds)}
                                {b.travel_seconds >= 60 ? ` + ${formatDuration(b.travel_seconds)} travel` : ""}
                              </li>
                            ))}
                          </ul>
                        )}
                        {p.totals.travel_seconds >= 60 && (
                          <p className="mt-1">{formatDuration(p.totals.travel_seconds)} travelling this week, on top of the hours above.</p>
                        )}
                      </td>
                    </tr>
                  )}
                </Fragment>
              ))}
            </tbody>
          </table>
          <div className="flex items-center justify-between border-t border-line px-3 py-2 text-[11.5px] text-fg-3">
            <span>Time on this space’s boards. Private sessions count their hours, without the board.</span>
            <span className="tnum text-fg-2">
              {weekCell(data.totals.worked_seconds)}
              {data.totals.travel_seconds >= 60 ? ` + ${formatDuration(data.totals.travel_seconds)} travel` : ""}
            </span>
          </div>
        </div>
      )}
    </section>
  );
}
