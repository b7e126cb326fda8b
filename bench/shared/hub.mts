// The stand-in hub in a process of its own for the benches that weigh it: a database file on disk, as
// `make run` keeps it, no demo data and no live channel.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const repo = join(dirname(fileURLToPath(import.meta.url)), "../..");

export interface BenchHub {
  url: string;
  pid: number;
  /** Ends the hub and removes its folder. */
  stop: () => Promise<void>;
}

/** Starts a hub and waits until it says where it listens. */
export async function startBenchHub(name: string): Promise<BenchHub> {
  const folder = mkdtempSync(join(tmpdir(), `vantle-${name}-bench-`));
  const hub = spawn(process.execPath, ["--import", "tsx", join(repo, "devhub/src/main.ts")], {
    cwd: repo,
    env: {
      ...process.env,
      DEVHUB_PORT: "0",
      DEVHUB_DB: join(folder, "hub.sqlite"),
      DEVHUB_TEST: "1",
      DEVHUB_NO_DEMO: "1",
      DEVHUB_QUIET: "1",
      DEVHUB_REALTIME: "0",
    },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const stop = async () => {
    if (hub.exitCode === null && hub.signalCode === null) {
      hub.kill("SIGTERM");
      await new Promise((r) => hub.once("exit", r));
    }
    rmSync(folder, { recursive: true, force: true });
  };
  try {
    const url = await new Promise<string>((resolve, reject) => {
      let out = "";
      hub.stdout!.on("data", (chunk: Buffer) => {
        out += chunk.toString();
        const said = /devhub listening on (http:\/\/\S+)/.exec(out);
        if (said) resolve(said[1]!);
      });
      hub.once("exit", (code) => reject(new Error(`the hub ended (${code}) before it listened:\n${out}`)));
    });
    return { url, pid: hub.pid!, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

/** A process's resident memory in MB, from the kernel's view of it. */
export function residentMb(pid: number): number {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/^VmRSS:\s+(\d+) kB/m.exec(status)?.[1]) / 1024;
}
