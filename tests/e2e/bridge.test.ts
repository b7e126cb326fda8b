// The page's bridge inside the real desktop shell: its calls travel the host's road, and it swallows
// the failures it should (a refused plug-in call) while the URL opener's refusal reaches the caller.
//
// The bridge is bundled from ui/core/bridge as it is and loaded into the windows' pages, so these suites do
// not depend on which screens the page build includes.

import { build } from "esbuild";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { VantleApp, waitFor } from "./harness";

let app: VantleApp;
let bridgeScript = "";

async function loadBridge(label: string): Promise<void> {
  await app.window(label);
  await app.run(`${bridgeScript}\nwindow.__bridge = __vantleBridge; return true;`);
}

beforeAll(async () => {
  const bundled = await build({
    entryPoints: [join(__dirname, "../../ui/core/bridge/index.ts")],
    bundle: true,
    format: "iife",
    globalName: "__vantleBridge",
    target: "es2022",
    write: false,
    logLevel: "silent",
  });
  bridgeScript = bundled.outputFiles[0].text;
  app = await VantleApp.start();
  await loadBridge("quick");
  await loadBridge("main");
});

afterAll(async () => {
  await app?.stop();
});

describe("the bridge in the desktop shell", () => {
  it("knows it is in the shell and which window it is in", async () => {
    await app.window("main");
    expect(await app.run("return [__bridge.inDesktopShell, __bridge.isQuickWindow]")).toEqual([true, false]);
    await app.window("quick");
    expect(await app.run("return [__bridge.inDesktopShell, __bridge.isQuickWindow]")).toEqual([true, true]);
  });

  it("carries a bus message from one window to another through the host", async () => {
    await app.window("quick");
    await app.runAsync(`
      window.__heard = [];
      window.__stopBus = __bridge.onBus("e2e-bus", (p) => window.__heard.push(p));
      await new Promise((r) => setTimeout(r, 200));`);
    await app.window("main");
    await app.runAsync(`await __bridge.emitBus("e2e-bus", { n: 1, text: "über" });`);
    await app.window("quick");
    const heard = await waitFor("the bus message in the quick window", async () => {
      const got = await app.run<unknown[]>("return window.__heard");
      return got.length > 0 ? got : undefined;
    });
    expect(heard).toEqual([{ n: 1, text: "über" }]);
  });

  it("swallows a plug-in call the window may not make", async () => {
    await app.window("quick");
    // The notification plug-in is the main window's only: the host refuses the quick window's call...
    const direct = await app.invoke("plugin:notification|is_permission_granted");
    expect(direct.ok).toBe(false);
    // ...and the bridge answers its neutral value instead of passing the refusal on.
    const answered = await app.runAsync(`
      await __bridge.primeNotifications();
      await __bridge.notify("Break over", "Back to it");
      __bridge.windowCursor("grab");
      return "settled";`);
    expect(answered).toBe("settled");
  });

  it("lets the URL opener's refusal reach the caller, as the one exception", async () => {
    await app.window("main");
    const refused = await app.runAsync(`
      try { await __bridge.openExternal("ftp://127.0.0.1/file"); return "opened"; }
      catch (e) { return String(e); }`);
    expect(refused).toMatch(/ftp:\/\/127\.0\.0\.1\/file/);
    expect(refused).not.toBe("opened");
    // A provider link that the opener refuses falls back to the web address, whose refusal is passed on.
    const fallback = await app.runAsync(`
      try { await __bridge.openInProvider("ftp://127.0.0.1/web", "ftp://127.0.0.1/app"); return "opened"; }
      catch (e) { return String(e); }`);
    expect(fallback).toMatch(/ftp:\/\/127\.0\.0\.1\/web/);
  });

  it("answers the host's idle seconds as a number or null, never a failure", async () => {
    await app.window("main");
    const idle = await app.runAsync(`return await __bridge.systemIdleSeconds();`);
    expect(idle === null || (typeof idle === "number" && idle >= 0)).toBe(true);
  });
});
