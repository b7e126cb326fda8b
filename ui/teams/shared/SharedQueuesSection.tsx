// The Team screen's "Shared queues": a panel per queue of the space, or how to make the first one.
import { errorText } from "../../core/hub/errorText.ts";
import { Button, SectionLabel, Spinner } from "../../core/kit/index.ts";
import { memberColor, workspaceColor } from "../../core/spaces/model.ts";
import { usePresence, useWorkspaceDetail, useWorkspaces } from "../../core/spaces/hooks.ts";
import { useActiveSession } from "../../sessions/index.ts";
import { useSpaceTeams } from "../people/hooks.ts";
import { useSharedQueues, useUserId } from "./hooks.ts";
import { sharedDeps } from "./links.ts";
import { openSharedItems } from "./rules.ts";
import { SharedQueuePanel } from "./SharedQueuePanel.tsx";
import { sharedTexts as t } from "./texts.ts";
import type { SharedQueue } from "../../core/hub/records.ts";

/** A queue's colour: its team's, else the space's, else the muted text colour. */
export function queueColour(
  queue: SharedQueue,
  teams: readonly { id: number; colour?: string | null }[],
  space: { id: number; colour?: string | null } | null,
): string {
  const team = queue.team_id !== null ? teams.find((x) => x.id === queue.team_id) : null;
  return team?.colour || (space ? workspaceColor(space) : "var(--vt-fg-3)");
}

/** Everything a panel needs about its space: members, teams, presence, rights, the running task. */
export function usePanelContext(workspaceId: number) {
  const userId = useUserId();
  const space = (useWorkspaces().data ?? []).find((w) => w.id === workspaceId) ?? null;
  const detail = useWorkspaceDetail(workspaceId).data ?? null;
  const teams = useSpaceTeams(workspaceId).data ?? [];
  const presence = usePresence(workspaceId).data ?? [];
  const session = useActiveSession().data ?? null;
  const members = detail?.members ?? [];
  return {
    userId,
    space,
    teams,
    members,
    presence,
    mayMakeBoards: space?.can_make_boards !== false && !!space,
    running: session && session.task_id !== null && session.board_id !== null ? { board_id: session.board_id, task_id: session.task_id } : null,
    memberColour: (id: number) => {
      const m = members.find((x) => x.user_id === id);
      return m ? memberColor(m) : memberColor({ user_id: id });
    },
  };
}

export function SharedQueuesSection({ workspaceId }: { workspaceId: number }) {
  const query = useSharedQueues(workspaceId);
  const c = usePanelContext(workspaceId);
  const queues = query.data ?? [];
  if (!c.mayMakeBoards && queues.length === 0) return null;
  const waiting = queues.reduce((sum, q) => sum + openSharedItems(q, c.userId, sharedDeps().now()).length, 0);
  return (
    <section className="flex flex-col gap-2" aria-label={t.sectionTitle} data-testid="shared-queues-section">
      <SectionLabel right={queues.length > 0 ? <span className="text-[12px] text-fg-3">{t.waiting(waiting)}</span> : undefined}>{t.sectionTitle}</SectionLabel>
      {query.isPending ? (
        <Spinner />
      ) : query.isError && queues.length === 0 ? (
        <div className="flex items-center gap-2 text-[12.5px] text-fg-2">
          <span>{errorText(query.error)}</span>
          <Button size="sm" onClick={() => void query.refetch()}>
            Retry
          </Button>
        </div>
      ) : queues.length === 0 ? (
        <p className="text-[12.5px] text-fg-3">{t.noneYet}</p>
      ) : (
        queues.map((queue) => (
          <SharedQueuePanel
            key={queue.id}
            queue={queue}
            userId={c.userId}
            mayMakeBoards={c.mayMakeBoards}
            colour={queueColour(queue, c.teams, c.space)}
            teams={c.teams}
            members={c.members}
            presence={c.presence}
            memberColour={c.memberColour}
            running={c.running}
          />
        ))
      )}
    </section>
  );
}
