// A task's time in the tray: the tiles over its sessions and one row per session, the running one
// counting up live.
import { Car, Hourglass, Infinity as InfinityIcon, Timer } from "lucide-react";
import { useTaskTime } from "../../core/cache/hooks.ts";
import { formatDay } from "../../core/cache/time.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, Task, Session } from "../../core/hub/records.ts";
import { classNames } from "../../core/kit/index.ts";
import { formatMoney, moneyValue } from "../../core/model/money.ts";
import { useActiveSession, useNow } from "../../sessions/index.ts";
import { formatClock, formatDuration, taskTimeMs } from "../../sessions/model/index.ts";
import { modeLabels } from "../../sessions/start/index.ts";
import { refOf, timeRow, type TaskTree } from "../model/index.ts";
import { trayTexts } from "./texts.ts";

type TimeSession = {
  id: number;
  kind?: string | null;
  interruptions?: unknown[];
  idle_seconds?: number;
  idle_decision?: "removed" | "kept" | null;
  billing?: { invoice_id?: string | null } | null;
  events?: Session["events"];
  work_minutes?: number;
  rhythm?: Session["rhythm"];
  started_at: number;
  ended_at: number | null;
  status: string;
  focus_seconds?: number;
  overtime_seconds?: number;
  user_name?: string;
  mode?: string;
  billable_minutes?: number | null;
  amount?: number | string | null;
  currency?: string | null;
};

/** The tiles over a task's sessions: money ones when the board bills or some entry is billed or unbilled. */
export function timeTiles(board: Pick<Board, "link" | "job" | "time_only">, sessions: readonly TimeSession[], total: number) {
  const money = (status: string) => sessions.filter((x) => x.status === status).reduce((sum, x) => sum + moneyValue(x.amount), 0);
  const currency = sessions.find((x) => x.currency)?.currency ?? null;
  const bills = (!!board.link || !!board.job) && !board.time_only;
  const tiles: { label: string; value: string; accent?: boolean }[] = [{ label: trayTexts.total, value: formatDuration(total) }];
  if (bills || sessions.some((x) => x.status === "billed" || x.status === "unbilled")) {
    const minutes = sessions.reduce((sum, x) => sum + (x.billable_minutes ?? 0), 0);
    const unbilled = money("unbilled");
    tiles.push(
      { label: trayTexts.billable, value: `${(minutes / 60).toFixed(1)} h` },
      { label: trayTexts.billed, value: formatMoney(money("billed"), currency) },
      { label: trayTexts.unbilled, value: formatMoney(unbilled, currency), accent: unbilled > 0 },
    );
  } else tiles.push({ label: trayTexts.sessions, value: String(sessions.length) });
  return tiles;
}

export function TaskTime({ board, task, tree, zone, now }: { board: Board; task: Task; tree: TaskTree; zone: string; now: number }) {
  const subs = tree.childrenOf.get(task.id) ?? [];
  const time = useTaskTime(
    refOf(task),
    subs.map((s) => s.id),
  );
  const data = time.data as { total_seconds: number; last_worked_at?: string | null; sessions?: TimeSession[] } | undefined;
  const title = subs.length === 0 ? trayTexts.timeTitle : board.parents_as_headings ? trayTexts.timeHeading(subs.length) : trayTexts.timeParent(subs.length);
  const sessions = data?.sessions ?? [];
  const names = new Set(sessions.map((s) => s.user_name)).size > 1;
  // While a session of this task runs, the total counts it up live.
  const active = (useActiveSession().data ?? null) as Session | null;
  const runs = sessions.some((s) => s.status === "running");

  return (
    <section aria-label={title} className="flex flex-col gap-1.5">
      <h3 className="text-[12px] font-medium uppercase tracking-wide text-fg-3">
        {title}
        {data?.last_worked_at ? <span className="ml-2 normal-case">{trayTexts.last(formatDay(data.last_worked_at, false, zone, now))}</span> : null}
      </h3>
      {time.isError && !data ? (
        <p className="text-[12.5px] text-danger">{trayTexts.couldNotLoadTime(errorText(time.error))}</p>
      ) : !data ? (
        <div className="h-10 animate-pulse rounded bg-raised" />
      ) : sessions.length === 0 ? (
        <p className="text-[13px] text-fg-3">{trayTexts.noTime}</p>
      ) : (
        <>
          <TimeTiles board={board} sessions={sessions} total={data.total_seconds} live={runs ? active : null} />
          <ul className="flex flex-col text-[12.5px] text-fg-2">
            {sessions.map((s) => (
              <TimeRowView key={s.id} session={s} live={active && active.id === s.id ? active : null} names={names} zone={zone} now={now} />
            ))}
          </ul>
        </>
      )}
    </section>
  );
}

/** The tiles; while a session of the task runs, the total counts it up every second. */
function TimeTiles({ board, sessions, total, live }: { board: Board; sessions: TimeSession[]; total: number; live: Session | null }) {
  const now = useNow();
  const running = sessions.some((s) => s.status === "running");
  const seconds = running ? Math.floor(taskTimeMs({ total_seconds: total, sessions: sessions as unknown as Session[] }, now, live) / 1000) : total;
  return (
    <div className="flex flex-wrap gap-2">
      {timeTiles(board, sessions, seconds).map((tile) => (
        <div key={tile.label} className="rounded-lg bg-raised px-3 py-2">
          <div className="text-[11px] text-fg-3">{tile.label}</div>
          <div className={classNames("text-[15px] font-medium", tile.accent ? "text-amber" : "text-fg")}>{tile.value}</div>
        </div>
      ))}
    </div>
  );
}

const rowIcons = { pomodoro: Timer, open: InfinityIcon, allotted: Hourglass, travel: Car } as const;

/** One session: date, who, mode, time, interruptions, idle, badge, money, and the running one's line. */
function TimeRowView({ session, live, names, zone, now }: { session: TimeSession; live: Session | null; names: boolean; zone: string; now: number }) {
  const running = session.status === "running";
  const tick = useNow();
  const at = running ? tick : now;
  const row = timeRow(live ? { ...session, ...live, status: session.status } : session, at, formatDuration, formatClock);
  const Icon = rowIcons[row.icon];
  return (
    <li className="flex flex-col py-0.5" data-session={session.id}>
      <div className="flex items-center gap-2">
        <span className="w-28 shrink-0">{formatDay(new Date(session.started_at).toISOString(), false, zone, now)}</span>
        {names ? <span className="truncate">{(session.user_name ?? "").split(" ")[0]}</span> : null}
        <Icon size={12} aria-label={row.icon === "travel" ? trayTexts.travel : modeLabels[row.icon]} className="shrink-0 text-fg-3" />
        <span className={classNames("flex-1", running && "tnum")}>{running ? formatClock(row.workMs) : formatDuration(row.workMs / 1000)}</span>
        {row.interruptions > 0 ? (
          <span className="text-fg-3" title={trayTexts.interruptions(row.interruptions)}>
            {row.interruptions}×
          </span>
        ) : null}
        <span className="text-fg-3">{row.badge}</span>
        {row.money && session.amount != null ? <span className="tnum">{formatMoney(moneyValue(session.amount), session.currency ?? null)}</span> : null}
      </div>
      {row.idle ? <div className="pl-[7.5rem] text-[11.5px] text-fg-3">{row.idle}</div> : null}
      {row.line ? <div className="pl-[7.5rem] text-[11.5px] text-focus">{row.line}</div> : null}
    </li>
  );
}
