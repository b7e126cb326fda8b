// A team space's Missive link: to the owner's Missive organisation, then each Missive team to a team here.
import { errorText } from "../../core/hub/errorText.ts";
import type { Team, Workspace } from "../../core/hub/records.ts";
import { getHub } from "../../core/hub/session.ts";
import { Button, Surface } from "../../core/kit/index.ts";
import { useWorkspaceDetail } from "../../core/spaces/hooks.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { rereadSpaceTeams, useSpaceTeams } from "../../teams/people/index.ts";
import { connectSpaceMissive, refreshSpaceMissive, useSpaceMissive } from "../../teams/settings/index.ts";
import { missiveAddition, missiveTexts as T, type SpaceMissive } from "./model/missive.ts";
import { SettingsBlock } from "../../core/settings/Section.tsx";
import { settingsTexts } from "./texts.ts";

export function SpaceMissiveSection({ workspace }: { workspace: Workspace }) {
  const link = useSpaceMissive<SpaceMissive>(workspace.id);
  const teams = useSpaceTeams(workspace.id);
  const detail = useWorkspaceDetail(workspace.id);
  const owner = workspace.role === "owner";
  const space = workspace.name;

  // A team made from a Missive team, linked or unlinked: the teams and the link are read again.
  const act = async (run: () => Promise<unknown>) => {
    try {
      await run();
      rereadSpaceTeams(workspace.id);
    } catch (error) {
      showToast("error", errorText(error));
    }
    refreshSpaceMissive(workspace);
  };
  const linkTo = (connectionId: string | null, organizationId: string | null) => connectSpaceMissive(workspace, connectionId, organizationId);

  const data = link.data;
  const byName = (id: number) => detail.data?.members?.find((m) => m.user_id === id)?.name ?? T.someone;
  const teamById = (id: number | null) => (teams.data ?? []).find((t) => t.id === id) ?? null;
  const freeTeams = (teams.data ?? []).filter((t) => !t.missive_team_id);

  const addPeople = (missiveTeam: SpaceMissive["teams"][number], team: Team) => {
    const addition = missiveAddition(missiveTeam, team, space);
    if (!addition) return;
    ask({
      title: addition.title,
      body: addition.body,
      confirmLabel: T.addThem,
      onConfirm: () => act(() => getHub().updateTeam(workspace.id, team.id, { member_ids: [...team.member_ids, ...addition.ids] })),
    });
  };

  return (
    <SettingsBlock title={settingsTexts.sections["space.missive"]}>
      <p className="text-[12px] text-fg-3">{T.intro(space)}</p>
      {link.isPending ? (
        <div className="h-12 animate-pulse rounded-[12px] bg-raised" aria-busy />
      ) : link.isError ? (
        <div className="flex items-center gap-3 text-[13px] text-danger">
          {errorText(link.error)}
          <Button size="sm" onClick={() => void link.refetch()}>
            Retry
          </Button>
        </div>
      ) : !data!.linked ? (
        owner ? (
          data!.organizations.length === 0 ? (
            <p className="text-[13px] text-fg-2">{T.connectFirst}</p>
          ) : (
            <div className="flex flex-wrap items-center gap-2">
              <span className="text-[13px] text-fg-2">{T.whichOrg}</span>
              {data!.organizations.map((org) => (
                <Button key={org.id} size="sm" onClick={() => void linkTo(data!.connection_id, org.id)}>
                  {org.name}
                </Button>
              ))}
            </div>
          )
        ) : (
          <p className="text-[13px] text-fg-2">{T.notLinked(space)}</p>
        )
      ) : (
        <>
          <div className="flex items-center gap-3">
            <p className="min-w-0 flex-1 text-[13px] text-fg-2">{T.linked(data!.linked.organization_name, byName(data!.linked.by), space)}</p>
            {owner && (
              <Button
                size="sm"
                variant="danger"
                onClick={() =>
                  ask({
                    title: T.unlinkTitle(space, data!.linked!.organization_name),
                    body: T.unlinkBody,
                    confirmLabel: T.unlink,
                    onConfirm: () => void linkTo(null, null),
                  })
                }
              >
                {T.unlink}
              </Button>
            )}
          </div>
          {data!.teams.map((mt) => {
            const team = teamById(mt.vantle_team_id);
            const inSpace = mt.people.filter((p) => p.user_id !== null).length;
            const addition = team ? missiveAddition(mt, team, space) : null;
            return (
              <Surface key={mt.id} className="flex flex-col gap-2 p-3">
                <div className="flex items-baseline gap-2">
                  <span className="text-[13px] font-medium text-fg">{mt.name}</span>
                  <span className="text-[12px] text-fg-3">{T.counts(mt.people.length, inSpace, space)}</span>
                </div>
                {team ? (
                  <div className="flex flex-wrap items-center gap-2">
                    <span className="text-[12px] text-fg-2">{T.linkedTo(team.name)}</span>
                    {addition && (
                      <Button size="sm" onClick={() => addPeople(mt, team)}>
                        {T.addPeople(mt.name, addition.ids.length)}
                      </Button>
                    )}
                    <Button size="sm" variant="ghost" onClick={() => void act(() => getHub().updateTeam(workspace.id, team.id, { missive_team_id: null }))}>
                      {T.unlink}
                    </Button>
                  </div>
                ) : (
                  <div className="flex flex-wrap items-center gap-2">
                    <Button size="sm" onClick={() => void act(() => getHub().createTeam(workspace.id, { name: mt.name, missive_team_id: mt.id }))}>
                      {T.makeTeam}
                    </Button>
                    {freeTeams.map((t) => (
                      <Button
                        key={t.id}
                        size="sm"
                        variant="ghost"
                        onClick={() => void act(() => getHub().updateTeam(workspace.id, t.id, { missive_team_id: mt.id }))}
                      >
                        {T.linkTo(t.name)}
                      </Button>
                    ))}
                  </div>
                )}
              </Surface>
            );
          })}
        </>
      )}
    </SettingsBlock>
  );
}
