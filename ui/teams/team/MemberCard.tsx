// One member's live card: ring and big time by state, name, role, task line and today's total.
import { Lock } from "lucide-react";
import type { MemberRole, PresenceRow } from "../../frame/hub/records.ts";
import { memberColor, nameInitials, roleLabels } from "../../frame/spaces/model.ts";
import { cardView, lastActiveText, todayText, type CardColour } from "../people/rules.ts";

const colourVar: Record<CardColour, string> = {
  focus: "var(--vt-focus)",
  coral: "var(--vt-coral)",
  flow: "var(--vt-flow)",
  amber: "var(--vt-amber)",
  break: "var(--vt-break)",
  muted: "var(--vt-text-3)",
};

const RADIUS = 39;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

export function MemberRing({ arc, colour, full, dim, initial, tint }: { arc: number; colour: CardColour; full: boolean; dim: boolean; initial: string; tint: string }) {
  const shown = full ? 1 : arc;
  return (
    <div className="relative h-[72px] w-[72px] shrink-0">
      <svg viewBox="0 0 120 120" width={72} height={72} aria-hidden>
        <circle cx={60} cy={60} r={RADIUS} fill="none" stroke="var(--vt-track)" strokeWidth={11} />
        {shown > 0 && (
          <circle
            cx={60}
            cy={60}
            r={RADIUS}
            fill="none"
            stroke={colourVar[colour]}
            strokeOpacity={dim ? 0.55 : 1}
            strokeWidth={11}
            strokeLinecap={full ? "butt" : "round"}
            strokeDasharray={`${shown * CIRCUMFERENCE} ${CIRCUMFERENCE}`}
            transform="rotate(-90 60 60)"
          />
        )}
      </svg>
      <span className="absolute inset-0 flex items-center justify-center text-[15px] font-semibold" style={{ color: tint }}>
        {initial}
      </span>
    </div>
  );
}

export type MemberCardProps = {
  row: PresenceRow;
  now: number;
  startOfToday: number;
  own: boolean;
  role: MemberRole;
  compact?: boolean;
  /** "Ask to pick up a task", on others' cards of the full board for people who may manage requests. */
  onAsk?: () => void;
};

export function MemberCard({ row, now, startOfToday, own, role, compact = false, onAsk }: MemberCardProps) {
  const view = cardView(row, now);
  const tint = memberColor(row);
  const session = row.session;
  const hidden = session && !own && (session.private || !session.task_title);
  const inBreak = view.state === "break";
  return (
    <article
      className={`flex flex-col gap-2 rounded-[14px] border border-line bg-surface ${compact ? "p-3" : "p-4"}`}
      data-testid="member-card"
      data-user={row.user_id}
      data-state={view.state}
      aria-label={row.name}
    >
      <div className="flex items-center gap-3">
        <MemberRing arc={view.arc} colour={view.colour} full={view.full} dim={view.dim} initial={nameInitials(row.name)} tint={tint} />
        <div className="flex min-w-0 flex-col">
          {view.time && (
            <span className="tnum text-[22px] font-semibold leading-tight text-fg" data-testid="member-time">
              {view.time}
            </span>
          )}
          {view.label && (
            <span className="text-[11.5px]" style={{ color: colourVar[view.colour] }} data-testid="member-label">
              {view.label}
            </span>
          )}
        </div>
      </div>
      <div className="flex flex-wrap items-center gap-1.5">
        <span className="line-clamp-2 text-[13.5px] font-medium text-fg">{row.name}</span>
        <span className="rounded-full bg-track px-1.5 py-0.5 text-[10.5px] text-fg-2">{roleLabels[row.role ?? "member"]}</span>
        {own && <span className="rounded-full bg-track px-1.5 py-0.5 text-[10.5px] text-focus">You</span>}
      </div>
      <div className="min-h-[32px] text-[12px] text-fg-2" data-testid="member-task">
        {session ? (
          hidden ? (
            <span className="flex items-center gap-1">
              <Lock size={12} aria-hidden /> {inBreak ? "Between blocks" : "Focusing"}
            </span>
          ) : (
            <>
              <span className="flex items-center gap-1 text-fg">
                {own && session.private && (
                  <span title="Private: teammates see only that you’re focusing">
                    <Lock size={12} aria-hidden />
                  </span>
                )}
                <span className="truncate">{session.task_title}</span>
              </span>
              <span className="block truncate text-fg-3">
                {session.kind === "travel" ? `Travelling to ${session.board_name ?? "the job"} · then this` : session.board_name}
              </span>
            </>
          )
        ) : (
          <span className="text-fg-3">{lastActiveText(row, now, startOfToday)}</span>
        )}
      </div>
      <div className="flex items-center justify-between gap-2 border-t border-line pt-2 text-[11.5px] text-fg-3">
        <span>
          Today <span className="tnum text-fg-2" data-testid="member-today">{todayText(row, now)}</span>
        </span>
        {onAsk && !compact && role !== undefined && (
          <button type="button" className="text-focus hover:underline" aria-label={`Ask ${row.name} to pick up a task`} onClick={onAsk}>
            Ask to pick up a task
          </button>
        )}
      </div>
    </article>
  );
}
