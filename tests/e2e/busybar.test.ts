// The BUSY Bar through the real host: a stand-in bar program (vantle-fake-bar) on 127.0.0.1 is
// linked from the settings card; every phase of a timer shows on it (the hub's sessions are made and
// moved through the stand-in hub's API, some dated back so their phases have been reached), a press
// of Start/Pause pushed by the bar pauses the session on the hub and redraws "Interrupted" with the
// press logged as handled, and the drawing is taken off the bar with DELETE when nothing runs.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHub } from "../e2e-browser/harness.mjs";
import { appPath, hubCall, seedUsers, signIn, VantleApp, waitFor } from "./harness";

let app: VantleApp;
let hub: { url: string; close: () => Promise<void> };
let bar: { process: ChildProcess; url: string; control: string };
let token: string;
let task: { connection_id: string; board_id: string; board_name: string; task_id: string; task_title: string };
const minute = 60_000;

const ada = { email: "ada@example.com", password: "analytical-engine", name: "Ada Lovelace" };
const api = (method: string, path: string, body?: unknown) => hubCall(hub.url, token, method, `/api${path}`, body);

/** Starts the stand-in bar program and reads the ports it prints. */
function startBar(): Promise<typeof bar> {
  const child = spawn(join(dirname(appPath()), "vantle-fake-bar"), [], { stdio: ["pipe", "pipe", "inherit"] });
  return new Promise((done, fail) => {
    child.once("error", fail);
    createInterface({ input: child.stdout! }).once("line", (line) => {
      const ports = JSON.parse(line) as { bar: number; control: number };
      done({ process: child, url: `http://127.0.0.1:${ports.bar}`, control: `http://127.0.0.1:${ports.control}` });
    });
  });
}

const control = async (path: string, body?: unknown) =>
  (await fetch(`${bar.control}${path}`, { method: body === undefined ? "GET" : "POST", body: body === undefined ? undefined : JSON.stringify(body) })).json();

type Element = { id: string; text?: string; color?: string; direction?: string; timestamp?: string };
/** The drawing this app has up on the bar, its elements by id (null when there is none). */
const drawing = async () => ((await control("/drawings")) as Record<string, Record<string, Element>>).vantle ?? null;

/** Waits until the bar shows the label (and, when given, the title). */
async function barShows(label: string, title?: string, ms = 30_000) {
  let last: unknown = null;
  return waitFor(
    `the bar to show ${label}`,
    async () => {
      const d = await drawing();
      last = d;
      return d && d.label?.text === label && (title === undefined || d.title?.text === title) ? d : undefined;
    },
    ms,
  ).catch((error: Error) => {
    throw new Error(`${error.message}; the bar shows ${JSON.stringify(last)}`);
  });
}

beforeAll(async () => {
  hub = await startHub();
  [{ token }] = await seedUsers(hub.url, [ada]);
  const connection = (await api("GET", "/connections")).body.data.find((c: { provider: string }) => c.provider === "native");
  const board = (await api("POST", `/connections/${connection.id}/boards`, { name: "Client work" })).body.data;
  const made = (await api("POST", `/connections/${connection.id}/boards/${board.id}/tasks`, { title: "Write the report", column_id: "doing" })).body.data;
  task = { connection_id: connection.id, board_id: board.id, board_name: board.name, task_id: made.id, task_title: made.title };
  bar = await startBar();
  app = await VantleApp.start();
});

afterAll(async () => {
  await app?.stop();
  bar?.process.stdin?.end();
  bar?.process.kill("SIGTERM");
  await hub?.close();
});

const typeInto = `
  const typeInto = (selector, value) => {
    const input = document.querySelector(selector);
    input.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
    input.blur();
  };`;
const seen = (what: string, script: string, ms?: number) => app.until(what, script, ms);

async function startSession(fields: Record<string, unknown>) {
  const started = await api("POST", "/sessions", { ...task, ...fields });
  expect(started.status).toBe(201);
  return started.body.data as { id: number };
}
const event = (id: number, type: string, at?: number) => api("POST", `/sessions/${id}/events`, { type, ...(at ? { at } : {}) });

it("shows the running timer on the bar in every phase, takes Start/Pause from it, and clears the bar when nothing runs", async () => {
  const s1 = await startSession({ mode: "pomodoro", rhythm: null, at: Date.now() - 2 * minute });

  await signIn(app, hub.url, ada);

  // Link the bar from Settings → Integrations.
  await app.run(`[...document.querySelector("nav[aria-label=Main]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Settings").click();`);
  await seen("the settings", `return !!document.querySelector("nav[aria-label=Settings]")`);
  await app.run(
    `[...document.querySelector("nav[aria-label=Settings]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Integrations").click();`,
  );
  await seen("the BUSY Bar card", `return !!document.querySelector('[role=switch][aria-label="Show my timer on the BUSY Bar"]')`);
  await app.run(
    `${typeInto}
    const address = [...document.querySelectorAll("label")].find((l) => l.textContent === "Address");
    typeInto("#" + CSS.escape(address.htmlFor), arguments[0]);
    document.querySelector('[role=switch][aria-label="Show my timer on the BUSY Bar"]').click();`,
    bar.url,
  );

  // Focus: a violet clock counting down to the block's end, the title below.
  const focus = await barShows("Focus", "Write the report");
  expect(focus.clock).toMatchObject({ direction: "time_left", color: "#8B83F0FF" });
  const requests = (await control("/requests")) as Array<{ method: string; target: string; headers: Record<string, string> }>;
  expect(requests[0]).toMatchObject({ method: "POST", target: "/api/display/draw" });
  expect(requests[0].headers["x-busy-api-version"]).toBe("27.7.0");

  // Start/Pause pressed on the bar: the hub holds the pause, the bar shows the interruption.
  await waitFor("the bar's status stream", async () => (((await control("/streams")) as { open: number }).open > 0 ? true : undefined));
  await control("/push", { kind: "key", key: 2, down: true });
  await control("/push", { kind: "key", key: 2, down: false });
  await waitFor("the pause on the hub", async () => {
    const active = (await api("GET", "/sessions/active")).body.data;
    return (active?.events ?? []).some((e: { type: string }) => e.type === "pause") ? true : undefined;
  });
  const paused = await barShows("Interrupted");
  expect(paused.clock).toMatchObject({ direction: "time_since", color: "#F07A4FFF" });
  const log = join(app.home, "state", "com.vantle.desktop", "busy-bar.log");
  await waitFor("the press in the log", async () =>
    existsSync(log) && /press #\d+ \(key 2 up\) reached the window .*: handled/.test(readFileSync(log, "utf8")) ? true : undefined,
  );
  expect((await event(s1.id, "stop")).status).toBe(200);

  // Open mode counts up.
  const s2 = await startSession({ mode: "open" });
  expect((await barShows("Working")).clock).toMatchObject({ direction: "time_since", color: "#8B83F0FF" });
  await event(s2.id, "stop");

  // A block of a run that ended 5 minutes ago (its breaks taken by hand): the bell, then overtime, then
  // the break.
  expect((await api("PUT", "/me/settings", { changeover: "manual" })).status).toBe(200);
  const began = Date.now() - 30 * minute;
  const s3 = await startSession({ mode: "pomodoro", work_minutes: 25, at: began });
  await barShows("Block done");
  expect((await event(s3.id, "overtime", Date.now() - 3 * minute)).status).toBe(200);
  expect((await barShows("Past 25m")).clock).toMatchObject({ color: "#F0B34FFF", direction: "time_since" });
  expect((await event(s3.id, "break", Date.now() - minute)).status).toBe(200);
  expect((await barShows("Break")).clock).toMatchObject({ color: "#5BB2F0FF", direction: "time_left" });
  await event(s3.id, "stop");

  // A break that ended long ago.
  const old = Date.now() - 60 * minute;
  const s4 = await startSession({ mode: "pomodoro", work_minutes: 25, at: old });
  await event(s4.id, "overtime", old + 26 * minute);
  await event(s4.id, "break", old + 27 * minute);
  await barShows("Break over");
  await event(s4.id, "stop");

  // A standalone break, then nothing: the drawing is taken off with DELETE.
  expect((await api("POST", "/break", { minutes: 10 })).status).toBe(201);
  const standalone = await barShows("Break");
  expect(standalone.title?.text).toMatch(/^Back at /);
  expect((await api("DELETE", "/break")).status).toBe(204);
  await waitFor("the bar cleared", async () => ((await drawing()) === null ? true : undefined));
  const last = ((await control("/requests")) as Array<{ method: string; target: string }>).at(-1);
  expect(last).toMatchObject({ method: "DELETE", target: "/api/display/draw?application_name=vantle" });
});
