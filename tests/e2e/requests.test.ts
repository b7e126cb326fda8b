// A task request announced by the real host: Bo is signed in to the app; Ada asks him to pick up a
// task; one system notification reaches the notification server on the suite's bus. After a reload
// the same request is not announced again.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHub } from "../e2e-browser/harness.mjs";
import { appPath, hubCall, signIn, VantleApp, waitFor } from "./harness";

let app: VantleApp;
let hub: { url: string; close: () => Promise<void> };
let peer: ChildProcess;
let ada: { id: number; token: string };
let bo: { id: number; token: string };
let space = 0;
let board = "";
let task = "";
const notices = join(process.env.VANTLE_E2E_WORK ?? "/tmp", "request-notices.jsonl");
const bob = { email: "bo@example.com", password: "analytical-engine", name: "Bo Brown" };

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const noticesSaid = (): Array<{ summary: string; body: string }> =>
  existsSync(notices)
    ? readFileSync(notices, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((l) => JSON.parse(l))
    : [];

const api = (path: string, init: { method?: string; token?: string; body?: unknown } = {}) =>
  hubCall(hub.url, init.token, init.method ?? "GET", path, init.body);

/** Signs in from the main window's form when it shows, pointed at this run's hub. */
const signInHere = () => signIn(app, hub.url, bob, { keepSession: true });

beforeAll(async () => {
  peer = spawn(join(dirname(appPath()), "vantle-e2e-peer"), [notices], { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise<void>((done, fail) => {
    let out = "";
    peer.stdout?.on("data", (b: Buffer) => {
      out += b.toString();
      if (/ready \d+/.test(out)) done();
    });
    peer.once("exit", (code) => fail(new Error(`the notification server ended (${code})`)));
  });

  hub = await startHub();
  const seeded = await api("/__test/seed", {
    method: "POST",
    body: { users: [{ email: "ada@example.com", password: "analytical-engine", name: "Ada Lovelace" }, bob] },
  });
  [ada, bo] = seeded.body.users;
  const made = await api("/api/workspaces", { method: "POST", token: ada.token, body: { name: "Studio" } });
  space = made.body.data.id;
  expect((await api("/api/workspaces/join", { method: "POST", token: bo.token, body: { code: made.body.data.join_code } })).status).toBe(200);
  const native = (await api("/api/connections", { token: ada.token })).body.data.find((c: { provider: string }) => c.provider === "native").id;
  board = (await api(`/api/connections/${native}/boards`, { method: "POST", token: ada.token, body: { name: "Website" } })).body.data.id;
  task = (await api(`/api/connections/${native}/boards/${board}/tasks`, { method: "POST", token: ada.token, body: { title: "Fix the footer" } })).body.data.id;
  expect((await api(`/api/connections/${native}/boards/${board}/share`, { method: "PUT", token: ada.token, body: { workspace_id: space } })).status).toBe(200);

  app = await VantleApp.start();
  await signInHere();
});

afterAll(async () => {
  await app?.stop();
  await hub?.close();
  peer?.kill("SIGTERM");
});

it("announces a request once through the system's notification server, and not again after a reload", async () => {
  // The page is signed in and has read Bo's (empty) inbox before Ada asks.
  await waitFor("the Focus screen", async () => ((await app.run(`return !!document.querySelector("[data-testid=start-picks]")`)) ? true : undefined), 30_000);
  const sent = await api(`/api/workspaces/${space}/requests`, {
    method: "POST",
    token: ada.token,
    body: { to_user_id: bo.id, board_id: board, task_id: task, kind: "now", note: "The client saw it" },
  });
  expect(sent.status).toBe(201);

  await waitFor("the notice", async () => (noticesSaid().length > 0 ? true : undefined), 30_000);
  expect(noticesSaid()).toEqual([
    { summary: "Ada Lovelace asks you to pick up a task", body: "“Fix the footer” on Website · as soon as you can · The client saw it" },
  ]);
  expect(JSON.parse((await app.run<string>(`return localStorage.getItem("vantle.requestsSeen")`)) ?? "[]")).toEqual([sent.body.data.id]);

  await app.run("location.reload()");
  await signInHere();
  await waitFor(
    "the banner after the reload",
    async () => ((await app.run<boolean>(`return !!document.querySelector("[data-testid=request-banners]")`)) ? true : undefined),
    30_000,
  );
  await sleep(2500);
  expect(noticesSaid()).toHaveLength(1);
});
