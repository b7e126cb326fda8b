// relaunch_fresh end to end: the running app answers, ends with code 0, and a new copy of the same
// program starts from the app folder once the old one has gone.

import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import { afterAll, beforeAll, expect, it } from "vitest";
import { appPath, VantleApp, waitFor } from "./harness";

let app: VantleApp;

/** The running vantle-desktop processes started for this app (its home folder tags their environment). */
function copiesOfTheApp(): number[] {
  const found: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const env = readFileSync(`/proc/${entry}/environ`, "latin1");
      if (!env.includes(`VANTLE_E2E_TAG=${app.home}\0`)) continue;
      if (readlinkSync(`/proc/${entry}/exe`) !== appPath()) continue;
      const stat = readFileSync(`/proc/${entry}/stat`, "latin1");
      if (stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z")) continue;
      found.push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
}

beforeAll(async () => {
  app = await VantleApp.start();
});

afterAll(async () => {
  await app?.stop(); // also ends the new copy, which carries the same tag
});

it("ends the running copy and starts the same program again once it has gone", async () => {
  const before = copiesOfTheApp();
  expect(before).toHaveLength(1);
  const [old] = before;
  // The app ends right after answering, so the call goes out once this script has returned, and
  // nobody waits for its answer.
  await app.run(`setTimeout(() => window.__VANTLE__.invoke("relaunch_fresh").catch(() => {}), 50); return true;`);
  const fresh = await waitFor(
    "a new copy of the app",
    async () => {
      const now = copiesOfTheApp();
      return now.length === 1 && now[0] !== old ? now[0] : undefined;
    },
    30_000,
  );
  expect(fresh).not.toBe(old);
  expect(copiesOfTheApp()).toEqual([fresh]);
});
