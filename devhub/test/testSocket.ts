// A bare protocol client for tests: opens the hub's live socket with `ws`, records every frame and
// waits for the next one that matches.
import { WebSocket } from "ws";

// A frame's data is whatever the hub sent on that event; each test reads into it the way the event carries it.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type Frame = { event: string; channel?: string; data?: any };

export class TestSocket {
  readonly frames: Frame[] = [];
  socketId = "";
  closed: { code: number } | null = null;
  private waiters: Array<{ match: (f: Frame) => boolean; resolve: (f: Frame) => void }> = [];
  private closeWaiters: Array<(code: number) => void> = [];

  private constructor(readonly ws: WebSocket) {
    ws.on("message", (raw) => {
      const frame = JSON.parse(raw.toString()) as Frame;
      if (typeof frame.data === "string") {
        try {
          frame.data = JSON.parse(frame.data);
        } catch {
          // plain text data stays text
        }
      }
      this.frames.push(frame);
      for (const w of [...this.waiters]) {
        if (w.match(frame)) {
          this.waiters.splice(this.waiters.indexOf(w), 1);
          w.resolve(frame);
        }
      }
    });
    ws.on("close", (code) => {
      this.closed = { code };
      for (const w of this.closeWaiters.splice(0)) w(code);
    });
  }

  /**
   * Connects to ws://127.0.0.1:<port>/app/<key> and waits for the connection to be established;
   * `from` picks the loopback address the socket comes from (127.0.0.2 is another client).
   */
  static async open(port: number, key: string, from?: string): Promise<TestSocket> {
    const ws = new WebSocket(`ws://127.0.0.1:${port}/app/${encodeURIComponent(key)}?protocol=7&client=test&version=1`, {
      localAddress: from,
    });
    const socket = new TestSocket(ws);
    await new Promise<void>((resolve, reject) => {
      ws.once("open", () => resolve());
      ws.once("error", reject);
    });
    return socket;
  }

  async established(): Promise<string> {
    const frame = await this.next((f) => f.event === "pusher:connection_established");
    this.socketId = frame.data.socket_id;
    return this.socketId;
  }

  /** The first frame received so far or later that matches and was not taken yet. */
  next(match: (f: Frame) => boolean, timeoutMs = 3000): Promise<Frame> {
    const seen = this.frames.find(match);
    if (seen) {
      this.frames.splice(this.frames.indexOf(seen), 1);
      return Promise.resolve(seen);
    }
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("no matching frame arrived")), timeoutMs);
      this.waiters.push({
        match,
        resolve: (f) => {
          clearTimeout(timer);
          this.frames.splice(this.frames.indexOf(f), 1);
          resolve(f);
        },
      });
    });
  }

  send(event: string, data: unknown): void {
    this.ws.send(JSON.stringify({ event, data }));
  }

  /**
   * A ping answered: every frame the hub wrote before the pong has arrived, so what is not among
   * the frames by now was never sent.
   */
  async settle(): Promise<void> {
    this.send("pusher:ping", {});
    await this.next((f) => f.event === "pusher:pong");
  }

  events(name: string): Frame[] {
    return this.frames.filter((f) => f.event === name);
  }

  whenClosed(): Promise<number> {
    if (this.closed) return Promise.resolve(this.closed.code);
    return new Promise((resolve) => this.closeWaiters.push(resolve));
  }

  close(): void {
    this.ws.terminate();
  }
}
