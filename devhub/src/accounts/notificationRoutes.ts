// The notifications inbox and its read marks, preferences, phone registrations, the test notification
// and (test control) the push outbox.
import type { Hub } from "../core/hub.ts";
import { json, noContent, notFound } from "../core/http.ts";
import { notifyUser, phoneCount, prefsOf, pushOutbox, registerPushToken, updatePrefs } from "./notifications.ts";
import type { Router } from "../core/router.ts";
import { fields } from "../core/input.ts";

export function notificationRoutes(router: Router): void {
  router.get("/api/me/notifications", ({ hub, caller }) => {
    const data = hub.db
      .prepare("SELECT id, kind, title, body, path, read_at, created_at FROM notifications WHERE user_id = ? ORDER BY id DESC LIMIT 100")
      .all(caller.userId) as { read_at: string | null }[];
    const { unread } = hub.db.prepare("SELECT COUNT(*) AS unread FROM notifications WHERE user_id = ? AND read_at IS NULL").get(caller.userId) as {
      unread: number;
    };
    return json({ data, unread });
  });

  router.post("/api/me/notifications/read", ({ hub, body, caller }) => {
    const ids = fields(body).ids;
    const now = hub.clock.iso();
    if (Array.isArray(ids)) {
      const mark = hub.db.prepare("UPDATE notifications SET read_at = ? WHERE user_id = ? AND id = ? AND read_at IS NULL");
      hub.db.transaction(() => ids.forEach((id) => mark.run(now, caller.userId, Number(id))))();
    } else {
      hub.db.prepare("UPDATE notifications SET read_at = ? WHERE user_id = ? AND read_at IS NULL").run(now, caller.userId);
    }
    return noContent();
  });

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
