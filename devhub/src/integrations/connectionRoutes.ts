// Connections: adding one by token or browser sign-in (with its consent page), testing and removing
// it. Test control can make a connection's service answer with an error.
import { answerConsent, consentFor, createConnection, deleteConnection, setServiceDown, startSignIn, signInStatus, testConnection } from "./connections.ts";
import type { Hub } from "../core/hub.ts";
import { linkSpaceMissive, spaceMissive } from "./missive.ts";
import { formBody, htmlPage, json, noContent, notFound } from "../core/http.ts";
import type { Router } from "../core/router.ts";
import { connectionJsonFor } from "./providerRoutes.ts";
import { fields } from "../core/input.ts";

const escapeHtml = (text: string) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

function page(title: string, body: string): string {
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${escapeHtml(title)}</title>
<style>body{font:15px system-ui,sans-serif;background:#0e0e12;color:#eee;display:grid;place-items:center;min-height:90vh}
main{max-width:420px;padding:28px;border:1px solid #333;border-radius:16px;background:#16161c}button{font:inherit;padding:8px 16px;border-radius:10px;margin-right:8px}</style>
</head><body><main>${body}</main></body></html>`;
}

/** The hub's own address as the browser reached it. */
const originOf = (req: { headers: { host?: string } }) => `http://${req.headers.host ?? "127.0.0.1"}`;

export function connectionRoutes(router: Router): void {
  router.post("/api/connections", ({ hub, caller, body }) => {
    const id = createConnection(hub, caller.userId, fields(body));
    return json({ data: connectionJsonFor(hub, id) }, 201);
  });

  router.post("/api/connections/:connection_id/test", ({ hub, caller, params }) => json(testConnection(hub, caller.userId, params.connection_id)));

  router.delete("/api/connections/:connection_id", ({ hub, caller, params }) => {
    deleteConnection(hub, caller.userId, params.connection_id);
    return noContent();
  });

  router.post("/api/connect/:provider", ({ hub, caller, params, req }) => json(startSignIn(hub, caller.userId, params.provider, originOf(req))));

  router.get("/api/connect/:provider/:ticket", ({ hub, caller, params }) => json(signInStatus(hub, caller.userId, params.provider, params.ticket)));

  const gone = () => htmlPage(page("Sign-in ended", "<h1>This sign-in has ended</h1><p>Start again from Vantle.</p>"), 404);

  router.get(
    "/connect/consent/:key",
    ({ hub, params }) => {
      const row = consentFor(hub, params.key);
      if (!row) return gone();
      const name = escapeHtml(row.providerName);
      return htmlPage(
        page(
          `Connect ${row.providerName}`,
          `<h1>Let Vantle use ${name}?</h1><p>Vantle will read your ${name} boards and tasks and change them when you ask it to.</p>
<form method="post" enctype="multipart/form-data"><button name="decision" value="allow" type="submit">Allow</button><button name="decision" value="deny" type="submit">Deny</button></form>`,
        ),
      );
    },
    "public",
  );

  router.post(
    "/connect/consent/:key",
    ({ hub, params, body }) => {
      const decision = body.kind === "form" ? body.value.get("decision") : body.kind === "json" ? (fields(body).decision as unknown) : null;
      const answered = answerConsent(hub, params.key, decision === "allow");
      if (!answered) return gone();
      const name = escapeHtml(answered.provider);
      return htmlPage(
        page(
          answered.allowed ? `${answered.provider} connected` : "Not connected",
          answered.allowed
            ? `<h1>${name} is connected</h1><p>You can close this window and go back to Vantle.</p>`
            : `<h1>${name} was not connected</h1><p>You can close this window.</p>`,
        ),
      );
    },
    "public",
    // The consent page's own form: a button's name and value.
    formBody(0),
  );

  router.put(
    "/__test/connections/:connection_id/service",
    ({ hub, params, body }) => {
      if (!hub.settings.testControl) throw notFound();
      const down = fields(body).down;
      setServiceDown(hub as Hub, Number(params.connection_id), typeof down === "string" && down !== "" ? down : null);
      return noContent();
    },
    "public",
  );
}

/** A team space's Missive link. */
export function missiveRoutes(router: Router): void {
  router.get("/api/workspaces/:workspace_id/missive", ({ hub, caller, params }) =>
    json({ data: spaceMissive(hub, Number(params.workspace_id), caller.userId) }),
  );
  router.put("/api/workspaces/:workspace_id/missive", ({ hub, caller, params, body }) =>
    json({ data: linkSpaceMissive(hub, Number(params.workspace_id), caller.userId, fields(body)) }),
  );
}
