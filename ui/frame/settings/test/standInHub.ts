// The stand-in hub as its own process on a free loopback port, for page tests that talk to it over
// HTTP the way the app does (the test-control API on, an in-memory database).
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";

const repo = fileURLToPath(new URL("../../../../", "file://" + __filename.replace(/[^/]*$/, "")));

export type StandInHub = { url: string; close: () => Promise<void> };

export function startStandInHub(): Promise<StandInHub> {
  const child = spawn(`${repo}node_modules/.bin/tsx`, [`${repo}devhub/src/main.ts`], {
    env: { ...process.env, DEVHUB_PORT: "0", DEVHUB_DB: ":memory:", DEVHUB_TEST: "1", DEVHUB_NO_DEMO: "1", DEVHUB_QUIET: "1" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  return new Promise((resolve, reject) => {
    const onData = (chunk: Buffer) => {
      output += chunk;
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (!match) return;
      resolve({
        url: match[1]!,
        close: () =>
          new Promise<void>((done) => {
            child.once("exit", () => done());
            child.kill("SIGTERM");
          }),
      });
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", (chunk: Buffer) => (output += chunk));
    child.once("exit", (code) => reject(new Error(`the stand-in hub ended (${code}):\n${output}`)));
  });
}

/** Registers a user and answers the token and the user. */
export async function registerUser(
  hubUrl: string,
  email = "ada@example.com",
): Promise<{ token: string; user: { id: number; name: string } & Record<string, unknown> }> {
  const answer = await fetch(`${hubUrl}/api/auth/register`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Accept: "application/json" },
    body: JSON.stringify({ name: "Ada", email, password: "correct horse", device_name: "Test" }),
  });
  return answer.json();
}
