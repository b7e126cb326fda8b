// The member cards of a team space, live: full on the Team screen (header, team filter, the team's
// week, shared queues and requests), compact in the team window (cards only).
import { useQueryClient } from "@tanstack/react-query";
import { Check, ChevronDown, Eye, ExternalLink } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { inDesktopShell, openTeamWindow } from "../../core/bridge/index.ts";
import { useBoards } from "../../core/cache/hooks.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { PresenceRow, Workspace } from "../../core/hub/records.ts";
import { Button, Chip } from "../../core/kit/index.ts";
import { switchSpace, usePresence, useWorkspaces } from "../../core/spaces/hooks.ts";
import { usePresenceClock } from "../people/presence.ts";
import { canManageRequests } from "../../core/spaces/model.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useTeamsStore } from "../store.ts";
import { useActiveSession, useNow, useSessionBreak } from "../../sessions/index.ts";
import { RequestsSection } from "../requests/index.ts";
import { useSpaceTeams } from "../people/hooks.ts";
import { cardNow, cardState, loneNote, roleLine, teamColour, visibilityHint, withOwnRow } from "../people/rules.ts";
import { MemberCard } from "./MemberCard.tsx";
import { teamSlots } from "./slots.ts";
import { TeamWeek } from "./TeamWeek.tsx";

/**
 * The timer's whole-second tick while any card shows a running time (none while the window is
 * hidden); otherwise the presence clock alone.
 */
function useCardClock(rows: PresenceRow[], presenceNow: number): number {
  const running = rows.some((r) => r.session !== null || (r.break_until !== null && r.break_until > presenceNow));
  const tick = useNow(running);
  return running ? Math.max(tick, presenceNow) : presenceNow;
}

function CardPlaceholders({ compact }: { compact: boolean }) {
  return (
    <div className={`grid gap-3 ${compact ? "grid-cols-[repeat(auto-fill,minmax(232px,1fr))]" : "grid-cols-[repeat(auto-fill,minmax(264px,1fr))]"}`}>
      {Array.from({ length: 6 }, (_, i) => (
        <div key={i} className="h-[164px] animate-pulse rounded-[14px] bg-track" />
      ))}
    </div>
  );
}

function useRows(workspace: Workspace, rows: PresenceRow[] | undefined): PresenceRow[] {
  const me = useAuthStore((s) => (s.user ? Number(s.user.id) : null));
  const active = useActiveSession();
  const pause = useSessionBreak();
  const boards = useBoards().data;
  return useMemo(() => {
    if (!rows || me === null) return rows ?? [];
    const session = active.data ?? null;
    const onSpaceBoard =
      !!session &&
      !!boards?.some((b) => b.id === session.board_id && String(b.connection_id) === String(session.connection_id) && b.shared?.workspace_id === workspace.id);
    return withOwnRow(rows, me, { loaded: active.isSuccess, session, onSpaceBoard, breakRunning: pause !== null });
  }, [rows, me, active.data, active.isSuccess, pause, boards, workspace.id]);
}

function SpaceMenu({ workspace }: { workspace: Workspace }) {
  const spaces = useWorkspaces().data ?? [];
  const [open, setOpen] = useState(false);
  if (spaces.length < 2) return <h1 className="truncate text-[17px] font-semibold text-fg">{workspace.name}</h1>;
  return (
    <div className="relative">
      <button
        type="button"
        className="flex items-center gap-1 text-[17px] font-semibold text-fg"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        {workspace.name} <ChevronDown size={14} />
      </button>
      {open && (
        <ul role="menu" className="absolute z-20 mt-1 min-w-[200px] rounded-[10px] border border-line bg-raised p-1 shadow-lg">
          {spaces.map((s) => (
            <li key={s.id}>
              <button
                type="button"
                role="menuitemradio"
                aria-checked={s.id === workspace.id}
                className="flex w-full items-center justify-between gap-2 rounded-md px-2 py-1.5 text-left text-[13px] hover:bg-track"
                onClick={() => {
                  setOpen(false);
                  switchSpace(s.id);
                  useUiStore.getState().setWorkspace(s.id);
                }}
              >
                {s.name} {s.id === workspace.id && <Check size={13} />}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function Header({ workspace, rows, now }: { workspace: Workspace; rows: PresenceRow[]; now: number }) {
  const live = rows.filter((r) => r.session && cardState(r, now) !== "break" && cardState(r, now) !== "idle");
  const travelling = live.filter((r) => r.session?.kind === "travel").length;
  const focusing = live.length - travelling;
  const manages = workspace.role !== "member";
  const manage = () => {
    switchSpace(workspace.id);
    useUiStore.getState().openSettings("space.members");
  };
  return (
    <header className="flex flex-wrap items-center gap-3">
      <div className="flex h-10 w-10 items-center justify-center rounded-[10px] bg-track text-[16px] font-semibold text-fg" aria-hidden>
        {workspace.name.trim().charAt(0).toUpperCase()}
      </div>
      <div className="flex min-w-0 flex-1 flex-col">
        <SpaceMenu workspace={workspace} />
        <p className="flex flex-wrap items-center gap-x-2 text-[12px] text-fg-2">
          <span>
            {workspace.member_count} member{workspace.member_count === 1 ? "" : "s"}
          </span>
          <span data-testid="role-line">{roleLine(workspace.role)}</span>
          <span className="flex items-center gap-1" data-testid="visibility-hint">
            <Eye size={12} aria-hidden /> {visibilityHint(workspace)}
          </span>
        </p>
      </div>
      <div className="flex items-center gap-2 text-[12px] text-fg-2">
        <span className={focusing > 0 ? "animate-pulse text-focus" : ""} data-testid="focusing-now">
          {focusing} focusing now{travelling > 0 ? ` · ${travelling} travelling` : ""}
        </span>
        <Button size="sm" onClick={manage}>
          {manages ? "Manage" : "Team details"}
        </Button>
        {inDesktopShell && (
          <button
            type="button"
            aria-label="Open Team in its own window"
            title="Open in its own window, to keep the team in view"
            className="rounded-md p-1.5 text-fg-2 hover:bg-track"
            onClick={() => void openTeamWindow(workspace.id, workspace.name)}
          >
            <ExternalLink size={15} />
          </button>
        )}
      </div>
    </header>
  );
}

export function TeamBoard({ workspace, compact = false }: { workspace: Workspace; compact?: boolean }) {
  const presence = usePresence(workspace.id);
  const teams = useSpaceTeams(workspace.id).data ?? [];
  const rows = useRows(workspace, presence.data);
  const now = useCardClock(rows, usePresenceClock(presence.data));
  const [teamId, setTeamId] = useState<number | null>(null);
  const me = useAuthStore((s) => (s.user ? Number(s.user.id) : null));
  const team = teams.find((t) => t.id === teamId) ?? null;
  const shown = team ? rows.filter((r) => team.member_ids.includes(r.user_id)) : rows;
  const mayAsk = canManageRequests(workspace);
  const ask = useCallback(
    (userId: number) => useTeamsStore.getState().draftRequest({ workspace_id: workspace.id, board_id: "", task_id: "", to_user_id: userId }),
    [workspace.id],
  );
  const qc = useQueryClient();
  const today = new Date(now);
  const startOfToday = new Date(today.getFullYear(), today.getMonth(), today.getDate()).getTime();
  const note = loneNote(workspace, rows.length);

  return (
    <div className="flex flex-col gap-5" data-testid={compact ? "team-board-compact" : "team-board"}>
      {!compact && <Header workspace={workspace} rows={rows} now={now} />}
      {presence.isPending ? (
        <CardPlaceholders compact={compact} />
      ) : presence.isError && !presence.data ? (
        <div className="flex flex-col items-start gap-2 text-[12.5px] text-fg-2">
          <p className="font-medium text-fg">Couldn’t load the team</p>
          <p>{errorText(presence.error)}</p>
          <Button size="sm" onClick={() => void qc.invalidateQueries({ queryKey: ["presence", workspace.id] })}>
            Retry
          </Button>
        </div>
      ) : (
        <>
          {!compact && teams.length > 0 && (
            <div className="flex flex-wrap gap-1.5" role="group" aria-label="Team filter">
              <Chip active={teamId === null} onClick={() => setTeamId(null)}>
                Everyone
              </Chip>
              {teams.map((t) => (
                <Chip key={t.id} active={t.id === teamId} color={teamColour(t)} onClick={() => setTeamId(t.id)}>
                  {t.name} · {t.member_ids.length}
                </Chip>
              ))}
            </div>
          )}
          <div className={`grid gap-3 ${compact ? "grid-cols-[repeat(auto-fill,minmax(232px,1fr))]" : "grid-cols-[repeat(auto-fill,minmax(264px,1fr))]"}`}>
            {shown.map((row) => (
              <MemberCard
                key={row.user_id}
                row={row}
                now={cardNow(row, now)}
                startOfToday={startOfToday}
                own={row.user_id === me}
                role={workspace.role}
                compact={compact}
                draggable={mayAsk && row.user_id !== me}
                onAsk={!compact && mayAsk && row.user_id !== me ? ask : undefined}
              />
            ))}
          </div>
          {note && (
            <p className="text-[12.5px] text-fg-3" data-testid="lone-note">
              {note}
            </p>
          )}
        </>
      )}
      {!compact && (
        <>
          {workspace.role !== "member" && <TeamWeek workspaceId={workspace.id} memberCount={workspace.member_count} />}
          <teamSlots.Slot name="sharedQueues" workspaceId={workspace.id} />
          <RequestsSection workspaceId={workspace.id} />
        </>
      )}
    </div>
  );
}
