// Spaces, members and teams; task requests; shared queues.
import type {
  Invite,
  MemberRole,
  NextInQueueAnswer,
  PresenceRow,
  SharedQueue,
  SharedQueueItem,
  Team,
  TaskRequest,
  TaskRequestAnswer,
  Workspace,
  WorkspaceRhythm,
  ApiToken,
} from "../records.ts";
import { data, enc, nothing, type HubCore } from "./shared.ts";

export function spaceOperations(core: HubCore) {
  const { request, upload, now } = core;
  const W = (workspaceId: number) => `/workspaces/${workspaceId}`;
  return {
    workspaces: (): Promise<Workspace[]> => request("GET", "/workspaces").then(data<Workspace[]>),
    workspace: (workspaceId: number): Promise<Workspace> => request("GET", W(workspaceId)).then(data<Workspace>),
    createWorkspace: (name: string, blocks?: boolean | null): Promise<Workspace> =>
      request("POST", "/workspaces", blocks === undefined ? { name } : { name, blocks }).then(data<Workspace>),
    joinWorkspace: (code: string): Promise<Workspace> => request("POST", "/workspaces/join", { code }).then(data<Workspace>),
    updateWorkspace: (workspaceId: number, patch: Partial<Workspace>): Promise<Workspace> => request("PATCH", W(workspaceId), patch).then(data<Workspace>),
    uploadWorkspaceLogo: (workspaceId: number, file: Blob, fileName?: string): Promise<Workspace> =>
      upload(`${W(workspaceId)}/logo`, file, fileName ?? (file instanceof File && file.name ? file.name : "logo"), "logo").then(data<Workspace>),
    removeWorkspaceLogo: (workspaceId: number): Promise<Workspace> => request("DELETE", `${W(workspaceId)}/logo`).then(data<Workspace>),
    setWorkspaceRhythm: (workspaceId: number, body: Partial<WorkspaceRhythm>): Promise<Workspace> =>
      request("PUT", `${W(workspaceId)}/rhythm`, body).then(data<Workspace>),
    deleteWorkspace: (workspaceId: number): Promise<void> => request("DELETE", W(workspaceId)).then(nothing),
    inviteToWorkspace: (workspaceId: number, body: { email: string; role: MemberRole }): Promise<Invite> =>
      request("POST", `${W(workspaceId)}/invites`, body).then(data<Invite>),
    revokeWorkspaceInvite: (workspaceId: number, inviteId: number): Promise<void> => request("DELETE", `${W(workspaceId)}/invites/${inviteId}`).then(nothing),
    setMemberRole: (workspaceId: number, userId: number, role: MemberRole): Promise<Workspace> =>
      request("PATCH", `${W(workspaceId)}/members/${userId}`, { role }).then(data<Workspace>),
    setMemberColour: (workspaceId: number, userId: number, colour: string | null): Promise<Workspace> =>
      request("PATCH", `${W(workspaceId)}/members/${userId}`, { colour }).then(data<Workspace>),
    removeMember: (workspaceId: number, userId: number): Promise<void> => request("DELETE", `${W(workspaceId)}/members/${userId}`).then(nothing),
    presence: (workspaceId: number): Promise<PresenceRow[]> => request("GET", `${W(workspaceId)}/presence`).then(data<PresenceRow[]>),
    teams: (workspaceId: number): Promise<Team[]> => request("GET", `${W(workspaceId)}/teams`).then(data<Team[]>),
    createTeam: (workspaceId: number, body: Partial<Team> & { name: string }): Promise<Team> =>
      request("POST", `${W(workspaceId)}/teams`, body).then(data<Team>),
    updateTeam: (workspaceId: number, teamId: number, body: Partial<Team>): Promise<Team> =>
      request("PATCH", `${W(workspaceId)}/teams/${teamId}`, body).then(data<Team>),
    deleteTeam: (workspaceId: number, teamId: number): Promise<void> => request("DELETE", `${W(workspaceId)}/teams/${teamId}`).then(nothing),
    setBoardTeams: (workspaceId: number, body: { provider: string; board_id: string; team_ids: number[] }): Promise<unknown> =>
      request("PUT", `${W(workspaceId)}/board-teams`, body).then(data<unknown>),
    spaceMissive: (workspaceId: number): Promise<unknown> => request("GET", `${W(workspaceId)}/missive`).then(data<unknown>),
    /** Links the space to a Missive organisation; both null unlink it. */
    linkSpaceMissive: (workspaceId: number, body: { connection_id: string | null; organization_id: string | null }): Promise<unknown> =>
      request("PUT", `${W(workspaceId)}/missive`, body).then(data<unknown>),
    spaceIntegrations: (workspaceId: number): Promise<ApiToken[]> => request("GET", `${W(workspaceId)}/integrations`).then(data<ApiToken[]>),
    revokeSpaceIntegration: (workspaceId: number, integrationId: number): Promise<void> =>
      request("DELETE", `${W(workspaceId)}/integrations/${enc(integrationId)}`).then(nothing),

    taskRequests: (workspaceId: number, box: string): Promise<TaskRequest[]> =>
      request("GET", `${W(workspaceId)}/requests`, undefined, { box }).then(data<TaskRequest[]>),
    sendTaskRequest: (workspaceId: number, body: Record<string, unknown>): Promise<TaskRequest> =>
      request("POST", `${W(workspaceId)}/requests`, body).then(data<TaskRequest>),
    editQueue: (requestId: number, body: Record<string, unknown>): Promise<TaskRequest> =>
      request("PATCH", `/requests/${requestId}`, body).then(data<TaskRequest>),
    answerTaskRequest: (requestId: number, answer: string, note?: string | null): Promise<TaskRequestAnswer> => {
      const body: Record<string, unknown> = { answer, at: now() };
      if (note !== undefined && note !== null) body.note = note;
      return request("POST", `/requests/${requestId}/answer`, body);
    },
    withdrawTaskRequest: (requestId: number): Promise<void> => request("DELETE", `/requests/${requestId}`).then(nothing),
    nextInQueue: (requestId: number, options: { complete?: boolean; skip?: boolean } = {}): Promise<NextInQueueAnswer> =>
      request("POST", `/requests/${requestId}/next`, {
        at: now(),
        complete: options.complete ?? true,
        skip: options.skip ?? false,
      }),
    skipQueueItem: (requestId: number, itemId: number, note?: string | null): Promise<TaskRequest> =>
      request("POST", `/requests/${requestId}/items/${itemId}/skip`, note ? { note } : {}).then(data<TaskRequest>),

    sharedQueues: (workspaceId: number): Promise<SharedQueue[]> => request("GET", `${W(workspaceId)}/queues`).then(data<SharedQueue[]>),
    createSharedQueue: (workspaceId: number, body: Record<string, unknown>): Promise<SharedQueue> =>
      request("POST", `${W(workspaceId)}/queues`, body).then(data<SharedQueue>),
    updateSharedQueue: (queueId: number, body: Record<string, unknown>): Promise<SharedQueue> =>
      request("PATCH", `/queues/${queueId}`, body).then(data<SharedQueue>),
    checkSharedQueue: (queueId: number): Promise<SharedQueue> => request("POST", `/queues/${queueId}/check`).then(data<SharedQueue>),
    deleteSharedQueue: (queueId: number): Promise<void> => request("DELETE", `/queues/${queueId}`).then(nothing),
    addToSharedQueue: (queueId: number, items: Array<Record<string, unknown>>): Promise<SharedQueue> =>
      request("POST", `/queues/${queueId}/items`, { items }).then(data<SharedQueue>),
    takeFromSharedQueue: (queueId: number, itemId: number | null, options: { sprint?: boolean } = {}): Promise<SharedQueueItem> => {
      const body: Record<string, unknown> = {};
      if (itemId !== null && itemId !== undefined) body.item_id = itemId;
      if (options.sprint) body.sprint = true;
      return request("POST", `/queues/${queueId}/take`, Object.keys(body).length > 0 ? body : undefined).then(data<SharedQueueItem>);
    },
    putBackSharedItem: (queueId: number, itemId: number): Promise<SharedQueue> =>
      request("POST", `/queues/${queueId}/items/${itemId}/put-back`).then(data<SharedQueue>),
    removeSharedItem: (queueId: number, itemId: number): Promise<SharedQueue> =>
      request("DELETE", `/queues/${queueId}/items/${itemId}`).then(data<SharedQueue>),
  };
}
