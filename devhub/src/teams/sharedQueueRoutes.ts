// Shared queues over HTTP: the space's list, making, changing and removing a queue, adding, taking,
// putting back and removing items, and "Check now". Every change tells the whole space.
import type { Hub } from "../core/hub.ts";
import { json, noContent, notFound } from "../core/http.ts";
import { teamChanged } from "../realtime/events.ts";
import type { Router } from "../core/router.ts";
import {
  addItems,
  checkQueue,
  createQueue,
  deleteQueue,
  holdItem,
  listQueues,
  putBack,
  removeItem,
  sharedQueueTexts,
  takeItem,
  updateQueue,
} from "./sharedQueues.ts";
import { fields } from "../core/input.ts";

const idOf = (value: string | undefined, message: string = sharedQueueTexts.notFound): number => {
  const n = Number(value);
  if (!Number.isSafeInteger(n) || n <= 0) throw notFound(message);
  return n;
};

const told = <T extends { workspaceId: number }>(hub: Hub, result: T): T => {
  teamChanged(hub, result.workspaceId);
  return result;
};

export function sharedQueueRoutes(router: Router): void {
  router.get("/api/workspaces/:id/queues", ({ hub, params, caller }) => {
    const workspaceId = idOf(params.id, "That space doesn’t exist or you’re not in it.");
    const { queues, changed } = listQueues(hub, workspaceId, caller.userId);
    if (changed) teamChanged(hub, workspaceId);
    return json({ data: queues });
  });

  router.post("/api/workspaces/:id/queues", ({ hub, params, body, caller }) => {
    const workspaceId = idOf(params.id, "That space doesn’t exist or you’re not in it.");
    const queue = createQueue(hub, workspaceId, caller.userId, fields(body));
    teamChanged(hub, workspaceId);
    return json({ data: queue }, 201);
  });

  router.patch("/api/queues/:id", ({ hub, params, body, caller }) =>
    json({ data: told(hub, updateQueue(hub, idOf(params.id), caller.userId, fields(body))).queue }),
  );

  router.post("/api/queues/:id/check", ({ hub, params, caller }) => json({ data: told(hub, checkQueue(hub, idOf(params.id), caller.userId)).queue }));

  router.delete("/api/queues/:id", ({ hub, params, caller }) => {
    teamChanged(hub, deleteQueue(hub, idOf(params.id), caller.userId));
    return noContent();
  });

  router.post("/api/queues/:id/items", ({ hub, params, body, caller }) =>
    json({ data: told(hub, addItems(hub, idOf(params.id), caller.userId, fields(body).items)).queue }),
  );

  router.post("/api/queues/:id/take", ({ hub, params, body, caller }) =>
    json({ data: told(hub, takeItem(hub, idOf(params.id), caller.userId, fields(body))).item }),
  );

  router.post("/api/queues/:id/items/:item_id/put-back", ({ hub, params, caller }) =>
    json({ data: told(hub, putBack(hub, idOf(params.id), idOf(params.item_id, sharedQueueTexts.itemGone), caller.userId)).queue }),
  );

  router.delete("/api/queues/:id/items/:item_id", ({ hub, params, caller }) =>
    json({ data: told(hub, removeItem(hub, idOf(params.id), idOf(params.item_id, sharedQueueTexts.itemGone), caller.userId)).queue }),
  );

  // Test control: an item kept for a member until a time, as the hub does for whoever handled it last.
  router.post(
    "/__test/shared-items/:item_id/hold",
    ({ hub, params, body }) => {
      if (!hub.settings.testControl) throw notFound();
      const f = fields(body);
      holdItem(
        hub,
        idOf(params.item_id, sharedQueueTexts.itemGone),
        typeof f.user_id === "number" ? f.user_id : null,
        typeof f.until === "string" ? f.until : null,
      );
      return noContent();
    },
    "public",
  );
}
