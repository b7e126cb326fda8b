// Start-up with a state folder that cannot be written: the app starts, answers commands, and keeps
// its diagnostics log silent.

import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { appPath, VantleApp } from "./harness";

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

it("hands a second launch over to the running copy, which keeps running", async () => {
  const home = mkdtempSync(join(process.env.VANTLE_E2E_WORK ?? tmpdir(), "reopen-"));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_STATE_HOME: join(home, "state") };
  const first = spawn(appPath(), ["--report-load"], { env, stdio: ["ignore", "ignore", "pipe"] });
  const firstEnded = new Promise<number | null>((r) => first.once("exit", (code) => r(code)));
  try {
    await new Promise<void>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("the first copy did not load its page")), 30_000);
      let seen = "";
      first.stderr!.on("data", (b: Buffer) => {
        seen += b.toString();
        if (seen.includes("vantle: page loaded main")) {
          clearTimeout(timer);
          resolve();
        }
      });
    });
    const second = spawn(appPath(), [], { env, stdio: "ignore" });
    const code = await new Promise<number | null>((r) => second.once("exit", (c) => r(c)));
    expect(code).toBe(0);
    expect(first.exitCode).toBeNull();
  } finally {
    first.kill("SIGTERM");
    expect(await firstEnded).toBe(0); // a polite stop ends the app as Quit does
    rmSync(home, { recursive: true, force: true });
  }
});
