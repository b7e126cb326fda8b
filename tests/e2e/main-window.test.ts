// Closing the main window hides it and the app keeps running; `show_main_window` from another window
// brings it back.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { VantleApp, waitFor } from "./harness";

let app: VantleApp;

beforeAll(async () => {
  app = await VantleApp.start();
});

afterAll(async () => {
  await app?.stop();
});

async function mainVisible(): Promise<boolean> {
  await app.window("main");
  const reply = await app.invoke("plugin:window|is_visible");
  expect(reply.ok).toBe(true);
  return reply.value as boolean;
}

describe("the main window", () => {
  it("hides on close, keeps its page, and comes back through show_main_window", async () => {
    expect(await mainVisible()).toBe(true);
    await app.run("window.__kept = 'still here'; window.close(); return true;");
    await waitFor("the main window to hide", async () => ((await mainVisible()) ? undefined : true));

    // Another window's page still reaches the host while the main window is hidden.
    await app.window("quick");
    expect(await app.invoke("show_main_window")).toEqual({ ok: true, value: null });

    await waitFor("the main window to come back", async () => ((await mainVisible()) ? true : undefined));
    expect(await app.invoke("plugin:window|is_minimized")).toEqual({ ok: true, value: false });
    // The same page, not a fresh load.
    expect(await app.run("return window.__kept")).toBe("still here");
  });
});
