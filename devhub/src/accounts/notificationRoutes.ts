// Notification preferences, phone registrations, the test notification and (test control) the push outbox.
import type { Hub } from "../core/hub.ts";
import { json, noContent, notFound } from "../core/http.ts";
import { phoneCount, prefsOf, pushOutbox, registerPushToken, updatePrefs } from "./notifications.ts";
import { notifyUser } from "../realtime/events.ts";
import type { Router } from "../core/router.ts";
import { fields } from "../core/input.ts";

export function notificationRoutes(router: Router): void {
  router.get("/api/me/notifications/prefs", ({ hub, caller }) => json({ data: prefsOf(hub, caller.userId) }));

  router.put("/api/me/notifications/prefs", ({ hub, caller, body }) => json({ data: updatePrefs(hub, caller.userId, fields(body)) }));

  router.put("/api/me/push-token", ({ hub, caller, body }) => {
    registerPushToken(hub, caller.userId, fields(body).token);
    return noContent();
  });

  router.post("/api/me/notifications/test", ({ hub, caller }) => {
    notifyUser(hub, caller.userId, { kind: "test", title: "Test notification", body: "If you can read this, notifications reach you." });
    return json({ devices: phoneCount(hub, caller.userId) });
  });

  router.get(
    "/__test/push",
    ({ hub, caller }) => {
      if (!(hub as Hub).settings.testControl) throw notFound();
      return json({ data: pushOutbox(hub, caller.userId) });
    },
    "signed-in",
  );
}
