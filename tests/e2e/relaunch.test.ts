// relaunch_fresh end to end: the running app answers, ends with code 0, and a new copy of the same
// program starts from the app folder once the old one has gone.

import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, expect, it } from "vitest";
import { appPath, VantleApp, waitFor } from "./harness";

let app: VantleApp;
let server: Server;
let base = "";
/** How the old copy's page saw its call settle, as it reported it. */
const reports: string[] = [];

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
  // The page reports how its call settled to this loopback server, the only witness that outlives it.
  server = createServer((req, res) => {
    let body = "";
    req.on("data", (b: Buffer) => (body += b.toString()));
    req.on("end", () => {
      reports.push(body);
      res.writeHead(204, { "access-control-allow-origin": "*" }).end();
    });
  });
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
  const address = server.address();
  base = `http://127.0.0.1:${typeof address === "object" && address ? address.port : 0}`;
  app = await VantleApp.start();
});

afterAll(async () => {
  await app?.stop(); // also ends the new copy, which carries the same tag
  await new Promise((r) => server?.close(r));
});

it("ends the running copy and starts the same program again once it has gone", async () => {
  const before = copiesOfTheApp();
  expect(before).toHaveLength(1);
  const [old] = before;
  // The app ends right after answering, so the call goes out once this script has returned; the page
  // reports how it settled with a synchronous request, which holds the page until the server has it.
  await app.run(
    `const url = arguments[0];
     const report = (r) => { const x = new XMLHttpRequest(); x.open("POST", url, false); x.send(JSON.stringify(r)); };
     setTimeout(() => window.__VANTLE__.invoke("relaunch_fresh").then(
       (v) => report({ ok: true, value: v }), (e) => report({ ok: false, value: e })), 50);
     return true;`,
    `${base}/settled`,
  );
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
  // The reply reached the old copy's page before it went: its call resolved with null.
  await waitFor("the page's report", async () => (reports.length > 0 ? true : undefined), 10_000);
  expect(reports).toEqual([JSON.stringify({ ok: true, value: null })]);
});
