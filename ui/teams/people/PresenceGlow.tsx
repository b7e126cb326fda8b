// Teammates' live glow on a board card: an outline in their colours and their initials.
import type { Board, Task } from "../../frame/hub/records.ts";
import { usePresenceGlowStore } from "../../frame/spaces/presence.ts";
import { cardGlowShadow, glowInitials } from "./rules.ts";

export function PresenceGlow({ board, task }: { board: Board; task: Task }) {
  const members = usePresenceGlowStore((s) => s.byTask[`${board.id}:${task.id}`]);
  if (!members || members.length === 0) return null;
  const shadow = cardGlowShadow(members);
  const { shown, more } = glowInitials(members);
  return (
    <>
      {shadow && <span aria-hidden className="pointer-events-none absolute inset-0 rounded-lg" style={{ boxShadow: shadow }} data-testid="presence-glow" />}
      <span className="absolute -top-2 right-2 flex items-center" aria-label={`${members.map((m) => m.name).join(", ")} on this`}>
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
    </>
  );
}
