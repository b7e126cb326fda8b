// The stand-in hub as its own process for widget tests that talk to it over HTTP: a free port, an
// in-memory database and the test-control routes.
import { spawn, type ChildProcess } from "node:child_process";
import { join } from "node:path";

export type StandInHub = { url: string; close: () => Promise<void> };

export function startStandInHub(): Promise<StandInHub> {
  const repo = join(__dirname, "../../..");
  const child: ChildProcess = spawn(join(repo, "node_modules/.bin/tsx"), [join(repo, "devhub/src/main.ts")], {
    env: { ...process.env, DEVHUB_PORT: "0", DEVHUB_DB: ":memory:", DEVHUB_TEST: "1", DEVHUB_NO_DEMO: "1", DEVHUB_QUIET: "1" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  return new Promise((done, fail) => {
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const found = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (found) done({ url: found[1]!, close: () => new Promise((c) => (child.once("exit", () => c()), child.kill("SIGTERM"))) });
    };
    child.stdout!.on("data", onData);
    child.stderr!.on("data", (chunk: Buffer) => (output += chunk.toString()));
    child.once("exit", (code) => fail(new Error(`the hub ended (${code}): ${output}`)));
  });
}
