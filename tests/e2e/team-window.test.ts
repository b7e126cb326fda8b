// Team windows in the real host under a window manager (openbox): opening twice gives one window on
// "#team=12"; keep-on-top sets and clears _NET_WM_STATE_ABOVE; a close only hides the window and the
// command shows it again; a stored "false" starts it not on top.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { afterAll, beforeAll, expect, it } from "vitest";
import { VantleApp, waitFor, windowsNamed } from "./harness";

let app: VantleApp;
let wm: ChildProcess;

const sh = (cmd: string, ...args: string[]) => execFileSync(cmd, args, { encoding: "utf8" }).trim();
const teamWindows = (shown: boolean) => windowsNamed("^Acme · Team$", { shown });
const above = (id: string) => sh("xprop", "-id", id, "_NET_WM_STATE").includes("_NET_WM_STATE_ABOVE");
const until = <T>(what: string, probe: () => T | undefined | false, ms = 20_000) => waitFor(what, async () => probe() || undefined, ms);

beforeAll(async () => {
  wm = spawn("openbox", ["--sm-disable"], { stdio: "ignore" });
  app = await VantleApp.start();
});

afterAll(async () => {
  await app?.stop();
  if (wm?.pid) process.kill(wm.pid);
});

it("opens one window per space, on top until told otherwise, hidden by a close and shown again by the command", async () => {
  await app.window("main");
  expect(await app.invoke("open_team_window", { workspaceId: 12, title: "Acme · Team" })).toEqual({ ok: true, value: null });
  expect(await app.invoke("open_team_window", { workspaceId: 12, title: "Acme · Team" })).toEqual({ ok: true, value: null });
  await app.window("team-12");
  expect(await app.run("return location.hash")).toBe("#team=12");
  expect(await app.run("return window.__VANTLE__.label")).toBe("team-12");
  const [id] = await until("the team window", () => (teamWindows(true).length > 0 ? teamWindows(true) : undefined));
  expect(teamWindows(false)).toHaveLength(1);

  // With nothing stored, the page keeps its window on top; the button lets it go behind.
  await until("keep-above set", () => above(id!));
  expect(await app.run(`return localStorage.getItem("vantle.teamWindowOnTop")`)).toBe("true");
  await app.run(`document.querySelector('[aria-label="Stop keeping this window on top"]').click()`);
  await until("keep-above cleared", () => !above(id!));
  expect(await app.run(`return localStorage.getItem("vantle.teamWindowOnTop")`)).toBe("false");

  // A stored "false" starts the window not on top.
  await app.run("location.reload()");
  await app.window("team-12");
  await until("the page back", async () => (await app.run(`return !!document.querySelector('[aria-label="Keep this window on top"]')`)) || undefined);
  expect(above(id!)).toBe(false);

  // The window manager's close hides the window; the command shows the same one again.
  sh("xdotool", "windowactivate", "--sync", id!, "key", "alt+F4");
  await until("the window hidden", () => teamWindows(true).length === 0);
  await app.window("main");
  expect(await app.invoke("open_team_window", { workspaceId: 12, title: "Acme · Team" })).toEqual({ ok: true, value: null });
  await until("the window shown again", () => teamWindows(true)[0] === id);
  expect(teamWindows(false)).toHaveLength(1);
});

it("refuses a workspace id that is no whole number, and keep-on-top from the main window, whose screens never ask it", async () => {
  await app.window("main");
  for (const workspaceId of [3.5, -1, "12"]) {
    const reply = await app.invoke("open_team_window", { workspaceId, title: "Acme · Team" });
    expect(reply.ok).toBe(false);
    expect(String(reply.value)).toContain("`workspaceId`");
  }
  expect(await app.invoke("team_window_on_top", { onTop: false })).toEqual({
    ok: false,
    value: "Command team_window_on_top is not allowed for the window main",
  });
});
