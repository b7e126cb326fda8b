// A program's start read off the screen (bench/host/screen.py): the same reading for the host and for
// Chromium, with nothing attached to either. Start the watch before the program, then:
//
//   const watch = await watchScreen();
//   … start the program …
//   await watch.content(30_000);              // its first frame showing the page's own content
//   const shown = await watch.stop();          // {mapped, content, drawn}: ms since 1970, or null
import { spawn, type ChildProcess } from "node:child_process";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

export type ScreenStart = {
  /** The program's first ordinary window mapped. */
  mapped: number | null;
  /** Its first frame that is neither a blank fill nor the page's placeholder bar. */
  content: number | null;
  /** Its first frame from which it showed the screen it settled on. */
  drawn: number | null;
  /** The window's area on the screen, x, y, width, height. */
  rect: [number, number, number, number] | null;
  /** Distinct frames grabbed, and tiles the settled screen was matched on. */
  frames: number;
  tiles: number;
};

const script = join(fileURLToPath(new URL(".", import.meta.url)), "screen.py");

export class ScreenWatch {
  private lines: string[] = [];
  private waiters: (() => void)[] = [];
  private ended = false;

  constructor(
    private readonly child: ChildProcess,
    private readonly err: () => string,
  ) {
    let partial = "";
    child.stdout!.on("data", (chunk: Buffer) => {
      const lines = (partial + chunk.toString()).split("\n");
      partial = lines.pop() ?? "";
      this.lines.push(...lines);
      for (const wake of this.waiters.splice(0)) wake();
    });
    child.once("exit", () => {
      this.ended = true;
      for (const wake of this.waiters.splice(0)) wake();
    });
  }

  /** The first line the watch printed that begins with `prefix`, waited for up to `ms`. */
  async line(prefix: string, ms: number): Promise<string> {
    const until = Date.now() + ms;
    for (;;) {
      const found = this.lines.find((l) => l.startsWith(prefix));
      if (found !== undefined) return found;
      if (this.ended) throw new Error(`the screen watch ended before "${prefix.trim()}": ${this.err()}`);
      const left = until - Date.now();
      if (left <= 0) throw new Error(`the screen showed no ${prefix.trim()} within ${ms} ms`);
      await new Promise<void>((wake) => {
        const timer = setTimeout(wake, left);
        this.waiters.push(() => {
          clearTimeout(timer);
          wake();
        });
      });
    }
  }

  /** The instant (ms since 1970) the first frame with the page's own content was drawn. */
  async content(ms: number): Promise<number> {
    return Number((await this.line("content ", ms)).split(" ")[1]) * 1000;
  }

  /** Ends the watch and answers what it saw, instants in ms since 1970. */
  async stop(): Promise<ScreenStart> {
    this.child.stdin!.end("stop\n");
    const json = JSON.parse(await this.line("{", 120_000)) as Record<string, unknown>;
    const ms = (v: unknown) => (typeof v === "number" ? v * 1000 : null);
    return {
      mapped: ms(json.mapped),
      content: ms(json.content),
      drawn: ms(json.drawn),
      rect: (json.rect as ScreenStart["rect"]) ?? null,
      frames: Number(json.frames),
      tiles: Number(json.tiles),
    };
  }

  kill(): void {
    this.child.kill();
  }
}

/**
 * Starts watching the display in DISPLAY for the next program's first window. `background` is the
 * page's background colour; with `keep`, every frame grabbed is written into that folder.
 */
export async function watchScreen(background = "0e0e12", keep?: string): Promise<ScreenWatch> {
  const child = spawn("python3", [script, background, ...(keep ? [keep] : [])], { stdio: ["pipe", "pipe", "pipe"] });
  let err = "";
  child.stderr!.on("data", (b: Buffer) => (err += b.toString()));
  const watch = new ScreenWatch(child, () => err);
  await watch.line("ready", 20_000);
  return watch;
}
