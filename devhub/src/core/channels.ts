// The hub's live channel: the Pusher channels protocol (version 7) over WebSocket at /app/<key>.
// One private channel per user, "private-user.<id>"; a subscription needs the signature that
// /broadcasting/auth hands out, HMAC-SHA256 over "<socket id>:<channel>" with the app secret.
import { createHmac, randomInt, timingSafeEqual } from "node:crypto";
import type { IncomingMessage, Server } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocket, WebSocketServer, type RawData } from "ws";

export type RealtimeSettings = {
  /** Off: the hub answers null at /realtime and refuses WebSocket upgrades; the app polls. */
  enabled: boolean;
  /** The public application key, part of the socket path. */
  key: string;
  /** Signs channel authorisations; never leaves the hub. */
  secret: string;
  /** Socket limits; the defaults below when left out. */
  limits?: Partial<SocketLimits>;
};

/**
 * What one client can hold. A socket counts toward the hub's cap only once it has subscribed to a
 * channel it may hear; until then it is pending, a client may keep only a few pending at once, and
 * one that has not subscribed in time is closed. So nobody can fill the hub without signing in.
 */
export type SocketLimits = {
  /** Subscribed sockets on the whole hub. */
  sockets: number;
  /** Subscribed sockets on one user's channel (the app opens one per window). */
  perUser: number;
  /** Sockets not yet subscribed, per client address. */
  pendingPerClient: number;
  /** How long a socket may stay without a subscription. */
  subscribeWithinMs: number;
};

export const defaultSocketLimits: SocketLimits = { sockets: 1000, perUser: 20, pendingPerClient: 20, subscribeWithinMs: 10_000 };

/** The channel of one user's live updates. */
export const userChannel = (userId: number): string => `private-user.${userId}`;

/** The user id of a user channel, or null for any other name. */
export function channelUser(channel: string): number | null {
  const match = /^private-user\.([1-9]\d{0,15})$/.exec(channel);
  return match ? Number(match[1]) : null;
}

/** Protocol error codes sent before a socket is closed. */
export const closeCodes = { unknownApp: 4001, overQuota: 4004, notSubscribed: 4100 } as const;

/** A frame as the protocol writes it: the data of a server event is a JSON text. */
type Frame = { event: string; channel?: string; data?: unknown };

/** Inactivity, in seconds, after which the client is to send a ping. */
const activityTimeoutS = 120;
/** The largest frame a client may send. */
const maxPayload = 16 * 1024;
type Connection = {
  socket: WebSocket;
  socketId: string;
  channels: Set<string>;
  /** The client's address, for its pending allowance. */
  client: string;
  /** Closes the socket unless it subscribes in time; null once it has. */
  deadline: ReturnType<typeof setTimeout> | null;
};

export class Realtime {
  private readonly wss = new WebSocketServer({ noServer: true, maxPayload });
  private readonly connections = new Set<Connection>();
  /** Where the hub listens, set once it does; the answer at /realtime names it. */
  address: { host: string; port: number } | null = null;

  readonly limits: SocketLimits;

  constructor(readonly settings: RealtimeSettings) {
    this.limits = { ...defaultSocketLimits, ...settings.limits };
  }

  /** The signature a client presents to subscribe: "<key>:<hex HMAC-SHA256 of socket id:channel>". */
  sign(socketId: string, channel: string): string {
    const digest = createHmac("sha256", this.settings.secret).update(`${socketId}:${channel}`).digest("hex");
    return `${this.settings.key}:${digest}`;
  }

  private signatureHolds(socketId: string, channel: string, auth: unknown): boolean {
    if (typeof auth !== "string") return false;
    const expected = Buffer.from(this.sign(socketId, channel));
    const given = Buffer.from(auth);
    return given.length === expected.length && timingSafeEqual(given, expected);
  }

  /** Takes over WebSocket upgrades of the hub's HTTP server at /app/<key>. */
  attach(server: Server): void {
    server.on("upgrade", (req: IncomingMessage, socket: Duplex, head: Buffer) => {
      const path = new URL(req.url ?? "/", "http://127.0.0.1").pathname;
      const match = /^\/app\/([^/]+)$/.exec(path);
      if (!this.settings.enabled || !match) {
        socket.end("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        return;
      }
      let key: string;
      try {
        key = decodeURIComponent(match[1]);
      } catch {
        socket.end("HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        return;
      }
      const client = req.socket.remoteAddress ?? "unknown";
      this.wss.handleUpgrade(req, socket, head, (ws) => this.open(ws, key, client));
    });
  }

  private open(socket: WebSocket, key: string, client: string): void {
    if (key !== this.settings.key) {
      refuse(socket, closeCodes.unknownApp, `App key ${key} does not exist on this hub.`);
      return;
    }
    if (this.count((c) => c.deadline !== null && c.client === client) >= this.limits.pendingPerClient) {
      refuse(socket, closeCodes.overQuota, "Too many connections from this client are waiting to subscribe.");
      return;
    }
    const connection: Connection = {
      socket,
      socketId: `${randomInt(1, 2 ** 40)}.${randomInt(1, 2 ** 40)}`,
      channels: new Set(),
      client,
      deadline: null,
    };
    this.connections.add(connection);
    this.awaitSubscription(connection);
    socket.on("close", () => this.forget(connection));
    socket.on("error", () => socket.terminate());
    socket.on("message", (raw, isBinary) => this.receive(connection, raw, isBinary));
    send(socket, {
      event: "pusher:connection_established",
      data: JSON.stringify({ socket_id: connection.socketId, activity_timeout: activityTimeoutS }),
    });
  }

  private receive(connection: Connection, raw: RawData, isBinary: boolean): void {
    const frame = isBinary ? null : parseFrame(raw.toString());
    if (!frame) {
      send(connection.socket, { event: "pusher:error", data: { code: null, message: "That frame is not a protocol message." } });
      return;
    }
    const data = (typeof frame.data === "object" && frame.data !== null ? frame.data : {}) as Record<string, unknown>;
    switch (frame.event) {
      case "pusher:ping":
        send(connection.socket, { event: "pusher:pong", data: {} });
        return;
      case "pusher:pong":
        return;
      case "pusher:subscribe":
        this.subscribe(connection, data.channel, data.auth);
        return;
      case "pusher:unsubscribe":
        if (typeof data.channel === "string") connection.channels.delete(data.channel);
        // A socket that hears nothing any more is pending again.
        if (connection.channels.size === 0) this.awaitSubscription(connection);
        return;
      default:
        if (frame.event.startsWith("client-")) {
          send(connection.socket, { event: "pusher:error", data: { code: null, message: "Client events are not enabled on this hub." } });
        }
    }
  }

  private subscribe(connection: Connection, channel: unknown, auth: unknown): void {
    if (typeof channel !== "string" || channel === "") {
      send(connection.socket, { event: "pusher:error", data: { code: null, message: "A subscription needs a channel." } });
      return;
    }
    const refused = (error: string) =>
      send(connection.socket, { event: "pusher:subscription_error", channel, data: { type: "AuthError", error, status: 401 } });
    if (channelUser(channel) === null) return refused("Only private user channels exist on this hub.");
    if (!this.signatureHolds(connection.socketId, channel, auth)) return refused("The connection is not authorised for this channel.");
    if (connection.channels.size === 0) {
      if (this.count((c) => c.deadline === null) >= this.limits.sockets) {
        return refuse(connection.socket, closeCodes.overQuota, "Too many connections to this hub.");
      }
      if (this.count((c) => c.deadline === null && c.channels.has(channel)) >= this.limits.perUser) {
        return refuse(connection.socket, closeCodes.overQuota, "Too many connections for this account.");
      }
    }
    connection.channels.add(channel);
    if (connection.deadline !== null) clearTimeout(connection.deadline);
    connection.deadline = null;
    send(connection.socket, { event: "pusher_internal:subscription_succeeded", channel, data: "{}" });
  }

  private count(match: (c: Connection) => boolean): number {
    let n = 0;
    for (const c of this.connections) if (match(c)) n++;
    return n;
  }

  /** Marks the socket pending: closed unless it subscribes within the allowed time. */
  private awaitSubscription(connection: Connection): void {
    if (connection.deadline !== null) clearTimeout(connection.deadline);
    connection.deadline = setTimeout(() => {
      refuse(connection.socket, closeCodes.notSubscribed, "No channel was subscribed in time.");
      this.forget(connection);
    }, this.limits.subscribeWithinMs);
    connection.deadline.unref();
  }

  private forget(connection: Connection): void {
    if (connection.deadline !== null) clearTimeout(connection.deadline);
    this.connections.delete(connection);
  }

  /** Sends an event to every socket subscribed to the channels of these users. */
  publish(userIds: Iterable<number>, event: string, data: unknown): void {
    if (!this.settings.enabled) return;
    const channels = new Set([...userIds].map(userChannel));
    if (channels.size === 0) return;
    const text = JSON.stringify(data ?? {});
    for (const connection of this.connections) {
      for (const channel of connection.channels) {
        if (channels.has(channel)) send(connection.socket, { event, channel, data: text });
      }
    }
  }

  /** Users with at least one subscribed socket (tests and diagnostics). */
  subscribedUsers(): number[] {
    const users = new Set<number>();
    for (const c of this.connections) for (const channel of c.channels) users.add(channelUser(channel) as number);
    return [...users].sort((a, b) => a - b);
  }

  /** Cuts sockets without a closing handshake, as a lost network would (all, or one user's). */
  drop(userId?: number): number {
    let dropped = 0;
    for (const c of [...this.connections]) {
      if (userId !== undefined && !c.channels.has(userChannel(userId))) continue;
      c.socket.terminate();
      this.forget(c);
      dropped++;
    }
    return dropped;
  }

  close(): void {
    this.drop();
    this.wss.close();
  }
}

function parseFrame(text: string): Frame | null {
  try {
    const value = JSON.parse(text) as Frame;
    if (!value || typeof value !== "object" || typeof value.event !== "string") return null;
    if (typeof value.data === "string") {
      try {
        value.data = JSON.parse(value.data);
      } catch {
        // Left as text: only the protocol's own events are read, and they carry objects.
      }
    }
    return value;
  } catch {
    return null;
  }
}

function send(socket: WebSocket, frame: Frame): void {
  if (socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(frame));
}

function refuse(socket: WebSocket, code: number, message: string): void {
  send(socket, { event: "pusher:error", data: { code, message } });
  socket.close(code, message);
}

/** The protocol-level check of a socket id as the client sends it to /broadcasting/auth. */
export const socketIdShape = /^\d{1,16}\.\d{1,16}$/;
