// Workspaces: the spaces a user is in, making and joining spaces, members and roles, invites and seats,
// logo, rhythm, and boards shared into spaces or hidden from the picker.
import type { MemberRole } from "../../../ui/core/hub/records.ts";
import { isCurrencyCode } from "../../../ui/core/model/limits.ts";
import type { Hub } from "../core/hub.ts";
import { forbidden, formBody, invalid, json, noContent, notFound, type Body } from "../core/http.ts";
import type { Router } from "../core/router.ts";
import {
  boardsSharedWith,
  createWorkspace,
  inviteDays,
  members as spaceMemberList,
  newJoinCode,
  joinWithCode,
  requireManager,
  requireOwner,
  roleIn,
  seatsFree,
  setHidden,
  settingsOf,
  shareOf,
  sharedField,
  spaceTexts,
  userWorkspaces,
  workspaceDetail,
  writeSettings,
  type WorkspaceSettings,
} from "./spaces.ts";
import { boardAudience, boardsChanged, pricesChanged, spaceMembers, teamChanged } from "../realtime/events.ts";
import { userRow } from "../accounts/users.ts";
import { emailShape, fields, text, type Fields } from "../core/input.ts";

const roles: MemberRole[] = ["owner", "manager", "member"];
const visibilities = ["everyone", "members_see_members", "managers_only"];
const makers = ["owner", "managers", "members"];
export const logoTypes = ["image/png", "image/jpeg", "image/webp"];
export const maxLogoBytes = 512 * 1024;
const colourShape = /^#[0-9A-Fa-f]{6}$/;

/** A space's (or a member's, a team's) id from the path; anything else is a 404. */
export const idOf = (value: string) => {
  const n = Number(value);
  if (!Number.isSafeInteger(n) || n <= 0) throw notFound();
  return n;
};

const detail = (hub: Hub, workspaceId: number, userId: number) => json({ data: workspaceDetail(hub, workspaceId, userId) });

function checkName(f: Fields): string {
  const name = text(f, "name").trim();
  if (name === "") throw invalid({ name: "Give the space a name." });
  if (name.length > 80) throw invalid({ name: "Space names are at most 80 characters." });
  return name;
}

/** The editable settings of a space, each checked. */
function settingsPatch(f: Fields): { row: Record<string, unknown>; settings: WorkspaceSettings } {
  const row: Record<string, unknown> = {};
  const settings: WorkspaceSettings = {};
  if ("name" in f) row.name = checkName(f);
  if ("colour" in f) {
    if (f.colour !== null && !(typeof f.colour === "string" && colourShape.test(f.colour))) throw invalid({ colour: "Pick a colour like #8B83F0." });
    row.colour = f.colour;
  }
  if ("icon" in f) row.icon = typeof f.icon === "string" ? f.icon.slice(0, 40) : null;
  if ("blocks" in f) settings.blocks = f.blocks === null ? null : f.blocks === true;
  if ("currency" in f) {
    if (f.currency !== null && !isCurrencyCode(f.currency)) throw invalid({ currency: "Use a three-letter currency code." });
    settings.currency = f.currency as string | null;
  }
  if ("timer_visibility" in f) {
    if (!visibilities.includes(String(f.timer_visibility))) throw invalid({ timer_visibility: "Choose who sees timers." });
    settings.timer_visibility = f.timer_visibility as WorkspaceSettings["timer_visibility"];
  }
  if ("board_makers" in f) {
    if (!makers.includes(String(f.board_makers))) throw invalid({ board_makers: "Choose who adds boards." });
    settings.board_makers = f.board_makers as WorkspaceSettings["board_makers"];
  }
  for (const flag of ["member_requests", "team_sees_prices"] as const) {
    if (flag in f) settings[flag] = f[flag] === true;
  }
  if ("job_changes_notify" in f) {
    const list = f.job_changes_notify;
    if (!Array.isArray(list) || !list.every((id) => typeof id === "number" && Number.isSafeInteger(id))) {
      throw invalid({ job_changes_notify: "List the people who hear about changes to jobs." });
    }
    settings.job_changes_notify = [...new Set(list as number[])];
  }
  return { row, settings };
}

function readLogo(body: Body): File {
  if (body.kind !== "form") throw invalid({ logo: "Send the logo as a file." });
  const file = body.value.get("logo");
  if (!(file instanceof Blob)) throw invalid({ logo: "Send the logo as a file." });
  if (!logoTypes.includes(file.type)) throw invalid({ logo: "A logo needs to be a PNG, JPG or WebP image." });
  if (file.size > maxLogoBytes) throw invalid({ logo: "That image is larger than 512 KB. Choose a smaller one." });
  return file as File;
}

function ownConnection(hub: Hub, userId: number, connectionId: string): { id: number; provider: string } | undefined {
  return hub.db.prepare("SELECT id, provider FROM connections WHERE id = ? AND user_id = ?").get(Number(connectionId), userId) as
    { id: number; provider: string } | undefined;
}

export function spaceRoutes(router: Router): void {
  router.get("/api/workspaces", ({ hub, caller }) => json({ data: userWorkspaces(hub, caller.userId) }));

  router.post("/api/workspaces", ({ hub, body, caller }) => {
    const f = fields(body);
    const blocks = f.blocks === undefined || f.blocks === null ? null : f.blocks === true;
    const id = createWorkspace(hub, caller.userId, checkName(f), blocks);
    teamChanged(hub, id);
    return json({ data: workspaceDetail(hub, id, caller.userId) }, 201);
  });

  router.post("/api/workspaces/join", ({ hub, body, caller }) => {
    const id = joinWithCode(hub, caller.userId, userRow(hub, caller.userId).email, text(fields(body), "code"));
    teamChanged(hub, id);
    return detail(hub, id, caller.userId);
  });

  router.get("/api/workspaces/:id", ({ hub, params, caller }) => detail(hub, idOf(params.id), caller.userId));

  router.patch("/api/workspaces/:id", ({ hub, params, body, caller }) => {
    const id = idOf(params.id);
    const myRole = requireManager(hub, id, caller.userId);
    const f = fields(body);
    // The look and the rules are the owner's; managers keep focus blocks.
    const ownerOnly = ["name", "colour", "icon", "currency", "timer_visibility", "board_makers", "member_requests", "team_sees_prices", "job_changes_notify"];
    if (myRole !== "owner" && ownerOnly.some((key) => key in f)) throw forbidden(spaceTexts.ownerOnly);
    const { row, settings } = settingsPatch(f);
    if (settings.job_changes_notify) {
      const inSpace = new Set(spaceMemberList(hub, id).map((m) => m.user_id));
      if (!settings.job_changes_notify.every((u) => inSpace.has(u))) throw invalid({ job_changes_notify: "Everyone on that list needs to be in this space." });
    }
    hub.db.transaction(() => {
      for (const [column, value] of Object.entries(row)) {
        // Column names come from the fixed list above, never from the request.
        if (column === "name" || column === "colour" || column === "icon") {
          hub.db.prepare(`UPDATE workspaces SET ${column} = ? WHERE id = ?`).run(value, id);
        }
      }
      writeSettings(hub, id, settings);
    })();
    teamChanged(hub, id);
    if ("team_sees_prices" in f) pricesChanged(hub, spaceMembers(hub, id));
    return detail(hub, id, caller.userId);
  });

  router.delete("/api/workspaces/:id", ({ hub, params, caller }) => {
    const id = idOf(params.id);
    requireOwner(hub, id, caller.userId);
    const audience = spaceMembers(hub, id);
    hub.db.prepare("DELETE FROM workspaces WHERE id = ?").run(id);
    teamChanged(hub, id, audience);
    return noContent();
  });

  // A logo a little past its limit is still read, so its sender hears why it is refused.
  router.post(
    "/api/workspaces/:id/logo",
    async ({ hub, params, body, caller }) => {
      const id = idOf(params.id);
      requireOwner(hub, id, caller.userId);
      const file = readLogo(body);
      const bytes = Buffer.from(await file.arrayBuffer());
      hub.db.prepare("UPDATE workspaces SET logo_url = ? WHERE id = ?").run(`data:${file.type};base64,${bytes.toString("base64")}`, id);
      teamChanged(hub, id);
      return detail(hub, id, caller.userId);
    },
    "verified",
    formBody(4 * maxLogoBytes),
  );

  router.delete("/api/workspaces/:id/logo", ({ hub, params, caller }) => {
    const id = idOf(params.id);
    requireOwner(hub, id, caller.userId);
    hub.db.prepare("UPDATE workspaces SET logo_url = NULL WHERE id = ?").run(id);
    teamChanged(hub, id);
    return detail(hub, id, caller.userId);
  });

  router.put("/api/workspaces/:id/rhythm", ({ hub, params, body, caller }) => {
    const id = idOf(params.id);
    requireManager(hub, id, caller.userId);
    const f = fields(body);
    const limits = { work_minutes: [5, 180], short_break_minutes: [1, 60], long_break_minutes: [1, 60], long_break_every: [0, 12] } as const;
    const old = settingsOf(hub, id).rhythm ?? {
      work_minutes: null,
      short_break_minutes: null,
      long_break_minutes: null,
      long_break_every: null,
      locked: false,
    };
    const next = { ...old };
    for (const [key, [low, high]] of Object.entries(limits) as [keyof typeof limits, readonly [number, number]][]) {
      if (!(key in f)) continue;
      const value = f[key];
      if (value !== null && !(typeof value === "number" && Number.isInteger(value) && value >= low && value <= high)) {
        throw invalid({ [key]: `Use a whole number from ${low} to ${high}.` });
      }
      next[key] = value as number | null;
    }
    if ("locked" in f) next.locked = f.locked === true;
    writeSettings(hub, id, { rhythm: next });
    teamChanged(hub, id);
    return detail(hub, id, caller.userId);
  });

  router.post("/api/workspaces/:id/invites", ({ hub, params, body, caller }) => {
    const id = idOf(params.id);
    const myRole = requireManager(hub, id, caller.userId);
    const f = fields(body);
    const email = text(f, "email").trim();
    if (!emailShape.test(email)) throw invalid({ email: email === "" ? "Enter an email address." : "That doesn’t look like an email address." });
    const role = (text(f, "role") || "member") as MemberRole;
    if (!roles.includes(role) || role === "owner") throw invalid({ role: "Invite as a manager or a member." });
    if (role === "manager" && myRole !== "owner") throw forbidden(spaceTexts.ownerOnly);
    const member = hub.db.prepare("SELECT 1 FROM workspace_members m JOIN users u ON u.id = m.user_id WHERE m.workspace_id = ? AND u.email = ?").get(id, email);
    if (member) throw invalid({ email: "They’re already in this space." });
    const existing = hub.db.prepare("SELECT id FROM workspace_invites WHERE workspace_id = ? AND email = ?").get(id, email) as { id: number } | undefined;
    // Each invite has its own code, bound to the address and good for a week; sending again renews both.
    const code = newJoinCode();
    const expires = new Date(hub.clock.now() + inviteDays * 86_400_000).toISOString();
    if (existing) {
      // Sending again keeps the invite (and its seat) and mails it anew.
      hub.db.prepare("UPDATE workspace_invites SET role = ?, code = ?, expires_at = ? WHERE id = ?").run(role, code, expires, existing.id);
    } else {
      if (!seatsFree(hub, id)) throw invalid({ email: spaceTexts.noSeats });
      hub.db
        .prepare("INSERT INTO workspace_invites (workspace_id, email, role, created_at, code, expires_at) VALUES (?, ?, ?, ?, ?, ?)")
        .run(id, email, role, hub.clock.iso(), code, expires);
    }
    const invite = hub.db.prepare("SELECT id, email, role, code, expires_at FROM workspace_invites WHERE workspace_id = ? AND email = ?").get(id, email);
    hub.mail({ to: email, kind: "invite", code });
    teamChanged(hub, id);
    return json({ data: invite }, existing ? 200 : 201);
  });

  router.delete("/api/workspaces/:id/invites/:invite_id", ({ hub, params, caller }) => {
    const id = idOf(params.id);
    requireManager(hub, id, caller.userId);
    const result = hub.db.prepare("DELETE FROM workspace_invites WHERE id = ? AND workspace_id = ?").run(idOf(params.invite_id), id);
    if (result.changes === 0) throw notFound("That invite is gone.");
    teamChanged(hub, id);
    return noContent();
  });

  router.patch("/api/workspaces/:id/members/:user_id", ({ hub, params, body, caller }) => {
    const id = idOf(params.id);
    const target = idOf(params.user_id);
    const myRole = roleIn(hub, id, caller.userId);
    roleIn(hub, id, target); // someone outside the space is not found
    const f = fields(body);
    if ("role" in f) {
      const role = String(f.role) as MemberRole;
      if (!roles.includes(role)) throw invalid({ role: "Choose owner, manager or member." });
      if (myRole !== "owner") throw forbidden(spaceTexts.ownerOnly);
      if (target === caller.userId && role !== "owner") throw invalid({ role: "Make someone else the owner first." });
      hub.db.transaction(() => {
        // Handing over ownership makes the old owner a manager: a space has one owner.
        if (role === "owner" && target !== caller.userId) {
          hub.db.prepare("UPDATE workspace_members SET role = 'manager' WHERE workspace_id = ? AND user_id = ?").run(id, caller.userId);
        }
        hub.db.prepare("UPDATE workspace_members SET role = ? WHERE workspace_id = ? AND user_id = ?").run(role, id, target);
      })();
    }
    if ("colour" in f) {
      if (target !== caller.userId && myRole === "member") throw forbidden(spaceTexts.managersOnly);
      if (f.colour !== null && !(typeof f.colour === "string" && colourShape.test(f.colour))) throw invalid({ colour: "Pick a colour like #8B83F0." });
      hub.db.prepare("UPDATE workspace_members SET colour = ? WHERE workspace_id = ? AND user_id = ?").run(f.colour, id, target);
    }
    teamChanged(hub, id);
    if ("role" in f) pricesChanged(hub, [target, caller.userId]);
    return detail(hub, id, caller.userId);
  });

  router.delete("/api/workspaces/:id/members/:user_id", ({ hub, params, caller }) => {
    const id = idOf(params.id);
    const target = idOf(params.user_id);
    const myRole = roleIn(hub, id, caller.userId);
    const theirRole = roleIn(hub, id, target);
    if (target === caller.userId) {
      if (myRole === "owner") throw invalid({ user_id: spaceTexts.ownerLeaves });
    } else if (myRole === "member" || theirRole === "owner" || (myRole === "manager" && theirRole === "manager")) {
      throw forbidden(myRole === "member" ? spaceTexts.managersOnly : spaceTexts.ownerOnly);
    }
    hub.db.transaction(() => {
      hub.db.prepare("DELETE FROM workspace_members WHERE workspace_id = ? AND user_id = ?").run(id, target);
      // Boards the person shared stay theirs and leave the space with them, unless the space owns them.
      hub.db.prepare("DELETE FROM board_shares WHERE workspace_id = ? AND user_id = ? AND space_owned = 0").run(id, target);
    })();
    teamChanged(hub, id, [target]);
    pricesChanged(hub, [target]);
    return noContent();
  });

  // ---- boards --------------------------------------------------------------------------------------

  router.put("/api/connections/:connection_id/boards/visibility", ({ hub, params, body, caller }) => {
    const f = fields(body);
    if (!ownConnection(hub, caller.userId, params.connection_id)) throw notFound("That connection doesn’t exist.");
    const ids = Array.isArray(f.board_ids) ? f.board_ids.filter((b): b is string => typeof b === "string") : [];
    setHidden(hub, caller.userId, Number(params.connection_id), ids, f.hidden === true);
    boardsChanged(hub, [caller.userId]);
    return noContent();
  });

  router.put("/api/connections/:connection_id/boards/:board_id/visibility", ({ hub, params, body, caller }) => {
    const connectionId = Number(params.connection_id);
    const share = shareOf(hub, connectionId, params.board_id);
    const reachable =
      ownConnection(hub, caller.userId, params.connection_id) ||
      (share && boardsSharedWith(hub, caller.userId).some((s) => s.workspace_id === share.workspace_id && s.board_id === share.board_id));
    if (!reachable) throw notFound("That board doesn’t exist.");
    const hidden = fields(body).hidden === true;
    setHidden(hub, caller.userId, connectionId, [params.board_id], hidden);
    boardsChanged(hub, [caller.userId]);
    return json({ data: { connection_id: params.connection_id, id: params.board_id, hidden } });
  });

  router.put("/api/connections/:connection_id/boards/:board_id/share", ({ hub, params, body, caller }) => {
    const f = fields(body);
    const connectionId = Number(params.connection_id);
    const boardId = params.board_id;
    const existing = shareOf(hub, connectionId, boardId);
    const connection = ownConnection(hub, caller.userId, params.connection_id);
    const target = f.workspace_id === null || f.workspace_id === undefined ? null : Number(f.workspace_id);

    if (target === null) {
      if (!existing) {
        if (!connection) throw notFound("That board doesn’t exist.");
        return json({ data: { shared: null } });
      }
      const mine = existing.user_id === caller.userId;
      if (!mine) {
        const provider = (hub.db.prepare("SELECT provider FROM connections WHERE id = ?").get(connectionId) as { provider: string } | undefined)?.provider;
        const role = roleIn(hub, existing.workspace_id, caller.userId);
        // A provider board someone else added comes out only for those the space lets add boards;
        // a native board the space owns only for its owner.
        const rule = settingsOf(hub, existing.workspace_id).board_makers ?? "members";
        const mayAdd = role === "owner" || (role === "manager" && rule !== "owner") || (role === "member" && rule === "members");
        const allowed = existing.space_owned === 1 && (provider !== "native" ? mayAdd : role === "owner");
        if (!allowed) throw forbidden("Only whoever shared this board can take it out of the space.");
      }
      const audience = boardAudience(hub, connectionId, boardId);
      hub.db.prepare("DELETE FROM board_shares WHERE connection_id = ? AND board_id = ?").run(connectionId, boardId);
      boardsChanged(hub, audience);
      return json({ data: { shared: null } });
    }

    if (!connection) throw notFound("That board doesn’t exist.");
    if (!Number.isSafeInteger(target)) throw invalid({ workspace_id: "Choose a space." });
    const role = roleIn(hub, target, caller.userId);
    const rule = settingsOf(hub, target).board_makers ?? "members";
    if ((rule === "owner" && role !== "owner") || (rule === "managers" && role === "member")) {
      throw forbidden(rule === "owner" ? "Only the owner can add boards to this space." : "Only the owner and managers can add boards to this space.");
    }
    const before = boardAudience(hub, connectionId, boardId);
    hub.db
      .prepare(
        `INSERT INTO board_shares (user_id, connection_id, board_id, workspace_id, space_owned) VALUES (?, ?, ?, ?, ?)
         ON CONFLICT (connection_id, board_id) DO UPDATE SET workspace_id = excluded.workspace_id, space_owned = excluded.space_owned, user_id = excluded.user_id`,
      )
      // A provider board put into a space is the space's (each member reaches it with their own sign-in);
      // a native one only when moved in.
      .run(caller.userId, connectionId, boardId, target, f.move === true || connection?.provider !== "native" ? 1 : 0);
    boardsChanged(hub, new Set([...before, ...boardAudience(hub, connectionId, boardId)]));
    return json({ data: { shared: sharedField(hub, shareOf(hub, connectionId, boardId), caller.userId) } });
  });
}
