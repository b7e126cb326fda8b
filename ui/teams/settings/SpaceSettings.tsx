// A team space's own settings: members and invites, look, rules, focus blocks, and leaving or
// deleting, each section a file beside this one. Every change goes through the space operations,
// which report their own failures.
import { errorText } from "../../core/hub/errorText.ts";
import { Button } from "../../core/kit/index.ts";
import { useWorkspaceDetail } from "../../core/spaces/hooks.ts";
import { FocusSection } from "./FocusSection.tsx";
import { LeaveSection } from "./LeaveSection.tsx";
import { LookSection } from "./LookSection.tsx";
import { MembersSection } from "./MembersSection.tsx";
import { RulesSection } from "./RulesSection.tsx";

export type SpaceSection = "space.members" | "space.look" | "space.rules" | "space.focus" | "space.leave";

export function SpaceSettings({ workspaceId, section, onGone }: { workspaceId: number; section: SpaceSection; onGone: () => void }) {
  const detail = useWorkspaceDetail(workspaceId);
  if (detail.isPending) {
    return (
      <div className="flex flex-col gap-3">
        {[0, 1, 2].map((i) => (
          <div key={i} className="h-16 animate-pulse rounded-[12px] bg-track" />
        ))}
      </div>
    );
  }
  if (!detail.data) {
    return (
      <div className="flex flex-col items-start gap-2 text-[12.5px]">
        <p className="font-medium text-fg">Couldn’t load this team</p>
        <p className="text-fg-2">{errorText(detail.error)}</p>
        <Button size="sm" onClick={() => void detail.refetch()}>
          Retry
        </Button>
      </div>
    );
  }
  const workspace = detail.data;
  switch (section) {
    case "space.members":
      return <MembersSection workspace={workspace} />;
    case "space.look":
      return <LookSection key={`${workspace.name}|${workspace.currency}`} workspace={workspace} />;
    case "space.rules":
      return <RulesSection workspace={workspace} />;
    case "space.focus":
      return <FocusSection workspace={workspace} />;
    case "space.leave":
      return <LeaveSection workspace={workspace} onGone={onGone} />;
  }
}
