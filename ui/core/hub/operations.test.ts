// The wire contract of every hub operation: method, path, query, body and what the call resolves with.
import { describe, expect, it } from "vitest";
import { HubClient } from "./client.ts";
import { recordingFetch } from "./test/recordingFetch.ts";

const NOW = 1_700_000_000_000;
const answer = {
  data: { ours: true, marker: "data" },
  user: { id: 7 },
  settings: { theme: "light" },
  sprint: { cards: [] },
  run: { taken: [] },
  mode: "invite",
  break: { until: 5 },
  held: { id: 9 },
  extra: 1,
};

type Unwrap = "data" | "user" | "settings" | "sprint" | "run" | "mode" | "whole" | "nothing" | ((value: unknown) => void);
type Row = [name: string, call: (hub: HubClient) => Promise<unknown>, request: string, body: unknown, unwrap: Unwrap];

const B = "/api/connections/c1/boards/b1";
const T = `${B}/tasks/t1`;
const file = new Blob(["hello"], { type: "text/plain" });

const rows: Row[] = [
  // Sign-in and account
  ["registrationMode", (h) => h.registrationMode(), "GET /api/auth/registration", undefined, "mode"],
  [
    "register",
    (h) => h.register({ name: "A", email: "a@b.co", password: "pw", device_name: "D" }),
    "POST /api/auth/register",
    { name: "A", email: "a@b.co", password: "pw", device_name: "D" },
    "whole",
  ],
  [
    "login",
    (h) => h.login({ email: "a@b.co", password: "pw", device_name: "D" }),
    "POST /api/auth/login",
    { email: "a@b.co", password: "pw", device_name: "D" },
    "whole",
  ],
  ["logout", (h) => h.logout(), "POST /api/auth/logout", undefined, "nothing"],
  ["forgotPassword", (h) => h.forgotPassword("a@b.co"), "POST /api/auth/forgot", { email: "a@b.co" }, "nothing"],
  [
    "resetPassword",
    (h) => h.resetPassword({ email: "a@b.co", code: "123456", password: "pw", device_name: "D" }),
    "POST /api/auth/reset",
    { email: "a@b.co", code: "123456", password: "pw", device_name: "D" },
    "whole",
  ],
  ["verifyEmail", (h) => h.verifyEmail("123456"), "POST /api/auth/verify", { code: "123456" }, "user"],
  ["resendVerification", (h) => h.resendVerification(), "POST /api/auth/verify/resend", undefined, "nothing"],
  ["me", (h) => h.me(), "GET /api/me", undefined, "user"],
  ["updateSettings", (h) => h.updateSettings({ timezone: "Europe/London" }), "PUT /api/me/settings", { timezone: "Europe/London" }, "settings"],
  ["updateProfile", (h) => h.updateProfile({ name: "Bo" }), "PUT /api/me/profile", { name: "Bo" }, "user"],
  [
    "changePassword",
    (h) => h.changePassword({ current_password: "a", password: "b" }),
    "PUT /api/me/password",
    { current_password: "a", password: "b" },
    "nothing",
  ],
  ["changeEmail", (h) => h.changeEmail({ email: "n@b.co", current_password: "a" }), "PUT /api/me/email", { email: "n@b.co", current_password: "a" }, "nothing"],
  ["confirmEmail", (h) => h.confirmEmail("654321"), "POST /api/me/email/confirm", { code: "654321" }, "user"],
  ["devices", (h) => h.devices(), "GET /api/me/devices", undefined, "data"],
  ["signOutDevice", (h) => h.signOutDevice(4), "DELETE /api/me/devices/4", undefined, "nothing"],
  ["signOutOtherDevices", (h) => h.signOutOtherDevices(), "DELETE /api/me/devices", undefined, "nothing"],
  ["requestExport", (h) => h.requestExport(), "POST /api/me/export", undefined, "nothing"],
  ["deleteAccount", (h) => h.deleteAccount("pw"), "DELETE /api/me", { current_password: "pw", confirm: "DELETE" }, "nothing"],
  // Notifications and phone registrations
  ["notifications", (h) => h.notifications(), "GET /api/me/notifications", undefined, "whole"],
  ["readNotifications", (h) => h.readNotifications([1, 2]), "POST /api/me/notifications/read", { ids: [1, 2] }, "nothing"],
  ["notificationPrefs", (h) => h.notificationPrefs(), "GET /api/me/notifications/prefs", undefined, "data"],
  ["updateNotificationPrefs", (h) => h.updateNotificationPrefs({ quiet: null }), "PUT /api/me/notifications/prefs", { quiet: null }, "data"],
  ["testNotification", (h) => h.testNotification(), "POST /api/me/notifications/test", undefined, "whole"],
  ["registerPushToken", (h) => h.registerPushToken("pt"), "PUT /api/me/push-token", { token: "pt" }, "whole"],
  ["registerLiveActivity", (h) => h.registerLiveActivity({ a: 1 }), "PUT /api/me/live-activity", { a: 1 }, "whole"],
  ["unregisterLiveActivity", (h) => h.unregisterLiveActivity("pt"), "DELETE /api/me/live-activity", { push_token: "pt" }, "whole"],
  ["registerLiveActivityStart", (h) => h.registerLiveActivityStart("pt"), "PUT /api/me/live-activity/start-token", { push_token: "pt" }, "whole"],
  ["liveActivityMode", (h) => h.liveActivityMode(), "GET /api/me/live-activity/mode", undefined, "data"],
  // Providers and connections
  ["providers", (h) => h.providers(), "GET /api/providers", undefined, "data"],
  ["connections", (h) => h.connections(), "GET /api/connections", undefined, "data"],
  ["startSignIn", (h) => h.startSignIn("click up"), "POST /api/connect/click%20up", undefined, "whole"],
  ["signInStatus", (h) => h.signInStatus("trello", "t/1?x"), "GET /api/connect/trello/t%2F1%3Fx", undefined, "whole"],
  [
    "createConnection",
    (h) => h.createConnection({ provider: "trello", name: "T", credentials: { key: "k" } }),
    "POST /api/connections",
    { provider: "trello", name: "T", credentials: { key: "k" } },
    "data",
  ],
  ["deleteConnection", (h) => h.deleteConnection("c1"), "DELETE /api/connections/c1", undefined, "nothing"],
  ["testConnection", (h) => h.testConnection("c1"), "POST /api/connections/c1/test", undefined, "whole"],
  ["billingClients", (h) => h.billingClients("c1", "acme"), "GET /api/connections/c1/clients?search=acme", undefined, "data"],
  // Boards
  ["boards", (h) => h.boards({ refresh: true, includeHidden: true }), "GET /api/boards?refresh=1&include_hidden=1", undefined, "data"],
  ["createBoard", (h) => h.createBoard("c1", "New", "loc1", 3), "POST /api/connections/c1/boards", { name: "New", location: "loc1", workspace_id: 3 }, "data"],
  ["deleteBoard", (h) => h.deleteBoard("c1", "b1"), `DELETE ${B}`, undefined, "nothing"],
  ["setBoardHidden", (h) => h.setBoardHidden("c1", "b1", true), `PUT ${B}/visibility`, { hidden: true }, "data"],
  [
    "setBoardsHidden",
    (h) => h.setBoardsHidden("c1", ["b1", "b2"], false),
    "PUT /api/connections/c1/boards/visibility",
    { hidden: false, board_ids: ["b1", "b2"] },
    "nothing",
  ],
  ["boardLocations", (h) => h.boardLocations("c1", { refresh: true }), "GET /api/connections/c1/board-locations?refresh=1", undefined, "data"],
  ["boardLabels", (h) => h.boardLabels("c1", "b1"), `GET ${B}/labels`, undefined, "data"],
  ["setLabelColor", (h) => h.setLabelColor("c1", "b1", "Bug", "#ff0000"), `PUT ${B}/labels`, { name: "Bug", color: "#ff0000" }, "data"],
  ["boardPeople", (h) => h.boardPeople("c1", "b1"), `GET ${B}/people`, undefined, "data"],
  ["mentionable", (h) => h.mentionable("c1", "b1"), `GET ${B}/mentionable`, undefined, "data"],
  [
    "linkBoard",
    (h) =>
      h.linkBoard("c1", "b1", {
        billing_connection_id: "c9",
        client_id: 5,
        client_name: "Acme",
        hourly_rate: null,
        currency: null,
        invoice_mode: "append",
        line_breakdown: true,
      }),
    `PUT ${B}/link`,
    { billing_connection_id: "c9", client_id: 5, client_name: "Acme", hourly_rate: null, currency: null, invoice_mode: "append", line_breakdown: true },
    "data",
  ],
  ["unlinkBoard", (h) => h.unlinkBoard("c1", "b1"), `DELETE ${B}/link`, undefined, "nothing"],
  [
    "setBoardRhythm",
    (h) => h.setBoardRhythm("c1", "b1", { work_minutes: 50, short_break_minutes: null, long_break_minutes: null, long_break_every: null }),
    `PUT ${B}/rhythm`,
    { work_minutes: 50, short_break_minutes: null, long_break_minutes: null, long_break_every: null },
    "data",
  ],
  ["setBoardTracking", (h) => h.setBoardTracking("c1", "b1", true), `PUT ${B}/tracking`, { time_only: true }, "data"],
  [
    "setBoardStatuses",
    (h) => h.setBoardStatuses("c1", "b1", [{ name: "Doing", kind: "doing" }], { old: "new" }),
    `PUT ${B}/statuses`,
    { statuses: [{ name: "Doing", kind: "doing" }], moves: { old: "new" } },
    "data",
  ],
  ["setBoardStart", (h) => h.setBoardStart("c1", "b1", "none"), `PUT ${B}/start`, { start_column: "none" }, "data"],
  ["setBoardSubtasks", (h) => h.setBoardSubtasks("c1", "b1", true), `PUT ${B}/subtasks`, { parents_as_headings: true }, "data"],
  ["setBoardCovers", (h) => h.setBoardCovers("c1", "b1", false), `PUT ${B}/covers`, { covers: false }, "data"],
  ["shareBoard", (h) => h.shareBoard("c1", "b1", 3, { move: true }), `PUT ${B}/share`, { workspace_id: 3, move: true }, "data"],
  // Tasks, comments and conversations
  ["doingTasks", (h) => h.doingTasks(), "GET /api/tasks/doing?limit=20", undefined, "data"],
  ["searchTasks", (h) => h.searchTasks("fix it"), "GET /api/tasks/search?q=fix%20it&limit=8", undefined, "data"],
  ["startingTasks", (h) => h.startingTasks("2026-01-01", "2026-01-02"), "GET /api/tasks/starting?from=2026-01-01&to=2026-01-02&limit=25", undefined, "data"],
  ["comingUp", (h) => h.comingUp("2026-01-01", "2026-01-08"), "GET /api/tasks/starting?from=2026-01-01&to=2026-01-08&limit=60&any_time=1", undefined, "data"],
  ["startingTasksCovered", (h) => h.startingTasksCovered("a", "b"), "GET /api/tasks/starting?from=a&to=b&limit=200", undefined, "whole"],
  ["tasks", (h) => h.tasks("c1", "b1", { column: "todo", q: "x", refresh: true }), `GET ${B}/tasks?column=todo&q=x&refresh=1`, undefined, "data"],
  ["task", (h) => h.task("c1", "b1", "t1"), `GET ${T}`, undefined, "data"],
  ["taskTime", (h) => h.taskTime("c1", "b1", "t1", ["t2", "t3"]), `GET ${T}/time?also[]=t2&also[]=t3`, undefined, "data"],
  ["createTask", (h) => h.createTask("c1", "b1", { title: "New", column_id: "todo" }), `POST ${B}/tasks`, { title: "New", column_id: "todo" }, "data"],
  ["updateTask", (h) => h.updateTask("c1", "b1", "t1", { labels: ["x"] }), `PATCH ${T}`, { labels: ["x"] }, "data"],
  ["completeTask", (h) => h.completeTask("c1", "b1", "t1"), `POST ${T}/complete`, undefined, "data"],
  ["attachToTask", (h) => h.attachToTask("c1", "b1", "t1", file, "a.txt"), `POST ${T}/attachments`, { form: { file: "a.txt" } }, "data"],
  ["deleteAttachment", (h) => h.deleteAttachment("c1", "b1", "t1", "at/1"), `DELETE ${T}/attachments/at%2F1`, undefined, "nothing"],
  ["comments", (h) => h.comments("c1", "b1", "t1"), `GET ${T}/comments`, undefined, "data"],
  ["addComment", (h) => h.addComment("c1", "b1", "t1", "hi"), `POST ${T}/comments`, { body: "hi" }, "data"],
  ["editComment", (h) => h.editComment("c1", "b1", "t1", "k:1", "hey"), `PATCH ${T}/comments/k%3A1`, { body: "hey" }, "data"],
  ["deleteComment", (h) => h.deleteComment("c1", "b1", "t1", "k1"), `DELETE ${T}/comments/k1`, undefined, "nothing"],
  ["thread", (h) => h.thread("c1", "b1", "t1"), `GET ${T}/thread`, undefined, "data"],
  ["replyToConversation", (h) => h.replyToConversation("c1", "b1", "t1", { text: "ok", send: true }), `POST ${T}/reply`, { text: "ok", send: true }, "data"],
  ["latestIsOurs", (h) => h.latestIsOurs("c1", "b1", "t1"), `GET ${T}/latest`, undefined, (v) => expect(v).toBe(true)],
  // Failed provider writes
  ["failedWrites", (h) => h.failedWrites(), "GET /api/writes?state=failed", undefined, "data"],
  ["discardWrite", (h) => h.discardWrite("w1"), "DELETE /api/writes/w1", undefined, "nothing"],
  ["retryWrite", (h) => h.retryWrite("w1"), "POST /api/writes/w1/retry", undefined, "data"],
  // Sessions and breaks
  ["activeSession", (h) => h.activeSession(), "GET /api/sessions/active", undefined, "data"],
  [
    "activeState",
    (h) => h.activeState(),
    "GET /api/sessions/active",
    undefined,
    (v) => expect(v).toEqual({ session: answer.data, break: answer.break, held: answer.held }),
  ],
  ["session", (h) => h.session(12), "GET /api/sessions/12", undefined, "data"],
  [
    "sessions",
    (h) => h.sessions({ status: "tracked", from: "2026-01-01", to: "2026-01-31", tz: "UTC" }),
    "GET /api/sessions?status=tracked&from=2026-01-01&to=2026-01-31&tz=UTC",
    undefined,
    "data",
  ],
  ["runSessions", (h) => h.runSessions("r1"), "GET /api/sessions?run_id=r1", undefined, "data"],
  ["startSession", (h) => h.startSession({ task_id: "t1", mode: "open" }), "POST /api/sessions", { task_id: "t1", mode: "open", at: NOW }, "data"],
  [
    "sendEvent",
    (h) => h.sendEvent(12, "idle", { block: 2, seconds: 60 }),
    "POST /api/sessions/12/events",
    { type: "idle", at: NOW, reason: null, block: 2, seconds: 60 },
    "data",
  ],
  ["switchTask", (h) => h.switchTask(12, { task_id: "t2" }), "POST /api/sessions/12/switch", { task_id: "t2", at: NOW }, "data"],
  ["holdRun", (h) => h.holdRun(12), "POST /api/sessions/12/hold", { at: NOW }, "data"],
  ["nextStep", (h) => h.nextStep(12), "POST /api/sessions/12/next", { at: NOW, complete: true }, "whole"],
  ["arrive", (h) => h.arrive(12, 55), "POST /api/sessions/12/arrive", { at: 55 }, "whole"],
  ["updateSession", (h) => h.updateSession(12, { private: true }), "PATCH /api/sessions/12", { private: true }, "data"],
  ["discardSession", (h) => h.discardSession(12), "DELETE /api/sessions/12", undefined, "nothing"],
  ["sendToBilling", (h) => h.sendToBilling([1, 2]), "POST /api/billing/send", { session_ids: [1, 2] }, "data"],
  ["startBreak", (h) => h.startBreak({ minutes: 5 }), "POST /api/break", { minutes: 5 }, "data"],
  ["skipBreak", (h) => h.skipBreak(), "DELETE /api/break", undefined, "nothing"],
  // Queue and sprint
  ["queue", (h) => h.queue(), "GET /api/me/queue", undefined, "data"],
  ["queueWithRun", (h) => h.queueWithRun(), "GET /api/me/queue", undefined, (v) => expect(v).toEqual({ queue: answer.data, run: answer.run })],
  ["setQueue", (h) => h.setQueue([]), "PUT /api/me/queue", { items: [] }, "data"],
  ["setQueueRun", (h) => h.setQueueRun(null), "PUT /api/me/queue/run", { run: null }, "run"],
  ["sprint", (h) => h.sprint(), "GET /api/me/sprint", undefined, "sprint"],
  ["setSprint", (h) => h.setSprint(null), "PUT /api/me/sprint", { sprint: null }, "sprint"],
  // Bundles, presets and jobs
  ["bundles", (h) => h.bundles(), "GET /api/bundles", undefined, "data"],
  [
    "createBundle",
    (h) => h.createBundle({ name: "B", description: null, steps: [], workspace_id: null }),
    "POST /api/bundles",
    { name: "B", description: null, steps: [], workspace_id: null },
    "data",
  ],
  ["updateBundle", (h) => h.updateBundle(3, { name: "C" }), "PATCH /api/bundles/3", { name: "C" }, "data"],
  ["deleteBundle", (h) => h.deleteBundle(3), "DELETE /api/bundles/3", undefined, "nothing"],
  ["presets", (h) => h.presets(), "GET /api/presets", undefined, "data"],
  [
    "createPreset",
    (h) =>
      h.createPreset({ name: "P", description: null, chained: false, time_only: false, quote: null, extras_need_ok: false, steps: [], workspace_id: null }),
    "POST /api/presets",
    { name: "P", description: null, chained: false, time_only: false, quote: null, extras_need_ok: false, steps: [], workspace_id: null },
    "data",
  ],
  ["updatePreset", (h) => h.updatePreset(4, { quote: 100 }), "PATCH /api/presets/4", { quote: 100 }, "data"],
  ["deletePreset", (h) => h.deletePreset(4), "DELETE /api/presets/4", undefined, "nothing"],
  [
    "presetFromBoard",
    (h) => h.presetFromBoard("c1", "b1", "From board", null),
    "POST /api/presets/from-board",
    { connection_id: "c1", board_id: "b1", name: "From board" },
    "data",
  ],
  ["presetHistory", (h) => h.presetHistory(4), "GET /api/presets/4/history", undefined, "data"],
  [
    "createJob",
    (h) => h.createJob(4, { name: "J", quote: 10, workspace_id: null, areas: [], extras_need_ok: true }),
    "POST /api/presets/4/jobs",
    { name: "J", quote: 10, workspace_id: null, areas: [], extras_need_ok: true },
    "data",
  ],
  ["makeJob", (h) => h.makeJob("c1", "b1", { quote: 10, extras_need_ok: false }), `POST ${B}/job`, { quote: 10, extras_need_ok: false }, "data"],
  ["job", (h) => h.job("c1", "b1"), `GET ${B}/job`, undefined, "data"],
  ["updateJob", (h) => h.updateJob("c1", "b1", { completed: true }), `PATCH ${B}/job`, { completed: true }, "data"],
  ["invoiceJob", (h) => h.invoiceJob("c1", "b1"), `POST ${B}/job/invoice`, undefined, "whole"],
  ["setCardBilling", (h) => h.setCardBilling("c1", "b1", "t1", { approved: true }), `PATCH ${B}/job/tasks/t1`, { approved: true }, "data"],
  // Reports and statistics
  [
    "timeRollups",
    (h) => h.timeRollups({ grain: "day", tz: "UTC", status: ["tracked"], by: "board" }),
    "GET /api/me/time?grain=day&tz=UTC&status[]=tracked&by=board",
    undefined,
    "data",
  ],
  ["week", (h) => h.week({ start: "2026-01-05", tz: "UTC", space: "personal" }), "GET /api/me/week?start=2026-01-05&tz=UTC&space=personal", undefined, "data"],
  ["today", (h) => h.today("Europe/Paris"), "GET /api/me/today?tz=Europe%2FParis", undefined, "data"],
  ["stats", (h) => h.stats({ from: "a", to: "b", tz: "UTC" }), "GET /api/me/stats?from=a&to=b&tz=UTC", undefined, "data"],
  [
    "report",
    (h) => h.report({ range: "this_month", preset_ids: [2], tags: ["Call"] }, "UTC"),
    "GET /api/me/report?tz=UTC&range=this_month&preset_ids[]=2&tags[]=Call",
    undefined,
    "data",
  ],
  ["dashboards", (h) => h.dashboards(), "GET /api/dashboards", undefined, "data"],
  [
    "createDashboard",
    (h) => h.createDashboard({ name: "D", filter: { range: "all" } }),
    "POST /api/dashboards",
    { name: "D", filter: { range: "all" } },
    "data",
  ],
  ["updateDashboard", (h) => h.updateDashboard(5, { name: "E" }), "PATCH /api/dashboards/5", { name: "E" }, "data"],
  ["deleteDashboard", (h) => h.deleteDashboard(5), "DELETE /api/dashboards/5", undefined, "nothing"],
  ["teamWeek", (h) => h.teamWeek(3, { start: "2026-01-05", tz: "UTC" }), "GET /api/workspaces/3/week?start=2026-01-05&tz=UTC", undefined, "data"],
  // Spaces, members and teams
  ["workspaces", (h) => h.workspaces(), "GET /api/workspaces", undefined, "data"],
  ["workspace", (h) => h.workspace(3), "GET /api/workspaces/3", undefined, "data"],
  ["createWorkspace", (h) => h.createWorkspace("Team", true), "POST /api/workspaces", { name: "Team", blocks: true }, "data"],
  ["joinWorkspace", (h) => h.joinWorkspace("ABCDE-FGHIJ"), "POST /api/workspaces/join", { code: "ABCDE-FGHIJ" }, "data"],
  ["updateWorkspace", (h) => h.updateWorkspace(3, { colour: null }), "PATCH /api/workspaces/3", { colour: null }, "data"],
  ["uploadWorkspaceLogo", (h) => h.uploadWorkspaceLogo(3, file), "POST /api/workspaces/3/logo", { form: { logo: "logo" } }, "data"],
  ["removeWorkspaceLogo", (h) => h.removeWorkspaceLogo(3), "DELETE /api/workspaces/3/logo", undefined, "data"],
  [
    "setWorkspaceRhythm",
    (h) => h.setWorkspaceRhythm(3, { work_minutes: 30, locked: true }),
    "PUT /api/workspaces/3/rhythm",
    { work_minutes: 30, locked: true },
    "data",
  ],
  ["deleteWorkspace", (h) => h.deleteWorkspace(3), "DELETE /api/workspaces/3", undefined, "nothing"],
  [
    "inviteToWorkspace",
    (h) => h.inviteToWorkspace(3, { email: "x@y.co", role: "member" }),
    "POST /api/workspaces/3/invites",
    { email: "x@y.co", role: "member" },
    "data",
  ],
  ["revokeWorkspaceInvite", (h) => h.revokeWorkspaceInvite(3, 8), "DELETE /api/workspaces/3/invites/8", undefined, "nothing"],
  ["setMemberRole", (h) => h.setMemberRole(3, 7, "manager"), "PATCH /api/workspaces/3/members/7", { role: "manager" }, "data"],
  ["setMemberColour", (h) => h.setMemberColour(3, 7, "#8B83F0"), "PATCH /api/workspaces/3/members/7", { colour: "#8B83F0" }, "data"],
  ["removeMember", (h) => h.removeMember(3, 7), "DELETE /api/workspaces/3/members/7", undefined, "nothing"],
  ["presence", (h) => h.presence(3), "GET /api/workspaces/3/presence", undefined, "data"],
  ["teams", (h) => h.teams(3), "GET /api/workspaces/3/teams", undefined, "data"],
  ["createTeam", (h) => h.createTeam(3, { name: "Ops" }), "POST /api/workspaces/3/teams", { name: "Ops" }, "data"],
  ["updateTeam", (h) => h.updateTeam(3, 2, { name: "Dev" }), "PATCH /api/workspaces/3/teams/2", { name: "Dev" }, "data"],
  ["deleteTeam", (h) => h.deleteTeam(3, 2), "DELETE /api/workspaces/3/teams/2", undefined, "nothing"],
  [
    "setBoardTeams",
    (h) => h.setBoardTeams(3, { provider: "native", board_id: "b1", team_ids: [2] }),
    "PUT /api/workspaces/3/board-teams",
    { provider: "native", board_id: "b1", team_ids: [2] },
    "data",
  ],
  ["spaceMissive", (h) => h.spaceMissive(3), "GET /api/workspaces/3/missive", undefined, "data"],
  [
    "linkSpaceMissive",
    (h) => h.linkSpaceMissive(3, { connection_id: "c2", organization_id: "o1" }),
    "PUT /api/workspaces/3/missive",
    { connection_id: "c2", organization_id: "o1" },
    "data",
  ],
  ["spaceIntegrations", (h) => h.spaceIntegrations(3), "GET /api/workspaces/3/integrations", undefined, "data"],
  ["revokeSpaceIntegration", (h) => h.revokeSpaceIntegration(3, 6), "DELETE /api/workspaces/3/integrations/6", undefined, "nothing"],
  // Task requests
  ["taskRequests", (h) => h.taskRequests(3, "inbox"), "GET /api/workspaces/3/requests?box=inbox", undefined, "data"],
  ["sendTaskRequest", (h) => h.sendTaskRequest(3, { to_user_id: 7, tasks: [] }), "POST /api/workspaces/3/requests", { to_user_id: 7, tasks: [] }, "data"],
  ["editQueue", (h) => h.editQueue(11, { note: "n" }), "PATCH /api/requests/11", { note: "n" }, "data"],
  [
    "answerTaskRequest",
    (h) => h.answerTaskRequest(11, "declined", "busy"),
    "POST /api/requests/11/answer",
    { answer: "declined", at: NOW, note: "busy" },
    "whole",
  ],
  ["withdrawTaskRequest", (h) => h.withdrawTaskRequest(11), "DELETE /api/requests/11", undefined, "nothing"],
  ["nextInQueue", (h) => h.nextInQueue(11), "POST /api/requests/11/next", { at: NOW, complete: true, skip: false }, "whole"],
  ["skipQueueItem", (h) => h.skipQueueItem(11, 2), "POST /api/requests/11/items/2/skip", {}, "data"],
  // Shared queues
  ["sharedQueues", (h) => h.sharedQueues(3), "GET /api/workspaces/3/queues", undefined, "data"],
  ["createSharedQueue", (h) => h.createSharedQueue(3, { name: "Q", open: true }), "POST /api/workspaces/3/queues", { name: "Q", open: true }, "data"],
  ["updateSharedQueue", (h) => h.updateSharedQueue(9, { auto: true }), "PATCH /api/queues/9", { auto: true }, "data"],
  ["checkSharedQueue", (h) => h.checkSharedQueue(9), "POST /api/queues/9/check", undefined, "data"],
  ["deleteSharedQueue", (h) => h.deleteSharedQueue(9), "DELETE /api/queues/9", undefined, "nothing"],
  ["addToSharedQueue", (h) => h.addToSharedQueue(9, [{ task_id: "t1" }]), "POST /api/queues/9/items", { items: [{ task_id: "t1" }] }, "data"],
  ["takeFromSharedQueue", (h) => h.takeFromSharedQueue(9, 4, { sprint: true }), "POST /api/queues/9/take", { item_id: 4, sprint: true }, "data"],
  ["putBackSharedItem", (h) => h.putBackSharedItem(9, 4), "POST /api/queues/9/items/4/put-back", undefined, "data"],
  ["removeSharedItem", (h) => h.removeSharedItem(9, 4), "DELETE /api/queues/9/items/4", undefined, "data"],
  // API tokens, webhooks and connected apps
  ["apiTokens", (h) => h.apiTokens(), "GET /api/api-tokens", undefined, "data"],
  [
    "createApiToken",
    (h) => h.createApiToken({ name: "K", kind: "personal", access: "read" }),
    "POST /api/api-tokens",
    { name: "K", kind: "personal", access: "read" },
    "whole",
  ],
  ["revokeApiToken", (h) => h.revokeApiToken(2), "DELETE /api/api-tokens/2", undefined, "nothing"],
  [
    "addApiWebhook",
    (h) => h.addApiWebhook(2, { url: "https://x.test/h", events: ["time.logged"] }),
    "POST /api/api-tokens/2/webhooks",
    { url: "https://x.test/h", events: ["time.logged"] },
    "whole",
  ],
  ["removeApiWebhook", (h) => h.removeApiWebhook(5), "DELETE /api/api-webhooks/5", undefined, "nothing"],
  ["enableApiWebhook", (h) => h.enableApiWebhook(5), "POST /api/api-webhooks/5/enable", undefined, "data"],
  ["connectedApps", (h) => h.connectedApps(), "GET /api/connected-apps", undefined, "data"],
  ["disconnectApp", (h) => h.disconnectApp("app/1"), "DELETE /api/connected-apps/app%2F1", undefined, "nothing"],
  // Live updates
  ["realtime", (h) => h.realtime(), "GET /api/realtime", undefined, "data"],
  [
    "broadcastAuth",
    (h) => h.broadcastAuth("1.2", "private-user.7"),
    "POST /api/broadcasting/auth",
    { socket_id: "1.2", channel_name: "private-user.7" },
    "whole",
  ],
];

function setup(body: unknown = answer) {
  const rec = recordingFetch(() => Response.json(body));
  const hub = new HubClient({ baseUrl: "https://hub.test/", fetch: rec.fetch, getToken: () => "tok", now: () => NOW });
  return { hub, rec };
}

/** The sent body as comparable data: JSON parsed, a multipart form as {form: {field: file name}}. */
function sentBody(body: unknown): unknown {
  if (body === undefined) return undefined;
  if (typeof body === "string") return JSON.parse(body);
  if (body instanceof FormData) {
    const form: Record<string, unknown> = {};
    body.forEach((value, key) => (form[key] = value instanceof File ? value.name : value));
    return { form };
  }
  return body;
}

describe("hub operations", () => {
  it("covers every operation of the client with a row", () => {
    const { hub } = setup();
    const members = Object.keys(hub).filter((key) => typeof (hub as unknown as Record<string, unknown>)[key] === "function");
    expect(new Set(rows.map((row) => row[0]))).toEqual(new Set(members));
    expect(members).toHaveLength(177);
  });

  it.each(rows)("%s sends its request and unwraps its answer", async (_name, call, request, body, unwrap) => {
    const { hub, rec } = setup();
    const value = await call(hub);
    const sent = rec.last();
    expect(`${sent.method} ${sent.url.replace("https://hub.test", "")}`).toBe(request);
    expect(sentBody(sent.body)).toEqual(body);
    expect(sent.headers.Authorization).toBe("Bearer tok");
    if (body === undefined || sent.body instanceof FormData) expect(sent.headers["Content-Type"]).toBeUndefined();
    else expect(sent.headers["Content-Type"]).toBe("application/json");
    if (typeof unwrap === "function") unwrap(value);
    else if (unwrap === "whole") expect(value).toEqual(answer);
    else if (unwrap === "nothing") expect(value).toBeUndefined();
    else expect(value).toEqual(answer[unwrap]);
  });
});

describe("hub operation edge cases", () => {
  type Edge = [string, (hub: HubClient) => Promise<unknown>, string, unknown];
  const edges: Edge[] = [
    ["boards() sends no query at all", (h) => h.boards(), "GET /api/boards", undefined],
    ["boards with includeHidden sends only include_hidden=1", (h) => h.boards({ includeHidden: true }), "GET /api/boards?include_hidden=1", undefined],
    ["taskTime with no extra ids sends no query", (h) => h.taskTime("c1", "b1", "t1", []), `GET ${T}/time`, undefined],
    ["readNotifications without ids marks everything read", (h) => h.readNotifications(), "POST /api/me/notifications/read", {}],
    ["takeFromSharedQueue with neither item nor sprint sends no body", (h) => h.takeFromSharedQueue(9, null), "POST /api/queues/9/take", undefined],
    [
      "createBoard with no space and no location sends only the name",
      (h) => h.createBoard("c1", "New", undefined, null),
      "POST /api/connections/c1/boards",
      { name: "New" },
    ],
    ["a task id holding / is encoded inside the path", (h) => h.task("c1", "b1", "a/b"), `GET ${B}/tasks/a%2Fb`, undefined],
    ["board ids holding : and / are encoded", (h) => h.tasks("c1", "label:x/y"), "GET /api/connections/c1/boards/label%3Ax%2Fy/tasks", undefined],
    [
      "report with two boards sends each board key encoded",
      (h) =>
        h.report(
          {
            boards: [
              { connection_id: 1, board_id: "b:1" },
              { connection_id: "2", board_id: "b2" },
            ],
          },
          "UTC",
        ),
      "GET /api/me/report?tz=UTC" +
        "&boards%5B0%5D%5Bconnection_id%5D=1&boards%5B0%5D%5Bboard_id%5D=b%3A1" +
        "&boards%5B1%5D%5Bconnection_id%5D=2&boards%5B1%5D%5Bboard_id%5D=b2",
      undefined,
    ],
    [
      "sendEvent takes the given time and reason",
      (h) => h.sendEvent(1, "pause", { at: 5, reason: "Call" }),
      "POST /api/sessions/1/events",
      { type: "pause", at: 5, reason: "Call" },
    ],
    ["skipQueueItem with a note sends it", (h) => h.skipQueueItem(11, 2, "later"), "POST /api/requests/11/items/2/skip", { note: "later" }],
    [
      "answerTaskRequest without a note leaves it out",
      (h) => h.answerTaskRequest(11, "accepted"),
      "POST /api/requests/11/answer",
      { answer: "accepted", at: NOW },
    ],
    ["createWorkspace without blocks sends only the name", (h) => h.createWorkspace("Team"), "POST /api/workspaces", { name: "Team" }],
    ["setBoardStatuses without moves leaves them out", (h) => h.setBoardStatuses("c1", "b1", [], {}), `PUT ${B}/statuses`, { statuses: [] }],
    ["unregisterLiveActivity without a token sends {}", (h) => h.unregisterLiveActivity(), "DELETE /api/me/live-activity", {}],
  ];

  it.each(edges)("%s", async (_name, call, request, body) => {
    const { hub, rec } = setup();
    await call(hub);
    const sent = rec.last();
    expect(`${sent.method} ${sent.url.replace("https://hub.test", "")}`).toBe(request);
    expect(sentBody(sent.body)).toEqual(body);
    if (body === undefined) expect(sent.headers["Content-Type"]).toBeUndefined();
  });

  it("activeState gives null break and held when the answer has neither", async () => {
    const { hub } = setup({ data: { id: 1 } });
    expect(await hub.activeState()).toEqual({ session: { id: 1 }, break: null, held: null });
  });

  it("unwrapping a member the answer lacks gives an absent value", async () => {
    const { hub } = setup({});
    expect(await hub.me()).toBeUndefined();
    expect(await hub.boards()).toBeUndefined();
  });
});
