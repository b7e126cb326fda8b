// Teammates' live glow on a board card (an outline in their colours and their initials) and on a
// list row (a bar down the left edge and the initials).
import type { Board, Task } from "../../core/hub/records.ts";
import { usePresenceGlowStore, type GlowMember } from "./presence.ts";
import { cardGlowShadow, glowInitials, rowGlowBar } from "./rules.ts";

const useGlowOn = (board: Board, task: Task): GlowMember[] | undefined => usePresenceGlowStore((s) => s.byTask[`${board.id}:${task.id}`]);

function Initials({ members, className }: { members: GlowMember[]; className: string }) {
  const { shown, more } = glowInitials(members);
  return (
    <span className={className} aria-label={`${members.map((m) => m.name).join(", ")} on this`}>
      {shown.map((m, i) => (
        <span
          key={m.user_id}
          title={members.find((x) => x.user_id === m.user_id)?.name}
          className="flex h-4 min-w-4 items-center justify-center rounded-full px-1 text-[9px] font-semibold text-white ring-1 ring-surface"
          style={{ background: m.colour, opacity: m.glow === "on" ? 1 : 0.55, marginLeft: i === 0 ? 0 : -4 }}
        >
          {m.initials}
        </span>
      ))}
      {more > 0 && <span className="ml-0.5 text-[9px] text-fg-3">+{more}</span>}
    </span>
  );
}

export function PresenceGlow({ board, task }: { board: Board; task: Task }) {
  const members = useGlowOn(board, task);
  if (!members || members.length === 0) return null;
  const shadow = cardGlowShadow(members);
  return (
    <>
      {shadow && <span aria-hidden className="pointer-events-none absolute inset-0 rounded-lg" style={{ boxShadow: shadow }} data-testid="presence-glow" />}
      {/* Inside the card's top corner (a column's scroll box would cut them off above it), giving way to its hover buttons. */}
      <Initials members={members} className="absolute right-2 top-2 flex items-center transition-opacity group-focus-within:opacity-0 group-hover:opacity-0" />
    </>
  );
}

export function PresenceRowGlow({ board, task }: { board: Board; task: Task }) {
  const members = useGlowOn(board, task);
  if (!members || members.length === 0) return null;
  const bar = rowGlowBar(members);
  return (
    <>
      {bar && (
        <span
          aria-hidden
          className="pointer-events-none absolute bottom-0 left-0 top-0 flex w-[3px] flex-col"
          style={{ opacity: bar.opacity }}
          data-testid="presence-row-glow"
        >
          {bar.colours.map((colour, i) => (
            <span key={i} className="flex-1" style={{ background: colour }} />
          ))}
        </span>
      )}
      <Initials members={members} className="order-last flex shrink-0 items-center" />
    </>
  );
}
