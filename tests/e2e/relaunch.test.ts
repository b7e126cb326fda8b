// relaunch_fresh and the process plug-in's restart end to end: the running app answers, ends, and a
// new copy of the same program starts once the old one has gone, and stays: it must not find the old
// copy still holding the app's single-instance name and hand over to it.

import { readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, expect, it } from "vitest";
import { appPath, copiesOf, VantleApp, waitFor, watchHandOver } from "./harness";

let app: VantleApp;
let restarted: VantleApp | undefined;
let server: Server;
let base = "";
/** How an old copy's page saw its call settle, as it reported it, by path. */
const reports: string[] = [];

beforeAll(async () => {
  // The page reports how its call settled to this loopback server, the only witness that outlives it.
  server = createServer((req, res) => {
    let body = "";
    req.on("data", (b: Buffer) => (body += b.toString()));
    req.on("end", () => {
      reports.push(`${req.url} ${body}`);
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
  await restarted?.stop();
  await new Promise((r) => server?.close(r));
});

it("ends the running copy and starts the same program again once it has gone", async () => {
  const before = copiesOf(app);
  expect(before).toHaveLength(1);
  const [old] = before;
  await callAndReport(app, "relaunch_fresh", "/relaunch");
  const fresh = await waitFor(
    "a new copy of the app",
    async () => {
      const now = copiesOf(app);
      return now.length === 1 && now[0] !== old ? now[0] : undefined;
    },
    30_000,
  );
  expect(fresh).not.toBe(old);
  expect(copiesOf(app)).toEqual([fresh]);
  // The reply reached the old copy's page before it went: its call resolved with null.
  await waitFor("the page's report", async () => (reports.length > 0 ? true : undefined), 10_000);
  expect(reports).toEqual([`/relaunch ${JSON.stringify({ ok: true, value: null })}`]);
});

/**
 * Calls `command` from the main window's page. The app ends right after answering, so the call goes
 * out once this script has returned; the page reports how it settled to `path` on the loopback server
 * with a synchronous request, which holds the page until the server has it. The app lets what it sent
 * the pages reach them before it ends, so the report is made even on a busy machine.
 */
async function callAndReport(of: VantleApp, command: string, path: string): Promise<void> {
  await of.window("main");
  await of.run(
    `const [url, command] = arguments;
     const report = (r) => { const x = new XMLHttpRequest(); x.open("POST", url, false); x.send(JSON.stringify(r)); };
     setTimeout(() => window.__VANTLE__.invoke(command).then(
       (v) => report({ ok: true, value: v }), (e) => report({ ok: false, value: e })), 50);
     return true;`,
    `${base}${path}`,
    command,
  );
}

function commandLine(pid: number): string[] {
  return readFileSync(`/proc/${pid}/cmdline`, "latin1").split("\0").slice(0, -1);
}

it("restarts through the process plug-in: the old copy ends and a new one with its command line stays", async () => {
  await restarted?.stop();
  for (let i = reports.length - 1; i >= 0; i--) if (reports[i].startsWith("/restart ")) reports.splice(i, 1);
  restarted = await VantleApp.start();
  const before = copiesOf(restarted!);
  expect(before).toHaveLength(1);
  const [old] = before;
  const oldCommandLine = commandLine(old);
  // Watched closely from the call on: the new copy may not start while the old one still runs.
  const watch = watchHandOver(restarted!, appPath(), old);
  try {
    await callAndReport(restarted, "plugin:process|restart", "/restart");
    await waitFor("a new copy of the app", async () => (watch.fresh() !== 0 ? true : undefined), 30_000);
  } finally {
    watch.stop();
  }
  expect(watch.overlaps).toEqual([]);
  const fresh = watch.fresh();
  expect(commandLine(fresh)).toEqual(oldCommandLine);
  // A copy that found the name taken would hand over and end within moments; this one stays.
  await new Promise((r) => setTimeout(r, 2_000));
  expect(copiesOf(restarted!)).toEqual([fresh]);
  await waitFor("the page's report", async () => (reports.some((r) => r.startsWith("/restart ")) ? true : undefined), 10_000);
  expect(reports.filter((r) => r.startsWith("/restart "))).toEqual([`/restart ${JSON.stringify({ ok: true, value: null })}`]);
});
