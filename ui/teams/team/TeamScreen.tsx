// The Team screen: the current team space live, or the start for someone in no team space.
import { errorText } from "../../core/hub/errorText.ts";
import { HubError } from "../../core/hub/errors.ts";
import { Button } from "../../core/kit/index.ts";
import { useWorkspace, useWorkspaces } from "../../core/spaces/hooks.ts";
import { TeamStart } from "../people/TeamStart.tsx";
import { TeamBoard } from "./TeamBoard.tsx";

export function TeamScreen() {
  const spaces = useWorkspaces();
  const workspace = useWorkspace();
  if (spaces.isPending) {
    return (
      <div className="mx-auto flex w-full max-w-[1100px] flex-col gap-5 p-6" data-testid="team-loading">
        <div className="h-10 w-64 animate-pulse rounded-[10px] bg-track" />
        <div className="grid grid-cols-[repeat(auto-fill,minmax(264px,1fr))] gap-3">
          {Array.from({ length: 6 }, (_, i) => (
            <div key={i} className="h-[164px] animate-pulse rounded-[14px] bg-track" />
          ))}
        </div>
      </div>
    );
  }
  if (spaces.isError && !spaces.data) {
    const missing = spaces.error instanceof HubError && spaces.error.status === 404;
    return (
      <div className="flex flex-col items-center gap-2 p-10 text-center">
        <p className="text-[14px] font-medium text-fg">{missing ? "This hub doesn’t have teams yet" : "Couldn’t load your team"}</p>
        <p className="text-[12.5px] text-fg-2">{missing ? "Update the hub to use teams." : errorText(spaces.error)}</p>
        <Button size="sm" onClick={() => void spaces.refetch()}>
          Retry
        </Button>
      </div>
    );
  }
  if (!workspace) return <TeamStart />;
  return (
    <div className="mx-auto flex w-full max-w-[1100px] flex-col gap-5 p-6">
      <TeamBoard workspace={workspace} />
    </div>
  );
}
