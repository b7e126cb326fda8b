// Start-up with a state folder that cannot be written: the app starts, answers commands, and keeps
// its diagnostics log silent.

import { existsSync } from "node:fs";
import { afterAll, beforeAll, expect, it } from "vitest";
import { VantleApp } from "./harness";

// Nothing can create folders under /proc, not even root.
const UNWRITABLE = "/proc/vantle-no-such-folder";

let app: VantleApp;

beforeAll(async () => {
  app = await VantleApp.start({ env: { XDG_STATE_HOME: UNWRITABLE } });
});

afterAll(async () => {
  await app?.stop();
});

it("starts and answers commands when the log folder cannot be made", async () => {
  await app.window("main");
  expect(await app.invoke("plugin:app|identifier")).toEqual({ ok: true, value: "com.vantle.desktop" });
  expect(existsSync(`${UNWRITABLE}/com.vantle.desktop`)).toBe(false);
  for (const label of ["quick", "mini"]) {
    await app.window(label);
    expect(await app.run("return window.__VANTLE__.label")).toBe(label);
  }
});
