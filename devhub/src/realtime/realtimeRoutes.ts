// The live channel's HTTP side: where it is (/realtime), the signature for the user's own channel
// (/broadcasting/auth), and the test-control calls that push an event or drop sockets.
import { forbidden, invalid, json } from "../core/http.ts";
import type { Router } from "../core/router.ts";
import { fields, text } from "../core/input.ts";
import { channelUser, socketIdShape, userChannel } from "../core/channels.ts";

export function realtimeRoutes(router: Router): void {
  // Null when live updates are off on this hub: the app polls instead.
  router.get("/api/realtime", ({ hub, caller }) => {
    const { realtime } = hub;
    if (!realtime.settings.enabled || !realtime.address) return json({ data: null });
    return json({
      data: {
        key: realtime.settings.key,
        host: realtime.address.host,
        port: realtime.address.port,
        scheme: "http",
        channel: userChannel(caller.userId),
      },
    });
  });

  router.post("/api/broadcasting/auth", ({ hub, body, caller }) => {
    const f = fields(body);
    const socketId = text(f, "socket_id");
    const channel = text(f, "channel_name");
    if (!socketIdShape.test(socketId)) throw invalid({ socket_id: "That is not a socket id." });
    // Only the caller's own channel: anyone else's would hand out their live updates.
    if (channelUser(channel) !== caller.userId) throw forbidden("You can't listen on that channel.");
    return json({ auth: hub.realtime.sign(socketId, channel) });
  });
}

/** Mounted with the rest of the test-control API. */
export function realtimeTestRoutes(router: Router): void {
  // {user_ids, event, data}: pushes any event, as a write of the hub would.
  router.post(
    "/__test/realtime/push",
    ({ hub, body }) => {
      const f = fields(body);
      const users = Array.isArray(f.user_ids) ? f.user_ids.filter((id): id is number => Number.isSafeInteger(id)) : [];
      const event = text(f, "event");
      if (users.length === 0) throw invalid({ user_ids: "Name the users to push to." });
      if (event === "") throw invalid({ event: "Name the event." });
      hub.realtime.publish(users, event, f.data ?? {});
      return json({ subscribed: hub.realtime.subscribedUsers().filter((id) => users.includes(id)) });
    },
    "public",
  );

  // {user_id?}: cuts the sockets (of one user) without a closing handshake.
  router.post(
    "/__test/realtime/drop",
    ({ hub, body }) => {
      const userId = fields(body).user_id;
      return json({ dropped: hub.realtime.drop(typeof userId === "number" ? userId : undefined) });
    },
    "public",
  );
}
