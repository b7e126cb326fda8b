// API tokens, their webhooks, connected apps and a space's integrations.
import {
  addConnectedApp,
  addWebhook,
  connectedApps,
  createToken,
  disconnectApp,
  enableWebhook,
  removeWebhook,
  revokeSpaceToken,
  revokeToken,
  setWebhookTiming,
  settleDeliveries,
  spaceTokens,
  userTokens,
} from "./apiTokens.ts";
import { json, noContent, notFound } from "../core/http.ts";
import type { Router } from "../core/router.ts";
import { reachesBoard } from "../boards/reach.ts";
import { fields } from "../core/input.ts";

function roleIn(hub: Parameters<typeof spaceTokens>[0], workspaceId: number, userId: number): string | null {
  const row = hub.db.prepare("SELECT role FROM workspace_members WHERE workspace_id = ? AND user_id = ?").get(workspaceId, userId) as
    { role: string } | undefined;
  return row?.role ?? null;
}

/** Whether the caller reaches a board now: tokens are made for, and listed by, the boards their reader reaches. */
const reachOf = (hub: Parameters<typeof spaceTokens>[0], userId: number) => (connectionId: number, boardId: string) =>
  reachesBoard(hub, userId, connectionId, boardId);

export function apiTokenRoutes(router: Router): void {
  router.get("/api/api-tokens", ({ hub, caller }) => json({ data: userTokens(hub, caller.userId) }));

  router.post("/api/api-tokens", ({ hub, caller, body }) => {
    return json(createToken(hub, caller.userId, fields(body), reachOf(hub, caller.userId)), 201);
  });

  router.delete("/api/api-tokens/:token_id", ({ hub, caller, params }) => {
    revokeToken(hub, caller.userId, params.token_id);
    return noContent();
  });

  router.post("/api/api-tokens/:token_id/webhooks", async ({ hub, caller, params, body }) =>
    json(await addWebhook(hub, caller.userId, params.token_id, fields(body)), 201),
  );

  router.delete("/api/api-webhooks/:webhook_id", ({ hub, caller, params }) => {
    removeWebhook(hub, caller.userId, params.webhook_id);
    return noContent();
  });

  router.post("/api/api-webhooks/:webhook_id/enable", ({ hub, caller, params }) => json({ data: enableWebhook(hub, caller.userId, params.webhook_id) }));

  router.get("/api/connected-apps", ({ hub, caller }) => json({ data: connectedApps(hub, caller.userId) }));

  router.delete("/api/connected-apps/:app_id", ({ hub, caller, params }) => {
    disconnectApp(hub, caller.userId, params.app_id);
    return noContent();
  });

  router.get("/api/workspaces/:workspace_id/integrations", ({ hub, caller, params }) => {
    const id = Number(params.workspace_id);
    if (roleIn(hub, id, caller.userId) === null) throw notFound("That space doesn't exist.");
    return json({ data: spaceTokens(hub, id, caller.userId, reachOf(hub, caller.userId)) });
  });

  router.delete("/api/workspaces/:workspace_id/integrations/:token_id", ({ hub, caller, params }) => {
    const id = Number(params.workspace_id);
    revokeSpaceToken(hub, caller.userId, roleIn(hub, id, caller.userId), id, params.token_id, reachOf(hub, caller.userId));
    return noContent();
  });

  // Test control: shorter waits between delivery tries, waiting for deliveries, a connected app.
  const testOnly = (hub: { settings: { testControl: boolean } }) => {
    if (!hub.settings.testControl) throw notFound();
  };
  router.put(
    "/__test/webhooks/timing",
    ({ hub, body }) => {
      testOnly(hub);
      const f = fields(body);
      setWebhookTiming(hub, {
        ...(typeof f.timeout_ms === "number" ? { timeoutMs: f.timeout_ms } : {}),
        ...(Array.isArray(f.backoff_ms) ? { backoffMs: f.backoff_ms as number[] } : {}),
        ...(typeof f.off_after === "number" ? { offAfter: f.off_after } : {}),
      });
      return noContent();
    },
    "public",
  );
  router.post(
    "/__test/webhooks/settle",
    async ({ hub }) => {
      testOnly(hub);
      await settleDeliveries(hub);
      return noContent();
    },
    "public",
  );
  router.post(
    "/__test/connected-apps",
    ({ hub, caller, body }) => {
      testOnly(hub);
      const f = fields(body);
      return json({ data: addConnectedApp(hub, caller.userId, { name: String(f.name ?? "Claude"), access: String(f.access ?? "read") }) }, 201);
    },
    "signed-in",
  );
}
