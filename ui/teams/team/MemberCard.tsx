// One member's live card: ring and big time by state, name, role, task line and today's total.
import { Lock } from "lucide-react";
import { memo } from "react";
import type { MemberRole, PresenceRow } from "../../core/hub/records.ts";
import { memberColor, nameInitials, roleLabels } from "../../core/spaces/model.ts";
import { cardView, lastActiveText, todayText, type CardColour } from "../people/rules.ts";
import { MEMBER_DRAG_TYPE } from "../requests/index.ts";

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

export const MemberRing = memo(function MemberRing({
  arc,
  colour,
  full,
  dim,
  initial,
  tint,
}: {
  arc: number;
  colour: CardColour;
  full: boolean;
  dim: boolean;
  initial: string;
  tint: string;
}) {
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
});

export type MemberCardProps = {
  row: PresenceRow;
  now: number;
  startOfToday: number;
  own: boolean;
  role: MemberRole;
  compact?: boolean;
  /** "Ask to pick up a task" for this member, on others' cards of the full board for people who may manage requests. */
  onAsk?: (userId: number) => void;
  /** The avatar drags onto a shared board's queue builder (others' cards, for people who may manage requests). */
  draggable?: boolean;
};

/** Name, role and "You": the same from one tick to the next. */
const CardName = memo(function CardName({ name, role, own }: { name: string; role: MemberRole | null | undefined; own: boolean }) {
  return (
    <div className="flex flex-wrap items-center gap-1.5">
      <span className="line-clamp-2 text-[13.5px] font-medium text-fg">{name}</span>
      <span className="rounded-full bg-track px-1.5 py-0.5 text-[10.5px] text-fg-2">{roleLabels[role ?? "member"]}</span>
      {own && <span className="rounded-full bg-track px-1.5 py-0.5 text-[10.5px] text-focus">You</span>}
    </div>
  );
});

type TaskLineProps = {
  /** Null without a session: `idle` is then the line. */
  task: { title: string | null; board: string | null; travel: boolean; privateOwn: boolean } | null;
  hidden: "Between blocks" | "Focusing" | null;
  idle: string;
};

/** The task line changes with the session, not with the second. */
const TaskLine = memo(
  function TaskLine({ task, hidden, idle }: TaskLineProps) {
    return (
      <div className="min-h-[32px] text-[12px] text-fg-2" data-testid="member-task">
        {hidden ? (
          <span className="flex items-center gap-1">
            <Lock size={12} aria-hidden /> {hidden}
          </span>
        ) : task ? (
          <>
            <span className="flex items-center gap-1 text-fg">
              {task.privateOwn && (
                <span title="Private: teammates see only that you’re focusing">
                  <Lock size={12} aria-hidden />
                </span>
              )}
              <span className="truncate">{task.title}</span>
            </span>
            <span className="block truncate text-fg-3">{task.travel ? `Travelling to ${task.board ?? "the job"} · then this` : task.board}</span>
          </>
        ) : (
          <span className="text-fg-3">{idle}</span>
        )}
      </div>
    );
  },
  (a, b) =>
    a.hidden === b.hidden &&
    a.idle === b.idle &&
    (a.task === b.task ||
      (!!a.task &&
        !!b.task &&
        a.task.title === b.task.title &&
        a.task.board === b.task.board &&
        a.task.travel === b.task.travel &&
        a.task.privateOwn === b.task.privateOwn)),
);

/**
 * A card redraws when its props change; the board hands a card with nothing running the minute, not
 * the second, so its second ticks pass it by.
 */
export const MemberCard = memo(function MemberCard({ row, now, startOfToday, own, role, compact = false, onAsk, draggable = false }: MemberCardProps) {
  const view = cardView(row, now);
  const tint = memberColor(row);
  const session = row.session;
  const hidden = session && !own && (session.private || !session.task_title) ? (view.state === "break" ? "Between blocks" : "Focusing") : null;
  const task = session
    ? { title: session.task_title, board: session.board_name, travel: session.kind === "travel", privateOwn: own && !!session.private }
    : null;
  return (
    <article
      className={`flex flex-col gap-2 rounded-[14px] border border-line bg-surface ${compact ? "p-3" : "p-4"}`}
      data-testid="member-card"
      data-user={row.user_id}
      data-state={view.state}
      aria-label={row.name}
    >
      <div className="flex items-center gap-3">
        <div
          draggable={draggable}
          className={draggable ? "cursor-grab" : undefined}
          data-testid="member-avatar"
          onDragStart={
            draggable
              ? (e) => {
                  e.dataTransfer.setData(MEMBER_DRAG_TYPE, String(row.user_id));
                  e.dataTransfer.effectAllowed = "copy";
                }
              : undefined
          }
        >
          <MemberRing arc={view.arc} colour={view.colour} full={view.full} dim={view.dim} initial={nameInitials(row.name)} tint={tint} />
        </div>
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
      <CardName name={row.name} role={row.role} own={own} />
      <TaskLine task={task} hidden={hidden} idle={session ? "" : lastActiveText(row, now, startOfToday)} />
      <div className="flex items-center justify-between gap-2 border-t border-line pt-2 text-[11.5px] text-fg-3">
        <span>
          Today{" "}
          <span className="tnum text-fg-2" data-testid="member-today">
            {todayText(row, now)}
          </span>
        </span>
        {onAsk && !compact && role !== undefined && (
          <button type="button" className="text-focus hover:underline" aria-label={`Ask ${row.name} to pick up a task`} onClick={() => onAsk(row.user_id)}>
            Ask to pick up a task
          </button>
        )}
      </div>
    </article>
  );
});
