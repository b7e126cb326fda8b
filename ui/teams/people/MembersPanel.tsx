// The space's members under the sidebar's Team entry, each with the glow of their live state, and
// the dots beside the bottom navigation's Team entry in touch mode.
import { ChevronDown, ChevronRight } from "lucide-react";
import { useState } from "react";
import { useBoards } from "../../core/cache/hooks.ts";
import type { PresenceRow } from "../../core/hub/records.ts";
import { usePresence, useWorkspace } from "../../core/spaces/hooks.ts";
import { usePresenceClock } from "./presence.ts";
import { canManageRequests, memberColor, memberShortNames } from "../../core/spaces/model.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useTeamsStore } from "../store.ts";
import { MEMBER_DRAG_TYPE } from "../requests/index.ts";
import { membersShown, presenceState, workingCount, type PresenceState } from "./rules.ts";

const glowOrder: Record<PresenceState, number> = { on: 0, paused: 1, break: 2, idle: 3 };

export function GlowDot({ colour, glow, size = 8 }: { colour: string; glow: PresenceState; size?: number }) {
  const grey = glow === "break" || glow === "idle";
  return (
    <span
      aria-hidden
      data-glow={glow}
      className="inline-block shrink-0 rounded-full"
      style={{
        width: size,
        height: size,
        background: grey ? "var(--vt-text-3)" : colour,
        opacity: glow === "paused" ? 0.5 : glow === "idle" ? 0.5 : 1,
        boxShadow: glow === "on" ? `0 0 0 3px color-mix(in srgb, ${colour} 25%, transparent), 0 0 8px ${colour}` : undefined,
      }}
    />
  );
}

function memberTip(row: PresenceRow, glow: PresenceState): string {
  if (glow === "idle") return row.name;
  if (glow === "break") return `${row.name} · on a break`;
  if (row.session?.task_title) return `${row.name} · ${row.session.task_title}`;
  return `${row.name} · focusing`;
}

export function MembersPanel() {
  const workspace = useWorkspace();
  const presence = usePresence(workspace?.id ?? null);
  const rows = presence.data ?? [];
  const now = usePresenceClock(presence.data);
  const collapsed = useUiStore((s) => s.membersCollapsed);
  const [expanded, setExpanded] = useState(false);
  const me = useAuthStore((s) => (s.user ? Number(s.user.id) : null));
  const boards = useBoards().data ?? [];
  if (!workspace || rows.length === 0) return null;
  const { shown, more } = membersShown(rows, now, expanded);
  const short = memberShortNames(rows);
  const nameOf = new Map(rows.map((r, i) => [r.user_id, short[i]]));
  const working = workingCount(rows, now);
  const mayDrag = canManageRequests(workspace);

  const open = (row: PresenceRow) => {
    const ui = useUiStore.getState();
    const session = row.session;
    const board = session?.board_id ? boards.find((b) => b.id === session.board_id && String(b.connection_id) === String(session.connection_id)) : undefined;
    if (board && session?.task_id) {
      ui.setBoard(`${board.connection_id}:${board.id}`);
      ui.setFlashTask({ board_id: board.id, task_id: session.task_id, colour: memberColor(row) });
      ui.go("board");
      return;
    }
    useTeamsStore.getState().setWeekMember(row.user_id);
    ui.go("team");
  };

  return (
    <div className="ml-6 flex flex-col gap-0.5 py-1" data-testid="members-panel">
      <button
        type="button"
        className="flex items-center gap-1 text-left text-[11.5px] text-fg-3 hover:text-fg-2"
        aria-expanded={!collapsed}
        onClick={() => useUiStore.getState().setMembersCollapsed(!collapsed)}
      >
        {collapsed ? <ChevronRight size={12} /> : <ChevronDown size={12} />}
        <span className="truncate">{workspace.name}</span>
        {collapsed && working > 0 && <span className="text-focus">{working} working</span>}
      </button>
      {!collapsed && (
        <ul className="flex flex-col">
          {shown.map((row) => {
            const glow = presenceState(row, now);
            return (
              <li key={row.user_id}>
                <button
                  type="button"
                  title={memberTip(row, glow)}
                  draggable={mayDrag && row.user_id !== me}
                  onDragStart={(e) => {
                    e.dataTransfer.setData(MEMBER_DRAG_TYPE, String(row.user_id));
                    e.dataTransfer.effectAllowed = "copy";
                  }}
                  className="flex h-6 w-full items-center gap-2 rounded-md px-1.5 text-left text-[12px] text-fg-2 hover:bg-track hover:text-fg"
                  onClick={() => open(row)}
                  data-testid="member-row"
                >
                  <GlowDot colour={memberColor(row)} glow={glow} />
                  <span className="truncate">{nameOf.get(row.user_id)}</span>
                </button>
              </li>
            );
          })}
          {(more > 0 || expanded) && rows.length > 6 && (
            <li>
              <button type="button" className="px-1.5 text-[11.5px] text-fg-3 hover:text-fg-2" onClick={() => setExpanded(!expanded)}>
                {expanded ? "Show fewer" : `+${more} more`}
              </button>
            </li>
          )}
        </ul>
      )}
    </div>
  );
}

/** Up to `max` dots by glow and "+<n>", for the bottom navigation in touch mode. */
export function MemberDots({ max = 8 }: { max?: number }) {
  const workspace = useWorkspace();
  const presence = usePresence(workspace?.id ?? null);
  const rows = presence.data ?? [];
  const now = usePresenceClock(presence.data);
  if (!workspace || rows.length === 0) return null;
  const sorted = rows.map((row, i) => ({ row, i, glow: presenceState(row, now) })).sort((a, b) => glowOrder[a.glow] - glowOrder[b.glow] || a.i - b.i);
  const on = sorted.filter((x) => x.glow === "on").length;
  return (
    <span className="flex items-center gap-0.5" aria-label={`${on} of ${rows.length} working`} title={`${on} of ${rows.length} teammates working`}>
      {sorted.slice(0, max).map(({ row, glow }) => (
        <GlowDot key={row.user_id} colour={memberColor(row)} glow={glow} size={6} />
      ))}
      {rows.length > max && <span className="text-[10px] text-fg-3">+{rows.length - max}</span>}
    </span>
  );
}
