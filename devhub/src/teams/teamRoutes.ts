// Teams inside a space: making and changing them, the boards they are kept to, the team's week, and
// the presence of every member as the caller may see it.
import type { Session } from "../../../ui/core/hub/records.ts";
import { sessionStateAt } from "../../../ui/sessions/model/fold.ts";
import { json, noContent } from "../core/http.ts";
import { fields } from "../core/input.ts";
import type { Router } from "../core/router.ts";
import { boardsChanged, spaceMembers, teamChanged } from "../realtime/events.ts";
import { idOf } from "../spaces/spaceRoutes.ts";
import { roleIn } from "../spaces/spaces.ts";
import { presence } from "./presence.ts";
import { createTeam, deleteTeam, setBoardTeams, teamsOf, teamWeek, updateTeam } from "./teams.ts";

const foldPhase = (session: Session, now: number) => sessionStateAt(session, now).phase;

export function teamRoutes(router: Router): void {
  router.get("/api/workspaces/:id/teams", ({ hub, params, caller }) => {
    const id = idOf(params.id);
    roleIn(hub, id, caller.userId);
    return json({ data: teamsOf(hub, id) });
  });

  router.post("/api/workspaces/:id/teams", ({ hub, params, body, caller }) => {
    const id = idOf(params.id);
    const team = createTeam(hub, id, caller.userId, fields(body));
    teamChanged(hub, id);
    return json({ data: team }, 201);
  });

  router.patch("/api/workspaces/:id/teams/:team_id", ({ hub, params, body, caller }) => {
    const id = idOf(params.id);
    const team = updateTeam(hub, id, idOf(params.team_id), caller.userId, fields(body));
    teamChanged(hub, id);
    boardsChanged(hub, spaceMembers(hub, id));
    return json({ data: team });
  });

  router.delete("/api/workspaces/:id/teams/:team_id", ({ hub, params, caller }) => {
    const id = idOf(params.id);
    deleteTeam(hub, id, idOf(params.team_id), caller.userId);
    teamChanged(hub, id);
    boardsChanged(hub, spaceMembers(hub, id));
    return noContent();
  });

  router.put("/api/workspaces/:id/board-teams", ({ hub, params, body, caller }) => {
    const id = idOf(params.id);
    const answer = setBoardTeams(hub, id, caller.userId, fields(body));
    teamChanged(hub, id);
    boardsChanged(hub, spaceMembers(hub, id));
    return json({ data: answer });
  });

  router.get("/api/workspaces/:id/week", ({ hub, params, query, caller }) =>
    json({ data: teamWeek(hub, idOf(params.id), caller.userId, query.start, query.tz) }),
  );

  router.get("/api/workspaces/:id/presence", ({ hub, params, caller }) => json({ data: presence(hub, idOf(params.id), caller.userId, foldPhase) }));
}
